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

// Which samples a reframe keeps, and the silence it puts around them.
struct Frame {
    std::uint64_t begin, end, zeros_before, zeros_after;
};

// The file as the passes below make it, built sample by sample here.
test::Bytes expected_file(const Frame& frame) {
    test::Bytes data;
    for (std::uint64_t i = 0; i < frame.zeros_before; ++i) {
        test::append_sample(data, 0, 2);
    }
    for (std::uint64_t i = frame.begin; i < frame.end; ++i) {
        test::append_sample(data, static_cast<int>(source_sample(i) * 2), 2);
    }
    for (std::uint64_t i = 0; i < frame.zeros_after; ++i) {
        test::append_sample(data, 0, 2);
    }
    return test::mono16_header(8000, static_cast<std::uint32_t>(data.size())) + data;
}

// The same result whether the samples stay in memory or go to the staged file: a pass that
// reads the file back at the wrong place, or leaves the old tail, shows here. The samples
// move towards the start and (further than a run) towards the end.
TEST(ConvertedWav, MemoryAndTheStagedFileGiveTheSameFile) {
    for (const Frame& frame : {Frame{10, kCount, 3, 0}, Frame{2, kCount - 5, 70001, 4}}) {
        for (const std::size_t limit : {std::size_t{1} << 30, std::size_t{0}, std::size_t{7},
                                        std::size_t{300000}, std::size_t{700000}}) {
            SCOPED_TRACE(std::to_string(frame.zeros_before) + " " + std::to_string(limit));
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
                ASSERT_EQ(wav.sample_count(), kCount);
                wav.reframe(frame.begin, frame.end, frame.zeros_before, frame.zeros_after);
                commit_file(wav.finish());
            }
            EXPECT_EQ(test::read_bytes(dest), expected_file(frame));
            EXPECT_EQ(folder.names(), std::vector<std::string>{"out.wav"});
        }
    }
}

// The runs come in order, or from the last back to the first, each with the index of its
// first sample, until the reader has seen enough.
TEST(ConvertedWav, SampleRunsEitherWay) {
    for (const std::size_t limit : {std::size_t{1} << 30, std::size_t{0}}) {
        SCOPED_TRACE(limit);
        test::TempFolder folder;
        ConvertedWav wav(folder.file("out.wav"), 8000, limit);
        std::vector<std::int16_t> samples(kCount);
        for (std::size_t i = 0; i < kCount; ++i) {
            samples[i] = static_cast<std::int16_t>(i % 30011);
        }
        wav.append_pcm16(samples.data(), samples.size());
        for (const bool backwards : {false, true}) {
            std::vector<std::int16_t> seen;
            std::uint64_t next = backwards ? kCount : 0;
            wav.read_pcm16_runs(
                backwards, [&](const std::int16_t* run, std::size_t count, std::uint64_t first) {
                    EXPECT_EQ(backwards ? first + count : first, next);
                    next = backwards ? first : first + count;
                    seen.insert(backwards ? seen.begin() : seen.end(), run, run + count);
                    return true;
                });
            EXPECT_EQ(next, backwards ? 0u : kCount);
            EXPECT_EQ(seen, samples);
        }
        int runs = 0;
        wav.read_pcm16_runs(true, [&](const std::int16_t*, std::size_t, std::uint64_t) {
            ++runs;
            return false;
        });
        EXPECT_EQ(runs, 1);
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
