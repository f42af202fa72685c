#pragma once

#include <string>

#include "common/audio_profile.h"
#include "engines/frame/worker_command.h"
#include "session/provider.h"

namespace vozelim {

// What the user chose for one synthesis, as a front end reads it from its controls or
// options.
struct SynthesisChoices {
    Provider provider = Provider::Local;
    // Already trimmed; the front end refuses an empty text before building a request.
    std::string text;
    // The local engine's voice id, the Edge short name or the Google voice name.
    std::string voice_id;
    // Online providers only.
    std::string language_code;
    // Google only, exactly as typed (the worker trims it).
    std::string api_key;
    // Words per minute, whole.
    long long rate = 180;
    double volume = 1.0;
};

enum class Purpose { Preview, Save };

// Google is asked for previews at this rate; saves ask for the profile's own rate.
inline constexpr int kGooglePreviewRate = 24000;

// The command for the worker of `choices.provider`: Google "synthesize" (with `purpose`
// and `sample_rate`), Edge "synthesize" (prosody as signed percentages) or the local
// "save". `google_sample_rate` is used by Google saves only; `audio_in_memory` asks the
// local engine to hand its speech over in memory where it can (the local "save" only).
frame::WorkerCommand build_command(const SynthesisChoices& choices, Purpose purpose,
                                   const std::string& request_id, const std::string& temp_path,
                                   int google_sample_rate = kGooglePreviewRate,
                                   bool audio_in_memory = false);

// The "voices" command for the worker of `provider`: Google's carries `api_key` exactly as
// typed (the worker trims it); the others take none.
frame::WorkerCommand build_voices_command(Provider provider, const std::string& api_key = {});

// The first row of AUDIO_PROFILES with this key; the first row when none has it.
const AudioProfile& _profile_by_key(const std::string& key);

// Where a save goes: `filename` (trimmed, "tts.wav" when empty, ".wav" appended unless it
// ends so in any case) below `folder` (trimmed, the working directory when empty); an
// absolute name replaces the folder. In the platform's native form.
std::string build_dest_path(const std::string& folder, const std::string& filename);

// A preset's file name: "{stem}_{key}.wav", the stem taken from the last component of
// `filename` (trimmed, "tts.wav" when empty).
std::string preset_file_name(const std::string& filename, const std::string& key);

}  // namespace vozelim
