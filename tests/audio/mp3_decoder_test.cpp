/*
 * Checks the MP3 decoder through decode_mp3_file and mp3_decoder_load_failure. A tone fixture is
 * written into a temporary folder and must decode with its channel count and rate kept. Text, an
 * empty file and a missing file must each throw runtime_error naming the file, and a damaged file
 * must throw a Portuguese message. The load-failure answer must match across eight threads.
 */
#include "audio/mp3_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/temp_folder.h"
#include "support/fixtures.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

// One second of a tone per channel at 24000 Hz, as lame encoded it when the tests were built.
std::string write_tone(const test::TempFolder& folder, int channels) {
    const test::fixtures::Fixture& tone =
        channels == 1 ? test::fixtures::tone_mono_mp3 : test::fixtures::tone_stereo_mp3;
    const std::string path = folder.file("tone.mp3");
    // The fixture bytes go to a real path because the decoder takes a file name, not a buffer.
    test::write_bytes(path, test::Bytes(tone.data, tone.data + tone.size));
    return path;
}

TEST(DecodeMp3, KeepsChannelsAndRate) {
    // A load failure stops the test here, before the decoding checks can fail for that reason.
    ASSERT_FALSE(mp3_decoder_load_failure().has_value());
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        test::TempFolder folder;
        const DecodedAudio audio = decode_mp3_file(write_tone(folder, channels));
        EXPECT_EQ(audio.channels, channels);
        EXPECT_EQ(audio.sample_rate, 24000);
        // Within the encoder's delay and padding of one second.
        EXPECT_NEAR(static_cast<double>(audio.samples.size()) / channels, 24000, 2 * 1152);
        // Samples are interleaved, so a whole number of frames means the size divides by the
        // channel count.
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
    // missing.mp3 is never written, so this also covers a file that cannot be opened.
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

// The decoder's own words are English: a damaged file is told in Portuguese, named.
TEST(DecodeMp3, DamagedFileIsToldInPortuguese) {
    test::TempFolder folder;
    const std::string path = write_tone(folder, 1);
    test::Bytes damaged = test::read_bytes(path);
    // The 5000 bytes go into the middle, so decoding starts fine and fails partway.
    damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2), 5000, 'x');
    test::write_bytes(path, damaged);
    try {
        decode_mp3_file(path);
        ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Não foi possível decodificar o MP3 " + path +
                                             ": o arquivo está corrompido (nenhum dado MPEG "
                                             "válido adiante)");
    }
}

TEST(Mp3DecoderLoadFailure, IsTheSameAnswerFromEveryThread) {
    std::vector<std::thread> threads;
    std::vector<int> failed(8, -1);
    for (std::size_t i = 0; i < failed.size(); ++i) {
        // Each slot starts at -1 and becomes 1 on a failure or 0 otherwise, so only eight zeros
        // pass.
        threads.emplace_back([&failed, i] { failed[i] = mp3_decoder_load_failure().has_value(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::count(failed.begin(), failed.end(), 0), 8);
}

}  // namespace
}  // namespace vozelim
