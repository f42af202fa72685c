/*
 * Tests the eSpeak NG backend two ways: through the queued TTSWorker and through EspeakEngine
 * directly. Results are judged by parsing the WAV files written, using read_wav to reduce each
 * file to a WavSummary. Tests compare frame counts (duration) and peak amplitudes with relative
 * tolerances, because the engine's output varies slightly from run to run. The worker test reads
 * events from the UiEventQueue in the same order its commands were submitted. Each fixture writes
 * into its own QTemporaryDir.
 */
#include "engines/local/espeak_engine.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engines/local/tts_worker.h"
#include "support/event_wait.h"
#include "support/fake_speech_engine.h"

namespace vozelim::local {
namespace {

using test::describe;
using test::save_payload;
using ::testing::Contains;

// frames is the data chunk's byte count halved, which equals the sample count only for 16-bit
// mono. The tests check channels and bits separately. peak is the largest absolute sample value.
struct WavSummary {
    int format = 0;
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    std::size_t frames = 0;
    int peak = 0;
};

// Reads size bytes starting at at as a little-endian unsigned value. The loop runs from the last
// byte to the first, shifting each one in, so bytes 44 AC 00 00 give 0xAC44, which is 44100.
// bytes.at throws std::out_of_range past the end.
std::uint32_t little(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value =
            (value << 8) | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// Reads a RIFF/WAVE file chunk by chunk; throws when it is not one.
WavSummary read_wav(const std::string& path) {
    // The whole file is read into memory. A file that cannot be opened yields an empty string and
    // so fails the "not a WAV file" check.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a WAV file");
    WavSummary wav;
    bool have_data = false;
    // Chunks start after the 12-byte RIFF header, and each has a 4-byte id followed by a 4-byte
    // size. Trailing bytes too short to hold a chunk header are ignored.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = little(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size())
            throw std::runtime_error("chunk past the end");
        if (id == "fmt ") {
            // Offsets in the fmt body are: format tag at 0, channels at 2, sample rate at 4, and
            // bits per sample at 14, after the byte rate and block align.
            wav.format = static_cast<int>(little(bytes, body, 2));
            wav.channels = static_cast<int>(little(bytes, body + 2, 2));
            wav.sample_rate = static_cast<int>(little(bytes, body + 4, 4));
            wav.bits = static_cast<int>(little(bytes, body + 14, 2));
        } else if (id == "data") {
            have_data = true;
            wav.frames = size / 2;
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                // Casting to int16_t makes 0xFFFF read as -1. Taking abs in int means -32768 gives
                // 32768 without overflow.
                const auto sample = static_cast<std::int16_t>(little(bytes, body + i, 2));
                wav.peak = std::max(wav.peak, std::abs(static_cast<int>(sample)));
            }
        }
        // RIFF pads odd-sized chunks to an even length. A chunk of size 3 therefore advances the
        // cursor by 8+4 bytes.
        at = body + size + (size & 1);
    }
    if (!have_data)
        throw std::runtime_error("no data chunk");
    return wav;
}

// Each test gets a fresh temporary directory, and path joins a file name onto it.
class EspeakTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;

    std::string path(const std::string& name) const {
        return dir.filePath(name.c_str()).toStdString();
    }
};

