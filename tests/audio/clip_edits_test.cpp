#include "audio/clip_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "audio/converted_wav.h"
#include "audio/temp_folder.h"
#include "audio/wav_convert.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using Samples = std::vector<std::int16_t>;

// `before` quiet samples (just at the threshold, alternating sign), `loud` samples of 1000,
// then `after` quiet ones.
Samples clip(std::size_t before, std::size_t loud, std::size_t after) {
    Samples s;
    for (std::size_t i = 0; i < before; ++i)
        s.push_back(static_cast<std::int16_t>(i % 2 ? kSilenceThreshold : -kSilenceThreshold));
    s.insert(s.end(), loud, 1000);
    for (std::size_t i = 0; i < after; ++i)
        s.push_back(static_cast<std::int16_t>(i % 2 ? -kSilenceThreshold : kSilenceThreshold));
    return s;
}

std::vector<std::int16_t> data_of(const test::Bytes& file) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 44; i + 1 < file.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(file[i] | (file[i + 1] << 8)));
    return out;
}

// The samples of the file that `samples` become with `edits`, kept in memory up to
// `memory_limit` bytes: 0 edits them in the staged file, in runs far shorter than the clip.
Samples edited(const Samples& samples, int rate, const ClipEdits& edits, std::size_t memory_limit) {
    test::TempFolder folder;
    ConvertedWav clip(folder.file("out.wav"), rate, memory_limit);
    clip.append_pcm16(samples.data(), samples.size());
    apply_clip_edits(clip, rate, edits);
    commit_file(clip.finish());
    const test::Bytes file = test::read_bytes(folder.file("out.wav"));
    EXPECT_EQ(test::Bytes(file.begin(), file.begin() + 44),
              test::mono16_header(rate, static_cast<std::uint32_t>(file.size() - 44)));
    return data_of(file);
}

constexpr std::size_t kInMemory = std::size_t{1} << 30;

struct EditCase {
    const char* name;
    std::size_t before, loud, after;  // the clip, at 1000 Hz: one sample per millisecond
    ClipEdits edits;
    std::size_t zeros_first;  // added silence in front
    std::size_t quiet_first;  // quiet samples kept in front
    std::size_t loud_out;
    std::size_t quiet_last;
    std::size_t zeros_last;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class ClipEditsTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(ClipEditsTable, KeepsTheExpectedRuns) {
    const EditCase& c = GetParam();
    Samples expected(c.zeros_first, 0);
    const Samples source = clip(c.before, c.loud, c.after);
    const auto loud_at = source.begin() + static_cast<std::ptrdiff_t>(c.before);
    expected.insert(expected.end(), loud_at - static_cast<std::ptrdiff_t>(c.quiet_first),
                    loud_at + static_cast<std::ptrdiff_t>(c.loud_out + c.quiet_last));
    expected.insert(expected.end(), c.zeros_last, 0);
    for (const std::size_t limit : {kInMemory, std::size_t{0}}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(edited(source, 1000, c.edits, limit), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipEditsTable,
    ::testing::Values(
        EditCase{"nothing_asked", 50, 10, 50, {}, 0, 50, 10, 50, 0},
        EditCase{"trim_keeps_margin", 50, 10, 50, {true, 0, 0}, 0, 20, 10, 20, 0},
        EditCase{"trim_short_quiet_runs_stay", 5, 10, 7, {true, 0, 0}, 0, 5, 10, 7, 0},
        EditCase{"trim_nothing_quiet", 0, 10, 0, {true, 0, 0}, 0, 0, 10, 0, 0},
        EditCase{"pad_both_ends", 3, 10, 3, {false, 250, 40}, 250, 3, 10, 3, 40},
        EditCase{"trim_then_pad", 90, 10, 90, {true, 100, 5}, 100, 20, 10, 20, 5},
        EditCase{"all_quiet_trims_to_nothing", 30, 0, 30, {true, 0, 0}, 0, 0, 0, 0, 0},
        EditCase{"all_quiet_then_pad", 30, 0, 30, {true, 7, 8}, 7, 0, 0, 0, 8},
        // Longer than the runs the samples are searched and moved in, so that the silence
        // found, and the samples moved towards either end, span several of them.
        EditCase{
            "long_trim_then_pad", 150000, 200000, 170000, {true, 50, 60}, 50, 20, 200000, 20, 60},
        EditCase{"long_pad_more_than_trimmed",
                 90,
                 200000,
                 90,
                 {true, 60000, 60000},
                 60000,
                 20,
                 200000,
                 20,
                 60000},
        EditCase{"long_pad_alone", 0, 300000, 0, {false, 60000, 1}, 60000, 0, 300000, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipEdits, MillisecondsFollowTheRate) {
    const Samples samples(10, 0);
    EXPECT_EQ(edited(samples, 8000, ClipEdits{false, 250, 500}, kInMemory).size(),
              10u + 2000u + 4000u);
    // Out-of-range requests are held to the limits rather than trusted.
    EXPECT_EQ(edited({}, 8000, ClipEdits{false, -5, kMaxAddedSilenceMs + 1}, kInMemory).size(),
              static_cast<std::size_t>(kMaxAddedSilenceMs) * 8);
}

// A 16 kHz source: 100 ms of digital silence, 50 ms of a square wave at ±3000, 100 ms of
// silence.
test::Bytes speech_like_source() {
    test::Bytes data;
    for (int i = 0; i < 4000; ++i) {
        const int value = i < 1600 || i >= 2400 ? 0 : ((i / 8) % 2 ? 3000 : -3000);
        test::append_sample(data, value, 2);
    }
    return test::pcm_wav(1, 2, 16000, data);
}

TEST(ClipEditsConversion, AppliedAfterConversionAndNormalisation) {
    test::TempFolder folder;
    const std::string source = folder.file("in.wav");
    test::write_bytes(source, speech_like_source());

    convert_wav_pcm16_mono(source, folder.file("plain.wav"), 8000, true);
    convert_wav_pcm16_mono(source, folder.file("none.wav"), 8000, true, ClipEdits{});
    convert_wav_pcm16_mono(source, folder.file("edited.wav"), 8000, true,
                           ClipEdits{true, 300, 100});
    const test::Bytes plain = test::read_bytes(folder.file("plain.wav"));
    EXPECT_EQ(test::read_bytes(folder.file("none.wav")), plain);

    const test::Bytes edited = test::read_bytes(folder.file("edited.wav"));
    const auto samples = data_of(edited);
    // 300 ms and 100 ms of silence at 8 kHz around 50 ms of sound and its two 20 ms margins
    // (give or take the samples the resampler puts on the edges).
    EXPECT_NEAR(static_cast<double>(samples.size()), 2400 + 400 + 160 + 160 + 800, 4);
    EXPECT_EQ(test::Bytes(edited.begin(), edited.begin() + 44),
              test::mono16_header(8000, static_cast<std::uint32_t>(samples.size() * 2)));
    int peak = 0;
    for (const auto s : samples)
        peak = std::max(peak, std::abs(int{s}));
    EXPECT_EQ(peak, 32111);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 2400,
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(
        std::all_of(samples.end() - 800, samples.end(), [](std::int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace vozelim
