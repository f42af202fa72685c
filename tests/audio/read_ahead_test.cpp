#include "audio/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace vozelim {
namespace {

constexpr std::size_t kBlock = 64;

// A source of `total` numbered samples, handed out in blocks of 1 to kBlock of them so that
// the counts vary; then it fails when `fail` is set, or ends.
struct NumberedSource {
    std::size_t total;
    bool fail = false;
    std::size_t next = 0;
    std::size_t blocks = 0;

    std::size_t operator()(float* out) {
        if (next == total && fail) {
            throw std::runtime_error("leitura falhou");
        }
        const std::size_t count = std::min(total - next, blocks++ % kBlock + 1);
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<float>(next++);
        }
        return count;
    }
};

// Every sample the blocks carry, in the order they come, until the end.
std::vector<float> drain(ReadAhead& blocks) {
    std::vector<float> samples;
    for (ReadAhead::Block block = blocks.next(); block.count > 0; block = blocks.next()) {
        samples.insert(samples.end(), block.samples, block.samples + block.count);
    }
    return samples;
}

// On a thread of its own, and on the caller's.
class ReadAheadTest : public testing::TestWithParam<bool> {};

TEST_P(ReadAheadTest, HandsOutEveryBlockInOrderAndTheEndStays) {
    for (const std::size_t total : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
        SCOPED_TRACE(total);
        ReadAhead blocks(kBlock, NumberedSource{total}, GetParam());
        const std::vector<float> samples = drain(blocks);
        ASSERT_EQ(samples.size(), total);
        for (std::size_t i = 0; i < total; ++i) {
            ASSERT_EQ(samples[i], static_cast<float>(i));
        }
        EXPECT_EQ(blocks.next().count, 0u);
    }
}

TEST_P(ReadAheadTest, AFailureComesAfterTheBlocksReadBeforeIt) {
    NumberedSource source{300};
    source.fail = true;
    ReadAhead blocks(kBlock, source, GetParam());
    std::size_t seen = 0;
    try {
        for (ReadAhead::Block block = blocks.next(); block.count > 0; block = blocks.next()) {
            seen += block.count;
        }
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "leitura falhou");
    }
    EXPECT_EQ(seen, 300u);
}

// A caller that stops early (its own work failed) must not wait for a source that never
// ends, nor leave the thread running on it.
TEST_P(ReadAheadTest, StopsWhenDroppedBeforeTheEnd) {
    std::atomic<std::size_t> fills{0};
    {
        ReadAhead blocks(
            kBlock,
            [&](float* out) {
                ++fills;
                out[0] = 1;
                return std::size_t{1};
            },
            GetParam());
        EXPECT_EQ(blocks.next().count, 1u);
        EXPECT_EQ(blocks.next().count, 1u);
    }
    const std::size_t after_drop = fills;
    EXPECT_LE(after_drop, 4u);  // two handed out, at most two more read ahead
}

INSTANTIATE_TEST_SUITE_P(Threads, ReadAheadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ahead" : "in_turn";
                         });

}  // namespace
}  // namespace vozelim
