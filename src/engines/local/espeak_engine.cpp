#include "engines/local/espeak_engine.h"

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "audio/wav_io.h"
#include "engines/local/espeak_respelling.h"

// eSpeak NG up to 1.51 opens a sound device (libpcaudio, which connects to PulseAudio) while
// it prepares any output, even the synchronous one we take the samples from; we never let it
// play, so a run that writes a file must not knock on a sound server (under cron, as another
// user, that mails warnings, and with no session it may wait). The program's own definition
// comes before libpcaudio's for libespeak-ng; without a device it synthesises as before, and
// later versions open one only to play.
extern "C" void* create_audio_device_object(const char* /*device*/,
                                            const char* /*application_name*/,
                                            const char* /*description*/) {
    return nullptr;
}

namespace vozelim::local {
namespace {

constexpr int kNormalAmplitude = 100;

std::string status_text(espeak_ng_STATUS status) {
    char message[512] = {};
    espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
    return message;
}

void check(espeak_ng_STATUS status) {
    if (status != ENS_OK)
        throw std::runtime_error(status_text(status));
}

// Where the samples go as eSpeak NG speaks: into memory, or into a file as they come. Its
// failure is kept until the synthesis call returns, since it must not cross the library.
struct SampleSink {
    std::vector<std::int16_t>* memory = nullptr;
    ScratchWavWriter* file = nullptr;
    std::exception_ptr failure;
};

// eSpeak NG calls back from inside the synthesis call, on the same thread; the event list
// carries the sink passed as user data. Returning 1 stops the synthesis.
int collect_samples(short* samples, int count, espeak_EVENT* events) {
    if (samples == nullptr || count <= 0)
        return 0;
    auto* sink = static_cast<SampleSink*>(events->user_data);
    try {
        if (sink->file != nullptr)
            sink->file->append_pcm16(samples, static_cast<std::size_t>(count));
        else
            sink->memory->insert(sink->memory->end(), samples, samples + count);
    } catch (...) {
        sink->failure = std::current_exception();
        return 1;
    }
    return 0;
}

void speak(const std::string& said, SampleSink& sink) {
    const espeak_ng_STATUS status =
        espeak_ng_Synthesize(said.c_str(), said.size() + 1, 0, POS_CHARACTER, 0,
                             espeakCHARS_UTF8 | espeakPHONEMES, nullptr, &sink);
    if (sink.failure)
        std::rethrow_exception(sink.failure);
    check(status);
}

std::mutex& engine_mutex() {
    // Never destroyed: a worker thread may still hold it while the process exits.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Starts the library the first time, with engine_mutex() held, and returns its sample rate;
// later, puts back the defaults an earlier engine may have changed. It is never terminated:
// its shutdown can deadlock with its own background thread.
int prepare_library() {
    static int sample_rate = 0;
    if (sample_rate > 0) {
        check(espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE));
        check(espeak_ng_SetParameter(espeakRATE, espeakRATE_NORMAL, 0));
        check(espeak_ng_SetParameter(espeakVOLUME, kNormalAmplitude, 0));
        return sample_rate;
    }
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status == ENS_OK)
        status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK)
        throw std::runtime_error(status_text(status));
    espeak_SetSynthCallback(collect_samples);
    sample_rate = espeak_ng_GetSampleRate();
    return sample_rate;
}

// The language list is a run of [priority byte][name]\0 entries ending with a zero byte.
std::vector<LanguageItem> language_names(const char* list) {
    std::vector<LanguageItem> names;
    if (list == nullptr)
        return names;
    while (*list != 0) {
        const char* name = list + 1;
        names.push_back(RawBytes{name});
        list = name + std::strlen(name) + 1;
    }
    return names;
}

std::optional<std::string> gender_text(unsigned char code) {
    switch (code) {
        case ENGENDER_MALE:
            return "Masculina";
        case ENGENDER_FEMALE:
            return "Feminina";
        default:
            return std::nullopt;
    }
}

}  // namespace

EspeakEngine::EspeakEngine() : _exclusive(engine_mutex()) {
    // In the body, so that the library is only touched with the lock held, whatever the
    // order of the members.
    _sample_rate = prepare_library();
}

std::optional<std::vector<EngineVoice>> EspeakEngine::list_voices() {
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    if (list == nullptr)
        return std::nullopt;
    std::vector<EngineVoice> voices;
    for (; *list != nullptr; ++list) {
        const espeak_VOICE& voice = **list;
        // MBROLA voices need separately installed voice data.
        if (voice.identifier == nullptr || std::strncmp(voice.identifier, "mb/", 3) == 0)
            continue;
        EngineVoice info;
        info.id = voice.identifier;
        if (voice.name != nullptr)
            info.name = voice.name;
        info.gender = gender_text(voice.gender);
        info.languages = language_names(voice.languages);
        voices.push_back(std::move(info));
    }
    return voices;
}

void EspeakEngine::set_voice(const std::string& id) {
    check(espeak_ng_SetVoiceByName(id.c_str()));
}

void EspeakEngine::set_rate(long long words_per_minute) {
    const long long rate =
        std::clamp<long long>(words_per_minute, espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
    check(espeak_ng_SetParameter(espeakRATE, static_cast<int>(rate), 0));
}

void EspeakEngine::set_volume(double volume) {
    const double level = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    const int amplitude = static_cast<int>(std::lround(level * kNormalAmplitude));
    check(espeak_ng_SetParameter(espeakVOLUME, amplitude, 0));
}

void EspeakEngine::synthesize_to_file(const std::string& text, const std::string& path) {
    // A request's temporary file: the front end makes the lasting one from it.
    ScratchWavWriter file(path, WavFormat{1, 2, _sample_rate});
    SampleSink sink;
    sink.file = &file;
    speak(text_as_engine_speaks(text), sink);
    file.finish();
}

std::optional<SpokenAudio> EspeakEngine::synthesize(const std::string& text) {
    // The respelling may give eSpeak NG phonemes, and breaks up any "[[" of the text itself.
    const std::string said = text_as_engine_speaks(text);
    if (said.size() > kMaxTextSpokenIntoMemory)
        return std::nullopt;
    SpokenAudio audio;
    audio.sample_rate = _sample_rate;
    // Room for the speech of the text at a slow rate (at the usual one, a byte of text takes
    // about 60 ms), so that the samples are not copied again and again as they grow: pages
    // of the room that are never written cost nothing.
    const std::size_t rate = static_cast<std::size_t>(_sample_rate);
    audio.samples.reserve(rate * (said.size() + 8) / 8);
    SampleSink sink;
    sink.memory = &audio.samples;
    speak(said, sink);
    return audio;
}

std::unique_ptr<SpeechEngine> make_speech_engine() {
    return std::make_unique<EspeakEngine>();
}

std::string text_as_engine_speaks(std::string_view text) {
    return respell_for_espeak(text);
}

}  // namespace vozelim::local
