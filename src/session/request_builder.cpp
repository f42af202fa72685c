/*
 * Turns a front end's choices into worker commands and save paths. Both command builders look the
 * provider up with provider_row and leave the command's shape to that row. The path helpers trim
 * their inputs, fall back to "tts.wav" or the working directory, and force a ".wav" ending.
 */
#include "session/request_builder.h"

#include <QDir>
#include <QString>

#include "common/text.h"
#include "session/file_names.h"
#include "session/providers.h"

namespace vozelim {

frame::WorkerCommand build_command(const SynthesisChoices& choices, Purpose purpose,
                                   const std::string& request_id, const std::string& temp_path,
                                   int google_sample_rate, bool audio_in_memory) {
    return provider_row(choices.provider)
        .request(choices, purpose, request_id, temp_path, google_sample_rate, audio_in_memory);
}

frame::WorkerCommand build_voices_command(Provider provider, const std::string& api_key) {
    return provider_row(provider).voices_command(api_key);
}

const AudioProfile& _profile_by_key(const std::string& key) {
    for (const auto& profile : AUDIO_PROFILES) {
        if (profile.key == key)
            return profile;
    }
    // An unknown key, an empty one included, falls back to the first profile instead of failing,
    // so such a preset still gets a rate.
    return AUDIO_PROFILES[0];
}

std::string build_dest_path(const std::string& folder_text, const std::string& filename) {
    std::string folder = trim(folder_text);
    if (folder.empty())
        folder = QDir::currentPath().toStdString();
    QString name = QString::fromStdString(trim(filename));
    if (name.isEmpty())
        name = QStringLiteral("tts.wav");
    // The check ignores case, so "Voz.WAV" stays as it is while "voz.mp3" becomes "voz.mp3.wav".
    if (!name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        name += QStringLiteral(".wav");
    // filePath keeps an absolute name as it is and puts a relative one below the folder.
    const QString joined = QDir(QString::fromStdString(folder)).filePath(name);
    // cleanPath folds "." and ".." segments and doubled separators before the separators are made
    // native.
    return QDir::toNativeSeparators(QDir::cleanPath(joined)).toStdString();
}

std::string preset_file_name(const std::string& filename, const std::string& key) {
    std::string name = trim(filename);
    if (name.empty())
        name = "tts.wav";
    // The key is appended unchecked, so an empty key yields "{stem}_.wav".
    return file_stem(name) + "_" + key + ".wav";
}

}  // namespace vozelim
