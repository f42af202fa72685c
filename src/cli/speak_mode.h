#pragma once

#include <string>
#include <vector>

#include "cli/run_context.h"

namespace vozelim::cli {

// Speaks one text (the words, --arquivo-texto or standard input) into the files --saida
// names.
class SpeakMode {
  public:
    explicit SpeakMode(RunContext& run) : _run(run) {}

    int run();

  private:
    std::string _read_text() const;
    std::string _submit(const std::vector<SaveTarget>& targets);
    Outcome _await(const std::string& request_id);
    void _write_to_standard_output(const std::string& path) const;

    RunContext& _run;
};

}  // namespace vozelim::cli