// Commands are queued before any event is read. The events must come back in order: the voice
// list, two saves, then two errors.
TEST_F(EspeakTest, WorkerListsThePortugueseVoicesAndSpeaksIntoAWavFile) {
    ASSERT_TRUE(dir.isValid());
    const auto events = std::make_shared<engines::UiEventQueue>();
    TTSWorker worker(events);
    worker.submit("voices");
    worker.submit("save", save_payload("r1", "Bom dia.", path("default.wav")));
    frame::Payload brazilian = save_payload("r2", "Olá, isto é um teste de voz.", path("pt.wav"));
    // Overrides voice, rate and volume on a save payload; the first save r1 keeps the defaults.
    brazilian["voice_id"] = std::string("roa/pt-BR");
    brazilian["rate"] = 175LL;
    brazilian["volume"] = 1.0;
    worker.submit("save", brazilian);
    frame::Payload unknown = save_payload("r3", "texto", path("x.wav"));
    unknown["voice_id"] = std::string("nao/existe");
    worker.submit("save", unknown);
    // The "missing/folder" subdirectory is never created, so writing r4's file must fail.
    worker.submit("save", save_payload("r4", "texto", path("missing/folder/x.wav")));
    worker.submit("quit");

    const auto voices_event = test::next_event(*events);
    ASSERT_TRUE(voices_event);
    const auto voices = test::event_as<local::LocalVoicesEvent>(voices_event).voices;
    EXPECT_GT(voices.size(), 50u);
    const VoiceInfo brazil{"roa/pt-BR", "Portuguese (Brazil)", "Masculina", {"pt-br", "pt"}};
    EXPECT_THAT(voices, Contains(brazil));
    for (const VoiceInfo& voice : voices) {
        // rfind(x, 0) == 0 tests for a prefix, so no listed voice id may start with "mb/".
        EXPECT_NE(voice.id.rfind("mb/", 0), 0u) << voice.id;
        EXPECT_FALSE(voice.name.empty());
        EXPECT_FALSE(voice.languages.empty()) << voice.id;
    }

    // Only r1 and r2 succeed. Each must produce 16-bit mono PCM (format 1) at 22050 Hz, longer
    // than a quarter second (5512 frames), with a peak above 3000.
    for (const auto& [id, name] : {std::pair{"r1", "default.wav"}, std::pair{"r2", "pt.wav"}}) {
        SCOPED_TRACE(name);
        const auto saved = test::next_event(*events);
        ASSERT_TRUE(saved);
        ASSERT_EQ(describe(*saved), std::string("saved id=") + id + " ok path=" + path(name));
        const WavSummary wav = read_wav(path(name));
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.sample_rate, 22050);
        EXPECT_GT(wav.frames, 22050u / 4);
        EXPECT_GT(wav.peak, 3000);
    }
    const auto unknown_voice = test::next_event(*events);
    ASSERT_TRUE(unknown_voice);
    EXPECT_EQ(describe(*unknown_voice),
              "error id=r3 error=The specified espeak-ng voice does not exist");
    const auto unwritable = test::next_event(*events);
    // Only the failing request's id and a non-empty message are checked for r4; the message text
    // itself is not fixed.
    const auto failure = test::event_as<frame::ErrorEvent>(unwritable);
    EXPECT_EQ(failure.request_id, "r4");
    EXPECT_FALSE(failure.error.value_or("").empty());
}

// Rate in words per minute and volume reach the audio: faster is shorter, quieter is
// softer, and values beyond the engine's range are clamped rather than refused.
TEST_F(EspeakTest, RateAndVolumeShapeTheAudio) {
    ASSERT_TRUE(dir.isValid());
    EspeakEngine engine;
    engine.set_voice("roa/pt-BR");
    // Each call writes its own file, named from rate and volume. std::to_string on a double gives
    // six decimals, for example "r175v0.200000".
    const auto speak = [&](long long rate, double volume) {
        engine.set_rate(rate);
        engine.set_volume(volume);
        const std::string file = path("r" + std::to_string(rate) + "v" + std::to_string(volume));
        engine.synthesize_to_file("Um dois três quatro cinco seis sete oito.", file);
        return read_wav(file);
    };
    const WavSummary slow = speak(80, 1.0);
    const WavSummary fast = speak(450, 1.0);
    const WavSummary soft = speak(175, 0.2);
    const WavSummary loud = speak(175, 1.0);
    // At 80 words per minute, speech must last more than twice as long as at 450. Volume 0.2 must
    // give less than half the peak of volume 1.0.
    EXPECT_GT(slow.frames, 2 * fast.frames);
    EXPECT_LT(soft.peak * 2, loud.peak);
    // eSpeak NG varies its output slightly from one run to the next.
    const auto near = [](double a, double b, double tolerance) {
        // The tolerance is relative to b. With b = 10000 and 0.02, the accepted range is 9800 to
        // 10200.
        return std::abs(a - b) <= tolerance * b;
    };
    // Rate 1 must sound like rate 80, and rate 100000 like 450. Volume 7.0 must peak near volume
    // 1.0, and volume 0 must be exactly silent.
    EXPECT_PRED3(near, speak(1, 1.0).frames, slow.frames, 0.02);
    EXPECT_PRED3(near, speak(100000, 1.0).frames, fast.frames, 0.02);
    EXPECT_PRED3(near, speak(175, 7.0).peak, loud.peak, 0.15);
    EXPECT_EQ(speak(175, 0.0).peak, 0);
}

