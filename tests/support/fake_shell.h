/*
 * A Shell that writes into a FakePlatformLog shared with the test, so its calls fall in order
 * among the fake player's.
 */
#pragma once

#include <memory>

#include "platform/shell.h"
#include "support/fake_platform_log.h"

namespace vozelim::test {

class FakeShell : public Shell {
  public:
    explicit FakeShell(std::shared_ptr<FakePlatformLog> log);
    bool open(const std::string& file_or_uri) override;

  private:
    std::shared_ptr<FakePlatformLog> _log;
};

}  // namespace vozelim::test
