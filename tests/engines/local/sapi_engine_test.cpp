#include "engines/local/sapi_engine.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <objbase.h>
#include <wrl/client.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/wav_io.h"
#include "engines/local/tts_worker.h"
#include "support/event_wait.h"
#include "support/fake_speech_engine.h"
#include "support/wine.h"

namespace vozelim::local {
namespace {

using Microsoft::WRL::ComPtr;
using test::kWineCannotSpeak;
using test::under_wine;
using ::testing::AnyOf;
using ::testing::ElementsAreArray;
using ::testing::Eq;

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

// Runs everywhere: a text longer than memory may hold is refused before SAPI is asked to
// speak it, so that it goes to its file instead.
TEST(SapiEngine, ALongTextIsNotSpokenIntoMemory) {
    SapiEngine engine;
    EXPECT_FALSE(engine.synthesize(std::string(kMaxTextSpokenIntoMemory + 1, 'a')).has_value());
}

// Runs everywhere: what SAPI spoke into memory comes back whole as samples, from the start
// of the stream wherever SAPI left its position, and the half sample of a cut stream is left
// out.
TEST(SapiEngine, SamplesOfAMemoryStreamAreReadFromItsStart) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::int64_t position;
        std::vector<std::int16_t> samples;
    };
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{0x01, 0x02, 0xFF, 0x7F}, 4, {0x0201, 0x7FFF}},
        {{0x00, 0x80, 0x34, 0x12, 0x99}, 5, {-32768, 0x1234}},
        {{0x10, 0x00, 0x20, 0x00, 0x30, 0x00}, 2, {0x10, 0x20, 0x30}},
        {{0x7F}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        ComPtr<IStream> memory;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, memory.GetAddressOf()), S_OK);
        ULONG written = 0;
        if (!c.bytes.empty()) {
            ASSERT_EQ(memory->Write(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), &written),
                      S_OK);
        }
        LARGE_INTEGER position = {};
        position.QuadPart = c.position;
        ASSERT_EQ(memory->Seek(position, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_THAT(samples_of(memory.Get()), ElementsAreArray(c.samples));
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
// rates give longer audio, a silent volume gives silence, and the speech into memory is the
// file's.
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

        engine.set_rate(180);
        engine.set_volume(1.0);
        const QString path = dir.filePath("arquivo.wav");
        const std::string text = "Estação PY2XYZ, bom dia.";
        engine.synthesize_to_file(text, path.toStdString());
        const std::vector<std::uint8_t> bytes = file_bytes(path);
        const WavView wav = parse_wav(bytes.data(), bytes.size());
        const auto in_memory = engine.synthesize(text);
        ASSERT_TRUE(in_memory);
        EXPECT_EQ(in_memory->sample_rate, 22050);
        ASSERT_EQ(in_memory->samples.size() * 2, wav.data_size);
        EXPECT_EQ(std::memcmp(in_memory->samples.data(), wav.data, wav.data_size), 0);
    }
}

}  // namespace
}  // namespace vozelim::local
