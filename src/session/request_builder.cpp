#include "session/request_builder.h"

#include <QDir>
#include <QString>

#include "common/text.h"
#include "engines/frame/commands.h"
#include "engines/ui_event.h"
#include "session/edge_prosody.h"
#include "session/file_names.h"

namespace vozelim {

frame::WorkerCommand build_command(const SynthesisChoices& choices, Purpose purpose,
                                   const std::string& request_id, const std::string& temp_path,
                                   int google_sample_rate, bool audio_in_memory) {
    switch (choices.provider) {
        case Provider::Google: {
            google::GoogleSynthesizeCommand command;
            command.purpose = purpose == Purpose::Preview ? "preview" : "save";
            command.request_id = request_id;
            command.api_key = choices.api_key;
            command.text = choices.text;
            command.voice_name = choices.voice_id;
            command.language_code = choices.language_code;
            command.sample_rate =
                purpose == Purpose::Preview ? kGooglePreviewRate : google_sample_rate;
            command.temp_path = temp_path;
            return frame::to_command(command);
        }
        case Provider::Edge: {
            edge::EdgeSynthesizeCommand command;
            command.request_id = request_id;
            command.text = choices.text;
            command.voice_id = choices.voice_id;
            command.rate = _edge_percent_from_rate(static_cast<double>(choices.rate));
            command.volume = _edge_percent_from_volume(choices.volume);
            command.temp_path = temp_path;
            return frame::to_command(command);
        }
        case Provider::Local:
            break;
    }
    local::LocalSaveCommand command;
    command.request_id = request_id;
    command.text = choices.text;
    command.temp_path = temp_path;
    command.voice_id = choices.voice_id;
    command.rate = choices.rate;
    command.volume = choices.volume;
    command.audio_in_memory = audio_in_memory;
    return frame::to_command(command);
}

frame::WorkerCommand build_voices_command(Provider provider, const std::string& api_key) {
    frame::VoicesCommand command;
    if (provider == Provider::Google)
        command.api_key = api_key;
    return frame::to_command(command);
}

const AudioProfile& _profile_by_key(const std::string& key) {
    for (const auto& profile : AUDIO_PROFILES) {
        if (profile.key == key)
            return profile;
    }
    return AUDIO_PROFILES[0];
}

std::string build_dest_path(const std::string& folder_text, const std::string& filename) {
    std::string folder = trim(folder_text);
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

std::string preset_file_name(const std::string& filename, const std::string& key) {
    std::string name = trim(filename);
    if (name.empty())
        name = "tts.wav";
    return file_stem(name) + "_" + key + ".wav";
}

}  // namespace vozelim
