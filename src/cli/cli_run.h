#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/interrupt.h"

namespace vozelim::cli {

// Runs the command line `args` (without the program's name) to its exit status: 0 success,
// 1 a synthesis or file failure, 2 a usage error, 128 + signal when interrupted. Workers
// answer on `events`, where an interruption arrives too (cli/interrupt.h). Needs a
// QCoreApplication.
int run_cli(const std::vector<std::string>& args, std::shared_ptr<CliEvents> events,
            const Console& console);

}  // namespace vozelim::cli