// The speech handed over in memory is the speech its file holds.
TEST_F(EspeakTest, SpeechInMemoryIsTheSpeechOfItsFile) {
    ASSERT_TRUE(dir.isValid());
    EspeakEngine engine;
    engine.set_voice("roa/pt-BR");
    const std::string text = "Um dois três quatro cinco seis sete oito.";
    engine.synthesize_to_file(text, path("file.wav"));
    const WavSummary file = read_wav(path("file.wav"));
    // The in-memory result must match the file's sample rate, and its sample count and peak must
    // be within 2% and 15% of the file's.
    const std::optional<SpokenAudio> audio = engine.synthesize(text);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->sample_rate, file.sample_rate);
    int peak = 0;
    for (const std::int16_t sample : audio->samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // eSpeak NG varies its output slightly from one run to the next.
    EXPECT_NEAR(static_cast<double>(audio->samples.size()), static_cast<double>(file.frames),
                0.02 * static_cast<double>(file.frames));
    EXPECT_NEAR(peak, file.peak, 0.15 * file.peak);
}

// A long text's speech is never held whole: it goes to its file as it is spoken, and is not
// handed over in memory.
TEST_F(EspeakTest, ALongTextIsSpokenIntoItsFileOnly) {
    ASSERT_TRUE(dir.isValid());
    EspeakEngine engine;
    engine.set_voice("roa/pt-BR");
    engine.set_rate(450);
    std::string text;
    // Appends the sentence until the text passes 8 KiB. synthesize must then decline with an empty
    // optional, while synthesize_to_file still writes the whole speech.
    while (text.size() <= 8 * 1024)
        text += "Um dois três quatro cinco seis sete oito. ";
    EXPECT_FALSE(engine.synthesize(text).has_value());
    engine.synthesize_to_file(text, path("long.wav"));
    const WavSummary file = read_wav(path("long.wav"));
    // Far more than one buffer of the engine's: minutes of speech.
    EXPECT_GT(file.frames, 60u * static_cast<unsigned>(file.sample_rate));
    EXPECT_GT(file.peak, 1000);
}

TEST_F(EspeakTest, EachEngineStartsFromTheDefaults) {
    ASSERT_TRUE(dir.isValid());
    const std::string text = "Um dois três quatro cinco seis sete oito.";
    const auto speak = [&](EspeakEngine& engine, const std::string& name) {
        engine.synthesize_to_file(text, path(name));
        return read_wav(path(name));
    };
    // The first engine is set to a fast, quiet voice and is destroyed at the end of the block
    // before the second is built. The second gets no setters, so being more than twice as long and
    // twice as loud shows the settings did not carry over.
    WavSummary changed;
    {
        EspeakEngine engine;
        engine.set_voice("roa/pt-BR");
        engine.set_rate(450);
        engine.set_volume(0.2);
        changed = speak(engine, "changed.wav");
    }
    EspeakEngine engine;
    const WavSummary fresh = speak(engine, "fresh.wav");
    EXPECT_GT(fresh.frames, 2 * changed.frames);
    EXPECT_GT(fresh.peak, 2 * changed.peak);
}

// The engine speaks the respelt text: "DX" as its letters, not as the Roman numeral 510,
// and the phonemes a respelling gives as phonemes, not as their characters.
TEST_F(EspeakTest, SpeaksTheRespeltText) {
    EspeakEngine engine;
    engine.set_voice("roa/pt-BR");
    const auto length = [&](const std::string& text) {
        return static_cast<double>(engine.synthesize(text)->samples.size());
    };
    // Speech length serves as a proxy for what was spoken. "DX" must last within 5% of "dê xis"
    // and under 70% of "quinhentos e dez".
    const double letters = length("dê xis");
    EXPECT_NEAR(length("DX"), letters, 0.05 * letters);
    EXPECT_LT(length("DX"), 0.7 * length("quinhentos e dez"));
    // "vinte e" becomes "vinte [[i]]", read as phonemes; typed, "[[" is only punctuation.
    EXPECT_LT(length("vinte e"), 0.85 * length("vinte [[i]]"));
}

}  // namespace
}  // namespace vozelim::local
