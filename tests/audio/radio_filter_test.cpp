#include "audio/radio_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "audio/tones.h"
#include "audio/wav_convert.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

// The gain of the filter at `hz`, in dB, measured on the second of two seconds of a tone,
// once the filter has settled.
double gain_db(int rate, double hz) {
    const std::vector<double> tone = test::tone_values(rate, 2 * rate, {{hz, 10000}});
    std::vector<float> samples(tone.begin(), tone.end());
    apply_radio_filter(samples, rate);
    const std::vector<double> out(samples.begin(), samples.end());
    return test::decibels(test::amplitude_at(out, rate, hz, rate, rate) / 10000);
}

struct Figure {
    int rate;
    double hz;
    double at_least_db;
    double at_most_db;
};

TEST(RadioFilter, PassesTheSpeechBandOfRadio) {
    // clang-format off
    const Figure figures[] = {
        // Below the band: the CTCSS tones.
        {8000,  150,  -200, -24}, {16000, 150,  -200, -24}, {22050, 150,  -200, -24},
        {8000,  67,   -200, -60}, {22050, 254,  -200, -3},
        // In the band.
        {8000,  400,  -1,   0.01}, {16000, 400,  -1,   0.01}, {22050, 400,  -1,   0.01},
        {8000,  1000, -0.1, 0.01}, {22050, 1000, -0.1, 0.01},
        {8000,  3000, -1,   0.01}, {16000, 3000, -1,   0.01}, {22050, 3000, -1,   0.01},
        // The upper corner, where the rate leaves room for it; at 8000 Hz the band ends there.
        {16000, 3000, -0.5, -0.15}, {22050, 3000, -0.6, -0.2},
        {16000, 3400, -3.2, -2.8},  {22050, 3400, -3.2, -2.8}, {8000,  3400, -0.1, 0.01},
        // Above it, where the rate leaves room.
        {16000, 6000, -200, -24}, {22050, 6000, -200, -24}, {22050, 9000, -200, -50},
        // A rate a little above twice the lower corner still has a band to pass.
        {800,   380,  -1,   0.01},
    };
    // clang-format on
    for (const Figure& f : figures) {
        SCOPED_TRACE(std::to_string(f.rate) + " Hz, " + std::to_string(f.hz) + " Hz tone");
        const double gain = gain_db(f.rate, f.hz);
        EXPECT_GE(gain, f.at_least_db);
        EXPECT_LE(gain, f.at_most_db);
    }
}

TEST(RadioFilter, RemovesTheDcOffset) {
    for (const int rate : {8000, 16000, 22050}) {
        SCOPED_TRACE(rate);
        std::vector<float> samples(2 * rate, 8000.0f);
        apply_radio_filter(samples, rate);
        const double mean =
            std::accumulate(samples.begin() + rate, samples.end(), 0.0) / static_cast<double>(rate);
        EXPECT_LT(std::abs(mean), 0.01);
    }
}

TEST(RadioFilter, RateWithNoRoomForTheBandGivesSilence) {
    std::vector<float> samples(100, 5000.0f);
    apply_radio_filter(samples, 600);
    EXPECT_EQ(samples, std::vector<float>(100, 0.0f));
}

// Through the conversion, with either method: the filter comes after resampling and before
// normalisation, which then measures what the filter left. The loud low tone and the DC
// offset go, and the 1 kHz tone that stays is raised to the peak. The source fades in, as
// speech does, so that no step at its start sets the peak.
TEST(RadioFilter, ConversionFiltersBeforeNormalising) {
    std::vector<double> source =
        test::tone_values(24000, 36000, {{100, 20000}, {1000, 4000}}, 6000);
    for (std::size_t i = 0; i < 2400; ++i) {
        source[i] *= 0.5 - 0.5 * std::cos(test::kPi * static_cast<double>(i) / 2400);
    }
    test::TempFolder folder;
    test::write_bytes(folder.file("in.wav"), test::tone_wav(24000, source));
    for (const ResampleMethod method : {ResampleMethod::Linear, ResampleMethod::HighQuality}) {
        SCOPED_TRACE(method == ResampleMethod::Linear ? "linear" : "high quality");
        ConversionOptions options;
        options.method = method;
        options.radio_filter = true;
        options.normalize = true;
        convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), 8000, options);
        const std::vector<double> out = test::samples_of(test::read_bytes(folder.file("out.wav")));
        ASSERT_EQ(out.size(), 12000u);
        double peak = 0;
        for (const double s : out) {
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_EQ(peak, 32111);
        const double kept = test::amplitude_at(out, 8000, 1000, 4000, 8000);
        EXPECT_GT(kept, 0.9 * 32111);
        // 20000 against 4000 went in.
        const double low = test::amplitude_at(out, 8000, 100, 4000, 8000);
        EXPECT_LT(test::decibels(low / kept / 5), -50);
        const double mean = std::accumulate(out.begin() + 4000, out.end(), 0.0) / 8000;
        EXPECT_LT(std::abs(mean), 1);
    }
}

}  // namespace
}  // namespace vozelim
