#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QUuid>

#include "common/text.h"
#include "window/app.h"
#include "window/edge_prosody.h"
#include "window/file_names.h"

namespace vozelim {
namespace {

std::string new_request_id() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

}  // namespace

const AudioProfile& _profile_by_key(const std::string& key) {
    for (const auto& profile : AUDIO_PROFILES) {
        if (profile.key == key)
            return profile;
    }
    return AUDIO_PROFILES[0];
}

std::string App::_get_text() const {
    return trim(text->toPlainText().toStdString());
}

std::optional<std::string> App::_create_temp_wav() const {
    // Created exclusively under a fresh name and kept: the worker writes into it.
    // An unusable TMPDIR gives an empty path, which must not become the root folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        return std::nullopt;
    QTemporaryFile file(folder + QStringLiteral("/vozelim_XXXXXX.wav"));
    file.setAutoRemove(false);
    if (!file.open())
        return std::nullopt;
    const QString path = file.fileName();
    file.close();
    return QDir::toNativeSeparators(path).toStdString();
}

void App::_speak() {
    const std::string content = _get_text();
    if (content.empty()) {
        _services.dialogs->warning(root, "Atenção", "Digite algum texto primeiro.");
        return;
    }
    const auto temp_path = _create_temp_wav();
    if (!temp_path)
        return;
    const std::string request_id = new_request_id();
    _pending_previews[request_id] = PendingPreview{*temp_path};

    _set_busy(true);
    const std::string& provider = provider_var.get();
    if (provider == kGoogleProvider) {
        status_var.set("Gerando prévia online...");
    } else if (provider == kEdgeProvider) {
        status_var.set("Gerando prévia online grátis...");
    } else {
        status_var.set("Gerando prévia...");
    }
    _submit_request("preview", request_id, content, *temp_path, 24000);
}

void App::_save_wav() {
    const auto found = profile_map.find(profile_label_var.get());
    _save_with_profile(found == profile_map.end() ? AUDIO_PROFILES[0] : found->second,
                       filename_var.get());
}

void App::_save_preset(const std::string& key) {
    const AudioProfile& profile = _profile_by_key(key);
    std::string name = trim(filename_var.get());
    if (name.empty())
        name = "tts.wav";
    _save_with_profile(profile, file_stem(name) + "_" + key + ".wav");
}

void App::_save_with_profile(const AudioProfile& profile, const std::string& filename) {
    const std::string content = _get_text();
    if (content.empty()) {
        _services.dialogs->warning(root, "Atenção", "Digite algum texto primeiro.");
        return;
    }
    const std::string dest_path = _build_dest_path(filename);
    const auto temp_path = _create_temp_wav();
    if (!temp_path)
        return;
    const std::string request_id = new_request_id();
    _pending_saves[request_id] =
        PendingSave{dest_path, profile.sample_rate, normalize_var.get(), *temp_path};

    _set_busy(true);
    status_var.set("Gerando (" + profile.label + ")...");
    _submit_request("save", request_id, content, *temp_path, profile.sample_rate);
}

void App::_submit_request(const std::string& purpose, const std::string& request_id,
                          const std::string& content, const std::string& temp_path,
                          int google_sample_rate) {
    const std::string& provider = provider_var.get();
    if (provider == kGoogleProvider) {
        google_worker->submit("synthesize",
                              {{"purpose", purpose},
                               {"request_id", request_id},
                               {"api_key", google_key_var.get()},
                               {"text", content},
                               {"voice_name", _get_voice_id()},
                               {"language_code", _get_language_code()},
                               {"sample_rate", static_cast<long long>(google_sample_rate)},
                               {"temp_path", temp_path}});
        return;
    }
    // The slider may stand between two whole numbers; the speed is its whole part.
    const auto rate = static_cast<long long>(rate_var.get());
    if (provider == kEdgeProvider) {
        edge_worker->submit("synthesize",
                            {{"request_id", request_id},
                             {"text", content},
                             {"voice_id", _get_voice_id()},
                             {"rate", _edge_percent_from_rate(static_cast<double>(rate))},
                             {"volume", _edge_percent_from_volume(volume_var.get())},
                             {"temp_path", temp_path}});
        return;
    }
    worker->submit("save", {{"request_id", request_id},
                            {"text", content},
                            {"temp_path", temp_path},
                            {"voice_id", _get_voice_id()},
                            {"rate", rate},
                            {"volume", volume_var.get()}});
}

std::string App::_build_dest_path(const std::string& filename) const {
    std::string folder = trim(out_dir_var.get());
    if (folder.empty())
        folder = QDir::currentPath().toStdString();
    QString name = QString::fromStdString(trim(filename));
    if (name.isEmpty())
        name = QStringLiteral("tts.wav");
    if (!name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        name += QStringLiteral(".wav");
    // filePath keeps an absolute name as it is and puts a relative one below the folder.
    const QString joined = QDir(QString::fromStdString(folder)).filePath(name);
    return QDir::toNativeSeparators(QDir::cleanPath(joined)).toStdString();
}

}  // namespace vozelim
