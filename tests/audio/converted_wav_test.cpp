#include "audio/converted_wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using test::operator+;

// More than one run of every pass, and an odd count.
constexpr std::size_t kCount = 150001;

float source_sample(std::size_t i) {
    return static_cast<float>(static_cast<int>(i % 2001) - 1000) + 0.25f;
}

// The file as the passes below make it, built sample by sample here.
test::Bytes expected_file() {
    test::Bytes data;
    for (int i = 0; i < 3; ++i) {
        test::append_sample(data, 0, 2);  // the added silence
    }
    for (std::size_t i = 10; i < kCount; ++i) {
        test::append_sample(data, static_cast<int>(source_sample(i) * 2), 2);
    }
    return test::mono16_header(8000, static_cast<std::uint32_t>(data.size())) + data;
}

// The same result whether the samples stay in memory or go to the staged file: a pass that
// reads the file back at the wrong place, or leaves the old tail, shows here.
TEST(ConvertedWav, MemoryAndTheStagedFileGiveTheSameFile) {
    for (const std::size_t limit : {std::size_t{1} << 30, std::size_t{0}, std::size_t{7},
                                    std::size_t{300000}, std::size_t{700000}}) {
        SCOPED_TRACE(limit);
        test::TempFolder folder;
        const std::string dest = folder.file("out.wav");
        {
            ConvertedWav wav(dest, 8000, limit);
            std::vector<float> floats(1000);
            for (std::size_t done = 0; done < kCount; done += floats.size()) {
                const std::size_t n = std::min(floats.size(), kCount - done);
                for (std::size_t i = 0; i < n; ++i) {
                    floats[i] = source_sample(done + i);
                }
                wav.append(floats.data(), n * sizeof(float));
            }
            wav.rewrite(sizeof(float), 2,
                        [](const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
                            for (std::size_t i = 0; i < count; ++i) {
                                float value = 0;
                                std::memcpy(&value, in + 4 * i, 4);
                                const auto sample = static_cast<std::int16_t>(value * 2);
                                std::memcpy(out + 2 * i, &sample, 2);
                            }
                        });
            std::vector<std::int16_t> samples = wav.read_pcm16();
            ASSERT_EQ(samples.size(), kCount);
            samples.erase(samples.begin(), samples.begin() + 10);
            samples.insert(samples.begin(), 3, 0);
            wav.replace_pcm16(samples);
            commit_file(wav.finish());
        }
        EXPECT_EQ(test::read_bytes(dest), expected_file());
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.wav"});
    }
}

// A conversion that fails part of the way leaves nothing behind, in memory or on disk.
TEST(ConvertedWav, DroppedUnfinishedLeavesNoFile) {
    for (const std::size_t limit : {std::size_t{1} << 30, std::size_t{0}}) {
        SCOPED_TRACE(limit);
        test::TempFolder folder;
        {
            ConvertedWav wav(folder.file("sub/out.wav"), 8000, limit);
            const std::int16_t samples[] = {1, 2, 3};
            wav.append_pcm16(samples, 3);
        }
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_directory()) {
                left.push_back(entry.path().filename().u8string());
            }
        }
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

}  // namespace
}  // namespace vozelim
