#include "audio/mp3_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/temp_folder.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

bool have_lame() {
    return std::system("command -v lame >/dev/null 2>&1") == 0;
}

// One second of a tone per channel at 24000 Hz, encoded by lame.
std::string make_mp3(const test::TempFolder& folder, int channels) {
    const std::string wav = folder.file("tone.wav");
    const std::string mp3 = folder.file("tone.mp3");
    const std::string tones = channels == 1 ? "sine 440" : "sine 440 sine 660";
    const std::string command = "sox -n -r 24000 -c " + std::to_string(channels) + " -b 16 '" +
                                wav + "' synth 1 " + tones + " vol 0.5 && lame --quiet '" + wav +
                                "' '" + mp3 + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("could not make " + mp3);
    }
    return mp3;
}

TEST(DecodeMp3, KeepsChannelsAndRate) {
    if (!have_lame()) {
        GTEST_SKIP() << "lame is not installed";
    }
    ASSERT_FALSE(mp3_decoder_load_failure().has_value());
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        test::TempFolder folder;
        const DecodedAudio audio = decode_mp3_file(make_mp3(folder, channels));
        EXPECT_EQ(audio.channels, channels);
        EXPECT_EQ(audio.sample_rate, 24000);
        // Within the encoder's delay and padding of one second.
        EXPECT_NEAR(static_cast<double>(audio.samples.size()) / channels, 24000, 2 * 1152);
        EXPECT_EQ(audio.samples.size() % channels, 0u);
        const auto loudest = std::max_element(audio.samples.begin(), audio.samples.end());
        EXPECT_GT(*loudest, 8000);  // half of full scale went in
        EXPECT_LT(*loudest, 24000);
    }
}

TEST(DecodeMp3, FailsOnWhatIsNotMp3) {
    test::TempFolder folder;
    test::write_bytes(folder.file("text.mp3"), test::text(std::string(5000, 'x')));
    test::write_bytes(folder.file("empty.mp3"), {});
    for (const char* name : {"text.mp3", "empty.mp3", "missing.mp3"}) {
        SCOPED_TRACE(name);
        try {
            decode_mp3_file(folder.file(name));
            ADD_FAILURE() << "decoded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(Mp3DecoderLoadFailure, IsTheSameAnswerFromEveryThread) {
    std::vector<std::thread> threads;
    std::vector<int> failed(8, -1);
    for (std::size_t i = 0; i < failed.size(); ++i) {
        threads.emplace_back([&failed, i] { failed[i] = mp3_decoder_load_failure().has_value(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::count(failed.begin(), failed.end(), 0), 8);
}

}  // namespace
}  // namespace vozelim
