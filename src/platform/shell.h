#pragma once

#include <memory>
#include <string>

namespace vozelim {

// The desktop shell: opens a file with its default application, or a settings page
// ("ms-settings:speech"). Texts are UTF-8.
class Shell {
  public:
    virtual ~Shell() = default;
    // True when the shell accepted the request.
    virtual bool open(const std::string& file_or_uri) = 0;
};

std::unique_ptr<Shell> make_shell();

}  // namespace vozelim
