#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>

namespace vozelim::test {

// Points the process's temporary folder at `folder` for as long as it lives, then puts the
// variables back as they were. POSIX reads TMPDIR, Windows TMP and then TEMP: all three are set.
class TempDirEnv {
  public:
    explicit TempDirEnv(const QString& folder) {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            _was_set[i] = qEnvironmentVariableIsSet(kNames[i]);
            _saved[i] = qgetenv(kNames[i]);
        }
        set(folder);
    }
    ~TempDirEnv() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (_was_set[i])
                qputenv(kNames[i], _saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    TempDirEnv(const TempDirEnv&) = delete;
    TempDirEnv& operator=(const TempDirEnv&) = delete;

    void set(const QString& folder) {
        for (const char* name : kNames)
            qputenv(name, QFile::encodeName(folder));
    }

  private:
    static constexpr std::array<const char*, 3> kNames = {"TMPDIR", "TMP", "TEMP"};
    std::array<QByteArray, 3> _saved;
    std::array<bool, 3> _was_set = {};
};

}  // namespace vozelim::test
