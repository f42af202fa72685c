#include "audio/wav_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "audio/wav_builder.h"

namespace vozelim {
namespace {

using test::Bytes;

enum class Signal { Sine, Spike, Silence };

struct Case {
    const char* name;
    int source_rate;
    int target_rate;
    int width;
    int channels;
    bool normalize;
    Signal signal;
    int spike;  // the value of the one loud frame of a Spike signal
    std::size_t frames_in;
    std::size_t frames_out;
    std::optional<int> peak_out;  // the largest absolute output sample, when fixed
    bool data_unchanged;          // the output samples are the source's bytes
};

// Sample values are multiples of 256, so that every width holds them exactly.
int source_value(const Case& c, std::size_t frame, int channel) {
    switch (c.signal) {
        case Signal::Sine: {
            const double hz = channel == 0 ? 300.0 : 170.0;
            const double t = static_cast<double>(frame) / c.source_rate;
            return static_cast<int>(std::lround(78 * std::sin(2 * M_PI * hz * t + channel))) * 256;
        }
        case Signal::Spike:
            return frame == c.frames_in / 3 ? c.spike : 0;
        case Signal::Silence:
            return 0;
    }
    return 0;
}

Bytes source_data(const Case& c) {
    Bytes data;
    for (std::size_t i = 0; i < c.frames_in; ++i) {
        for (int ch = 0; ch < c.channels; ++ch) {
            test::append_sample(data, source_value(c, i, ch), c.width);
        }
    }
    return data;
}

// The conversion written plainly over whole arrays, to compare the streamed one with.
std::vector<int> expected_samples(const Case& c) {
    std::vector<double> mono(c.frames_in);
    for (std::size_t i = 0; i < c.frames_in; ++i) {
        mono[i] = c.channels == 1 ? source_value(c, i, 0)
                                  : 0.5 * source_value(c, i, 0) + 0.5 * source_value(c, i, 1);
    }
    std::vector<int> out;
    for (std::uint64_t m = 0;; ++m) {
        const std::uint64_t position = m * c.source_rate;
        const std::uint64_t i = position / c.target_rate;
        const double fraction = static_cast<double>(position % c.target_rate) / c.target_rate;
        if (i >= c.frames_in || (fraction > 0 && i + 1 >= c.frames_in)) {
            break;
        }
        const double v = fraction > 0 ? mono[i] + (mono[i + 1] - mono[i]) * fraction : mono[i];
        out.push_back(static_cast<int>(std::floor(v + 0.5)));
    }
    if (c.normalize) {
        int peak = 0;
        for (int s : out) {
            peak = std::max(peak, std::abs(s));
        }
        for (int& s : out) {
            s = peak == 0 ? s : static_cast<int>(std::lround(s * (32111.0 / peak)));
        }
    }
    return out;
}

int sample_at(const Bytes& file, std::size_t index) {
    return static_cast<std::int16_t>(file[44 + 2 * index] | (file[45 + 2 * index] << 8));
}

// clang-format off
const Case kCases[] = {
    // name                       src    target w  ch norm   signal           spike   in      out     peak   same
    {"Identity16Mono",            22050, 22050, 2, 1, false, Signal::Sine,    0,      22050,  22050,  {},    true},
    {"Identity16MonoNormalised",  22050, 22050, 2, 1, true,  Signal::Sine,    0,      22050,  22050,  32111, false},
    {"Mono16ToEchoLink",          22050, 8000,  2, 1, false, Signal::Sine,    0,      22050,  8000,   {},    false},
    {"Stereo16ToEchoLink",        44100, 8000,  2, 2, true,  Signal::Sine,    0,      44100,  8000,   32111, false},
    {"Mono8ToEchoLink",           11025, 8000,  1, 1, true,  Signal::Sine,    0,      2205,   1600,   32111, false},
    {"Stereo8Upsampled",          8000,  22050, 1, 2, false, Signal::Sine,    0,      1000,   2754,   {},    false},
    {"Stereo24ToSvxLink",         48000, 16000, 3, 2, true,  Signal::Sine,    0,      4801,   1601,   32111, false},
    {"Mono24SameRate",            16000, 16000, 3, 1, false, Signal::Sine,    0,      3000,   3000,   {},    false},
    {"Stereo32ToNormal",          44100, 22050, 4, 2, false, Signal::Sine,    0,      44100,  22050,  {},    false},
    {"Mono32ToEchoLink",          16000, 8000,  4, 1, true,  Signal::Sine,    0,      300001, 150001, 32111, false},
    {"LongStereoToEchoLink",      44100, 8000,  2, 2, true,  Signal::Sine,    0,      300000, 54422,  32111, false},
    {"LongMonoUpsampled",         8000,  16000, 2, 1, false, Signal::Sine,    0,      300000, 599999, {},    false},
    {"QuietPeakRaised",           16000, 16000, 2, 1, true,  Signal::Spike,   1000,   900,    900,    32111, false},
    {"FullPeakLowered",           16000, 16000, 2, 1, true,  Signal::Spike,   32767,  900,    900,    32111, false},
    {"NegativeFullScaleLowered",  16000, 16000, 2, 2, true,  Signal::Spike,   -32768, 900,    900,    32111, false},
    {"SilenceNotScaled",          22050, 8000,  2, 2, true,  Signal::Silence, 0,      22050,  8000,   0,     false},
    {"OneFrame",                  44100, 8000,  2, 2, true,  Signal::Spike,   -512,   1,      1,      32111, false},
    {"TwoFrames",                 44100, 8000,  1, 1, false, Signal::Silence, 0,      2,      1,      0,     false},
    {"NoFrames",                  44100, 8000,  2, 2, true,  Signal::Silence, 0,      0,      0,      {},    false},
};
// clang-format on

class ConversionTable : public testing::TestWithParam<Case> {};

TEST_P(ConversionTable, WritesSixteenBitMonoAtTheTargetRate) {
    const Case& c = GetParam();
    test::TempFolder folder;
    const Bytes data = source_data(c);
    test::write_bytes(folder.file("in.wav"),
                      test::pcm_wav(c.channels, c.width, c.source_rate, data));

    convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), c.target_rate,
                           c.normalize);

    const Bytes out = test::read_bytes(folder.file("out.wav"));
    ASSERT_EQ(out.size(), 44 + 2 * c.frames_out);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 44),
              test::mono16_header(c.target_rate, static_cast<std::uint32_t>(2 * c.frames_out)));

    const std::vector<int> expected = expected_samples(c);
    ASSERT_EQ(expected.size(), c.frames_out);
    int peak = 0;
    for (std::size_t i = 0; i < c.frames_out; ++i) {
        ASSERT_NEAR(sample_at(out, i), expected[i], 1) << "sample " << i;
        peak = std::max(peak, std::abs(sample_at(out, i)));
    }
    if (c.peak_out) {
        EXPECT_EQ(peak, *c.peak_out);
    }
    if (c.signal == Signal::Spike && c.normalize) {
        // The loud frame itself ends exactly on the target, with its own sign.
        const std::size_t loud = c.frames_in / 3 * c.target_rate / c.source_rate;
        EXPECT_EQ(sample_at(out, loud), c.spike < 0 ? -32111 : 32111);
    }
    if (c.data_unchanged) {
        EXPECT_EQ(Bytes(out.begin() + 44, out.end()), data);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vozelim
