#pragma once

#include "cli/run_context.h"

namespace vozelim::cli {

// Lists the provider's voices (of --idioma's language when given) on standard output, one a
// line: id, label and languages, separated by tabs.
class VoiceListMode {
  public:
    explicit VoiceListMode(RunContext& run) : _run(run) {}

    int run();

  private:
    RunContext& _run;
};

}  // namespace vozelim::cli
