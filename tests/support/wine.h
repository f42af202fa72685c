#pragma once

namespace vozelim::test {

// True when the tests run under wine rather than on Windows itself (never on POSIX): some
// of what Windows does, wine does not.
bool under_wine();

// Why the tests of a refused certificate are skipped there.
inline constexpr const char* kWineUntrustedTls =
    "wine's Schannel (over GnuTLS) ends a handshake with an untrusted certificate as a closed "
    "connection, not as a TLS failure";

// Why the tests that choose or hear a local voice are skipped there.
inline constexpr const char* kWineCannotSpeak =
    "wine's SAPI lists its voice but cannot select a voice, set rate, volume or output, or speak";

// Why the tests that interrupt a program are skipped there.
inline constexpr const char* kWineNoCtrlBreak =
    "wine refuses GenerateConsoleCtrlEvent (ERROR_INVALID_ACCESS) for a program started on "
    "pipes, so the Ctrl-Break never reaches it";

}  // namespace vozelim::test
