#pragma once

#include <vector>

#include "cli/batch.h"
#include "cli/run_context.h"

namespace vozelim::cli {

// Makes the files of a batch file (--lote), each line's path below --pasta.
class BatchMode {
  public:
    explicit BatchMode(RunContext& run) : _run(run) {}

    int run();

  private:
    BatchItem _item(const BatchLine& line, const std::string& root) const;
    int _show(const std::vector<BatchLine>& lines) const;

    RunContext& _run;
};

}  // namespace vozelim::cli
