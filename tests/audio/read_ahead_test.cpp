#include "audio/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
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

// A failure while the caller has not yet taken the block filled before it: that block
// still comes first, whole, and then the failure.
TEST_P(ReadAheadTest, AFailureWaitsBehindTheBlockFilledBeforeIt) {
    std::atomic<bool> failed{false};
    ReadAhead blocks(
        kBlock,
        [&, calls = 0](float* out) mutable -> std::size_t {
            if (calls++ == 1) {
                failed = true;
                throw std::runtime_error("leitura falhou");
            }
            std::fill(out, out + kBlock, 7.0f);
            return kBlock;
        },
        GetParam());
    if (GetParam()) {
        // The thread fills the first block and fails on the second before anything is asked.
        for (int i = 0; i < 5000 && !failed; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(failed);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const ReadAhead::Block first = blocks.next();
    ASSERT_EQ(first.count, kBlock);
    EXPECT_TRUE(std::all_of(first.samples, first.samples + kBlock, [](float s) { return s == 7; }));
    EXPECT_THROW(blocks.next(), std::runtime_error);
}

// Once the source has said it is at its end, it is not asked again, though it would have
// more (a file that grows while it is read): the end stays the end.
TEST_P(ReadAheadTest, NothingIsReadPastTheEnd) {
    std::atomic<int> asked_after_end{0};
    {
        ReadAhead blocks(
            kBlock,
            [&, calls = 0](float* out) mutable -> std::size_t {
                ++calls;
                if (calls == 4) {
                    return 0;
                }
                if (calls > 4) {
                    ++asked_after_end;
                }
                out[0] = static_cast<float>(calls);
                return 1;
            },
            GetParam());
        EXPECT_EQ(drain(blocks), (std::vector<float>{1, 2, 3}));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(blocks.next().count, 0u);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(asked_after_end, 0);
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
