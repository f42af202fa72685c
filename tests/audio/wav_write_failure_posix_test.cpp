// A write that fails half-way (the disk fills up), made real by lowering the file size
// limit of this test process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "audio/wav_convert.h"
#include "audio/wav_io.h"
#include "support/file_size_limit_posix.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using test::FileSizeLimit;

// The 64 KiB limit sits below the 200000 sample bytes, so the write fails part-way through.
TEST(WriteFailure, KeepsTheExistingFileAndLeavesNoTemporaryFile) {
    test::TempFolder folder;
    const std::string dest = folder.file("dest.wav");
    const test::Bytes previous = test::pcm_wav(1, 2, 8000, test::Bytes(100, 7));
    test::write_bytes(dest, previous);
    const std::vector<std::uint8_t> samples(200000, 1);
    {
        // The limit is scoped so that it is lifted before the file is read back.
        FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(write_wav(dest, {1, 2, 8000}, samples.data(), samples.size()), WavError);
    }
    EXPECT_EQ(test::read_bytes(dest), previous);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"dest.wav"});
}

TEST(WriteFailure, ConversionKeepsTheExistingDestination) {
    test::TempFolder folder;
    test::Bytes data;
    // 100000 two-byte samples, 200000 bytes, written before the limit is set so that only the
    // output hits it.
    for (int i = 0; i < 100000; ++i) {
        test::append_sample(data, (i % 200) * 100, 2);
    }
    test::write_bytes(folder.file("in.wav"), test::pcm_wav(1, 2, 16000, data));
    test::write_bytes(folder.file("out.wav"), test::text("the user's earlier file"));
    try {
        FileSizeLimit limit(64 * 1024);
        convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), 16000, true);
        ADD_FAILURE() << "the conversion reported success";
    } catch (const WavError& e) {
        // The disk's refusal in the user's words, with the file named.
        EXPECT_EQ(std::string(e.what()),
                  "Não foi possível gravar " + folder.file("out.wav") + ": arquivo grande demais");
    }
    // The failed conversion left the destination's earlier contents in place.
    EXPECT_EQ(test::read_bytes(folder.file("out.wav")), test::text("the user's earlier file"));
    // Only in.wav and out.wav remain, so no temporary file was left.
    EXPECT_EQ(folder.names().size(), 2u);
}

}  // namespace
}  // namespace vozelim
