/*
 * Reads the command line's settings from environment variables, checks folders for room to write,
 * and manages a private temporary folder. Every environment reader goes through environment_text,
 * so an unset or blank variable counts as absent and the built-in setting stands.
 * unwritable_folder and the failure path of PrivateTempFolder both make a probe file with
 * create_unique_file, so a failure is told with the system's own error text. PrivateTempFolder
 * holds its path until remove() empties it; after that, remove() and the destructor do nothing.
 */
#include "cli/environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "audio/file_io.h"
#include "audio/staged_file.h"
#include "common/system_error.h"
#include "common/text.h"
#include "session/text_file.h"

namespace vozelim::cli {
namespace {

// The value is trimmed, and both an unset variable and one holding only whitespace give nothing,
// so a variable set to spaces never overrides a default.
std::optional<std::string> environment_text(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    const std::string value = trim(qEnvironmentVariable(name).toStdString());
    if (value.empty())
        return std::nullopt;
    return value;
}

std::string without_trailing_slash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// Why nothing can be made in `folder`, in the user's words: Qt tells it in English only.
std::string why_nothing_is_made_in(const std::string& folder) {
    std::error_code error;
    // If even this probe fails, its error code is the reason. If it succeeds, the folder does
    // accept files, and the reason for Qt's failure stays unknown.
    NewFile probe = create_unique_file(folder, ".vozelim-", ".tmp", true, error);
    if (!probe.file)
        return system_error_text(error);
    const ScopedRemoval removal(probe.path);
    probe.file.reset();  // closed before its removal, which Windows needs
    return "motivo desconhecido";
}

}  // namespace

google::GoogleSettings google_settings_from_environment() {
    google::GoogleSettings settings;
    if (const auto url = environment_text("VOZELIM_GOOGLE_URL"))
        settings.host = without_trailing_slash(*url);
    return settings;
}

edge::EdgeWorkerOptions edge_options_from_environment() {
    edge::EdgeWorkerOptions options;
    if (const auto url = environment_text("VOZELIM_EDGE_URL")) {
        const std::string base = without_trailing_slash(*url);
        options.client.voice_list_base = base;
        if (base.rfind("https://", 0) == 0)
            options.client.websocket_base = "wss://" + base.substr(8);
        else if (base.rfind("http://", 0) == 0)
            options.client.websocket_base = "ws://" + base.substr(7);
        else
            options.client.websocket_base = base;
    }
    return options;
}

std::chrono::milliseconds retry_delay_from_environment() {
    bool ok = false;
    // An unparsable or negative value falls back to 1000 ms; "0" gives no pause at all.
    const int ms = qEnvironmentVariableIntValue("VOZELIM_TEST_RETRY_MS", &ok);
    return std::chrono::milliseconds(ok && ms >= 0 ? ms : 1000);
}

bool exact_retry_delays() {
    bool ok = false;
    // Only whether the variable parses as an integer counts here. A negative value, ignored as a
    // delay, still makes the delays exact.
    qEnvironmentVariableIntValue("VOZELIM_TEST_RETRY_MS", &ok);
    return ok;
}

std::optional<std::string> unwritable_folder(const std::string& folder) {
    // Larger than a clip, so that a disk with room for this has room for the next file.
    constexpr std::size_t kProbeBytes = 1024 * 1024;
    const auto failure = [&](const std::error_code& error) {
        return "Não foi possível gravar em " + folder + ": " + system_error_text(error);
    };
    std::error_code error;
    // The folder and its parents are made first, so a missing output folder passes when it can be
    // made.
    std::filesystem::create_directories(std::filesystem::u8path(folder), error);
    if (error)
        return failure(error);
    NewFile probe = create_unique_file(folder, ".vozelim-", ".tmp", true, error);
    if (!probe.file)
        return failure(error);
    const ScopedRemoval removal(probe.path);
    // Closed before its removal: Windows does not remove a file that is still open.
    const FilePtr file = std::move(probe.file);
    const std::string block(64 * 1024, '\0');
    // Sixteen writes of 64 KiB make the megabyte. A short write is told with errno, or with EIO
    // when the library set none.
    for (std::size_t written = 0; written < kProbeBytes; written += block.size()) {
        if (std::fwrite(block.data(), 1, block.size(), file.get()) != block.size())
            return failure(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    // A full or failing disk may only show itself here, after every fwrite has already succeeded.
    if (const std::error_code flushed = flush_to_disk(file.get()))
        return failure(flushed);
    return std::nullopt;
}

void write_file(const std::string& path, std::string_view content) {
    write_file_durably(path, content.data(), content.size());
}

std::string read_standard_input() {
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    // Reads 64 KiB at a time until fread returns zero, at the end of input or on a read error
    // alike. An empty input gives an empty string.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        text.append(buffer, n);
    return text;
}

std::optional<std::string> google_api_key(const std::optional<std::string>& key_file) {
    if (key_file) {
        const std::string content = read_file(*key_file);
        // Only the text before the first line feed counts, or the whole file when it has none. A
        // blank first line gives no key and does not fall back to the environment variable.
        std::string key = trim(content.substr(0, content.find('\n')));
        if (key.empty())
            return std::nullopt;
        return key;
    }
    return environment_text("VOZELIM_GOOGLE_API_KEY");
}

PrivateTempFolder::PrivateTempFolder() {
    const QString system_temp = QDir::tempPath();
    if (system_temp.isEmpty())
        throw std::runtime_error("Pasta temporária indisponível");
    // QTemporaryDir replaces the trailing X's with random characters, so each run gets a folder
    // name of its own.
    QTemporaryDir folder(system_temp + QStringLiteral("/vozelim-cli-XXXXXX"));
    if (!folder.isValid()) {
        const std::string path = QDir::toNativeSeparators(system_temp).toStdString();
        throw std::runtime_error("Não foi possível criar a pasta temporária em " + path + ": " +
                                 why_nothing_is_made_in(path));
    }
    // With auto-removal off, the folder outlives this local QTemporaryDir; remove() deletes it
    // instead.
    folder.setAutoRemove(false);
    _path = QDir::toNativeSeparators(folder.path()).toStdString();
}

PrivateTempFolder::~PrivateTempFolder() {
    remove();
}

void PrivateTempFolder::remove() {
    if (_path.empty())
        return;
    QDir folder(QString::fromStdString(_path));
    // A worker may create a file while the folder is being emptied (removing the folder
    // then fails); once the folder is gone it can create nothing more.
    for (int attempt = 0; attempt < 50 && folder.exists(); ++attempt) {
        // Up to 50 attempts, 20 ms apart (about one second), before giving up without an error.
        if (folder.removeRecursively())
            break;
        QThread::msleep(20);
    }
    // With the path cleared, a second call (the destructor after an explicit remove()) returns at
    // once, even when the folder could not be removed.
    _path.clear();
}

}  // namespace vozelim::cli
