#include "engines/local/sapi_engine.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/wav_io.h"
#include "engines/local/tts_worker.h"
#include "support/event_wait.h"
#include "support/fake_speech_engine.h"
#include "support/wine.h"

namespace vozelim::local {
namespace {

using test::under_wine;
using ::testing::AnyOf;
using ::testing::Eq;

constexpr const char* kWineCannotSpeak =
    "wine's SAPI lists its voice but cannot select a voice, set rate, volume or output, or speak";

// Runs everywhere, wine included: the engine starts and its voices reach the list, with
// the fallbacks for what a voice does not say about itself.
TEST(SapiEngine, WorkerStartsTheEngineAndListsItsVoices) {
    auto events = std::make_shared<engines::UiEventQueue>();
    TTSWorker worker(events);
    worker.submit("voices");
    worker.submit("quit");
    const auto listed = test::next_event(*events);
    ASSERT_TRUE(listed);
    const auto voices = test::event_as<local::LocalVoicesEvent>(listed).voices;
    ASSERT_FALSE(voices.empty());
    for (const VoiceInfo& voice : voices) {
        EXPECT_FALSE(voice.id.empty());
        EXPECT_FALSE(voice.name.empty()) << voice.id;
        EXPECT_THAT(voice.gender, AnyOf(Eq("Feminina"), Eq("Masculina"), Eq("N/D"))) << voice.id;
        if (under_wine()) {
            EXPECT_EQ(voice.gender, "N/D") << "wine's voice has no attributes";
        }
    }
}

std::vector<std::uint8_t> file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Real Windows only: each installed voice speaks into a 16-bit mono 22050 Hz WAV, slower
// rates give longer audio, and a silent volume gives silence.
TEST(SapiEngine, SpeaksWithTheChosenVoiceRateAndVolume) {
    if (under_wine())
        GTEST_SKIP() << kWineCannotSpeak;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SapiEngine engine;
    const auto voices = engine.list_voices();
    ASSERT_TRUE(voices && !voices->empty());
    const auto speak = [&](const std::string& name, long long rate, double volume) {
        engine.set_rate(rate);
        engine.set_volume(volume);
        const QString path = dir.filePath(QString::fromStdString(name));
        engine.synthesize_to_file("Um dois três quatro cinco seis sete oito.", path.toStdString());
        const std::vector<std::uint8_t> bytes = file_bytes(path);
        const WavView wav = parse_wav(bytes.data(), bytes.size());
        EXPECT_EQ(wav.format.channels, 1);
        EXPECT_EQ(wav.format.sample_width, 2);
        EXPECT_EQ(wav.format.sample_rate, 22050);
        std::size_t loud_samples = 0;
        for (std::size_t i = 0; i + 1 < wav.data_size; i += 2) {
            const auto sample = static_cast<std::int16_t>(wav.data[i] | (wav.data[i + 1] << 8));
            loud_samples += (sample > 1000 || sample < -1000) ? 1 : 0;
        }
        return std::pair{wav.data_size, loud_samples};
    };
    for (const EngineVoice& voice : *voices) {
        SCOPED_TRACE(voice.id);
        engine.set_voice(voice.id);
        const auto slow = speak("lenta.wav", 90, 1.0);
        const auto fast = speak("rapida.wav", 400, 1.0);
        EXPECT_GT(slow.first, fast.first);
        EXPECT_GT(slow.second, 0u);
        EXPECT_EQ(speak("muda.wav", 180, 0.0).second, 0u);
    }
}

}  // namespace
}  // namespace vozelim::local
