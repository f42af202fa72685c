/*
 * Notes each open in the shared log as "open:{target}" and answers with the log's shell_opens
 * flag.
 */
#include "support/fake_shell.h"

namespace vozelim::test {

FakeShell::FakeShell(std::shared_ptr<FakePlatformLog> log) : _log(std::move(log)) {}

bool FakeShell::open(const std::string& file_or_uri) {
    _log->calls.push_back("open:" + file_or_uri);
    return _log->shell_opens;
}

}  // namespace vozelim::test
