#include "platform/shell.h"

#include <windows.h>

#include <shellapi.h>

#include "common/wide_text_win.h"

namespace vozelim {
namespace {

class WinShell : public Shell {
  public:
    bool open(const std::string& file_or_uri) override {
        // No verb: the default action of the file's type, as a double click would.
        const HINSTANCE result =
            ShellExecuteW(nullptr, nullptr, to_wide_lenient(file_or_uri).c_str(), nullptr, nullptr,
                          SW_SHOWNORMAL);
        // Values up to 32 are error codes.
        return reinterpret_cast<INT_PTR>(result) > 32;
    }
};

}  // namespace

std::unique_ptr<Shell> make_shell() {
    return std::make_unique<WinShell>();
}

}  // namespace vozelim
