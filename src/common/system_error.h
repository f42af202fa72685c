#pragma once

#include <string>
#include <system_error>

namespace vozelim {

// A system failure in the user's words (Brazilian Portuguese, starting in lower case, to
// follow "Não foi possível gravar {arquivo}: "). The errors a file can meet have texts of
// their own; any other is named by its code, never by the system's English text. Takes
// errno values (std::generic_category) and the platform's own codes
// (std::system_category: errno values on POSIX, GetLastError() codes on Windows).
std::string system_error_text(const std::error_code& error);

// The same for an errno value.
std::string system_error_text(int errno_value);

// The errno value that a std::system_category code stands for, or 0 when none does.
int errno_for_system_error(int code);

}  // namespace vozelim
