// The conversion's high-quality method and the choices beside it: the level normalisation
// aims at, and the order of the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "audio/tones.h"
#include "audio/wav_convert.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using test::Bytes;

ConversionOptions high_quality(bool normalize = false) {
    ConversionOptions options;
    options.method = ResampleMethod::HighQuality;
    options.normalize = normalize;
    return options;
}

// Converts `source` and returns the output file, whose header must be the plain 44 bytes.
Bytes convert(const Bytes& source, int target_rate, const ConversionOptions& options) {
    test::TempFolder folder;
    test::write_bytes(folder.file("in.wav"), source);
    convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), target_rate, options);
    const Bytes out = test::read_bytes(folder.file("out.wav"));
    EXPECT_GE(out.size(), 44u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + std::min<std::size_t>(44, out.size())),
              test::mono16_header(target_rate, static_cast<std::uint32_t>(out.size() - 44)));
    return out;
}

double peak_of(const std::vector<double>& samples) {
    double peak = 0;
    for (const double s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

struct AliasCase {
    int source_rate;
    int target_rate;
    double hz;  // above the target's Nyquist frequency, not folding onto 1 kHz
};

void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << c.source_rate << " to " << c.target_rate << ", " << c.hz << " Hz";
}

class AliasRejection : public testing::TestWithParam<AliasCase> {};

// A 1 kHz tone with one above the new Nyquist frequency, both at half of full scale,
// measured over a whole second in the middle of the output.
TEST_P(AliasRejection, ToneAboveTheNewNyquistFrequencyIsGoneAndOneKilohertzKept) {
    const AliasCase& c = GetParam();
    constexpr double kLevel = 15000;
    const auto frames = static_cast<std::size_t>(c.source_rate * 1.2);
    const Bytes source = test::tone_wav(
        c.source_rate, test::tone_values(c.source_rate, frames, {{1000, kLevel}, {c.hz, kLevel}}));
    const std::vector<double> out =
        test::samples_of(convert(source, c.target_rate, high_quality()));
    const auto start = static_cast<std::size_t>(c.target_rate / 10);
    const auto second = static_cast<std::size_t>(c.target_rate);
    ASSERT_GE(out.size(), start + second);

    const double alias = test::folded(c.hz, c.target_rate);
    EXPECT_LE(test::decibels(test::amplitude_at(out, c.target_rate, alias, start, second) / kLevel),
              -80);
    EXPECT_NEAR(
        test::decibels(test::amplitude_at(out, c.target_rate, 1000, start, second) / kLevel), 0,
        0.1);
}

// clang-format off
const AliasCase kAliasCases[] = {
    {24000, 8000, 4100}, {24000, 8000, 5000}, {24000, 8000, 7500}, {24000, 8000, 11900},
    {22050, 8000, 4100}, {22050, 8000, 5000}, {22050, 8000, 8500}, {22050, 8000, 11000},
    {24000, 16000, 8100}, {24000, 16000, 9000}, {24000, 16000, 11900},
    {22050, 16000, 8100}, {22050, 16000, 10000}, {22050, 16000, 11000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pairs, AliasRejection, testing::ValuesIn(kAliasCases));

// What the measurement above would see without the filter: linear interpolation folds a
// 5 kHz tone at 24000 Hz into 3 kHz at 8000 Hz at its full level.
TEST(LinearMethod, FoldsToneAboveTheNewNyquistFrequencyBack) {
    const Bytes source = test::tone_wav(24000, test::tone_values(24000, 28800, {{5000, 15000}}));
    const std::vector<double> out = test::samples_of(convert(source, 8000, ConversionOptions{}));
    EXPECT_NEAR(test::decibels(test::amplitude_at(out, 8000, 3000, 800, 8000) / 15000), 0, 0.1);
}

// libsoxr's high quality, not a looser one: flat to 90 % of the new Nyquist frequency, and
// a tone just above it rejected by the 20-bit precision's 120 dB, not a 16-bit 100. Measured
// with a quiet tone beside it, so that rounding to 16 bits spreads as noise over the band
// instead of hiding what is left of the tone.
TEST(HighQuality, FlatPassBandAndDeepRejectionJustAboveTheNewNyquistFrequency) {
    struct Case {
        int source_rate;
        int target_rate;
        double of_nyquist;
        double at_least_db;
        double at_most_db;
    };
    // clang-format off
    const Case cases[] = {
        {24000, 8000,  0.9,  -0.03, 0.03}, {22050, 8000,  0.9,  -0.03, 0.03},
        {24000, 16000, 0.9,  -0.03, 0.03}, {22050, 16000, 0.9,  -0.03, 0.03},
        {24000, 16000, 1.03, -200,  -119}, {22050, 16000, 1.03, -200,  -119},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source_rate) + " to " + std::to_string(c.target_rate) + ", " +
                     std::to_string(c.of_nyquist) + " of the Nyquist frequency");
        constexpr double kLevel = 24000;
        const double hz = c.of_nyquist * c.target_rate / 2;
        const auto frames = static_cast<std::size_t>(c.source_rate * 4.5);
        const Bytes source = test::tone_wav(
            c.source_rate,
            test::tone_values(c.source_rate, frames, {{1234.5678, 8000}, {hz, kLevel}}));
        const std::vector<double> out =
            test::samples_of(convert(source, c.target_rate, high_quality()));
        const auto start = static_cast<std::size_t>(c.target_rate / 4);
        const auto seconds = static_cast<std::size_t>(4 * c.target_rate);
        ASSERT_GE(out.size(), start + seconds);
        const double gain =
            test::decibels(test::amplitude_at(out, c.target_rate, test::folded(hz, c.target_rate),
                                              start, seconds) /
                           kLevel);
        EXPECT_GE(gain, c.at_least_db);
        EXPECT_LE(gain, c.at_most_db);
    }
}

struct LengthCase {
    int source_rate;
    int target_rate;
    int width;
    int channels;
    std::size_t frames_in;
    std::size_t frames_out;  // round(frames_in × target / source)
};

TEST(HighQuality, KeepsTheDurationWithTheFormatsItReads) {
    // clang-format off
    const LengthCase cases[] = {
        {24000, 8000,  2, 1, 24001,  8000},
        {22050, 8000,  2, 2, 22051,  8000},
        {22050, 16000, 1, 1, 1001,   726},
        {24000, 16000, 3, 2, 30000,  20000},
        {44100, 8000,  4, 2, 300000, 54422},
        {8000,  22050, 2, 1, 7999,   22047},
        {11025, 16000, 2, 1, 3,      4},
        {44100, 8000,  2, 2, 3,      1},
        {44100, 8000,  2, 2, 2,      0},
        {44100, 8000,  2, 1, 0,      0},
    };
    // clang-format on
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.source_rate) + " to " + std::to_string(c.target_rate) + ", " +
                     std::to_string(c.frames_in) + " frames");
        Bytes data;
        for (std::size_t i = 0; i < c.frames_in * c.channels; ++i) {
            test::append_sample(data, static_cast<int>(i % 50) * 256 - 6400, c.width);
        }
        const Bytes out = convert(test::pcm_wav(c.channels, c.width, c.source_rate, data),
                                  c.target_rate, high_quality(true));
        EXPECT_EQ(out.size(), 44 + 2 * c.frames_out);
    }
}

// The filter's delay is taken out: a click comes out where it went in.
TEST(HighQuality, ClickStaysInPlace) {
    const int pairs[][2] = {
        {24000, 8000}, {22050, 8000}, {22050, 16000}, {44100, 8000}, {8000, 22050}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " to " + std::to_string(pair[1]));
        std::vector<double> values(static_cast<std::size_t>(pair[0]), 0);
        const std::size_t click = values.size() * 3 / 7;
        values[click] = 30000;
        const std::vector<double> out =
            test::samples_of(convert(test::tone_wav(pair[0], values), pair[1], high_quality()));
        const auto loudest = std::max_element(out.begin(), out.end()) - out.begin();
        EXPECT_NEAR(static_cast<double>(loudest), std::round(click * double(pair[1]) / pair[0]), 1);
    }
}

TEST(HighQuality, EqualRatesAreNotResampled) {
    Bytes mono;
    Bytes stereo;
    for (int i = 0; i < 5000; ++i) {
        test::append_sample(mono, (i * 7919) % 65536 - 32768, 2);
        test::append_sample(stereo, (i * 7919) % 65536 - 32768, 2);
        test::append_sample(stereo, (i * 104729) % 65536 - 32768, 2);
    }
    const Bytes out = convert(test::pcm_wav(1, 2, 16000, mono), 16000, high_quality());
    EXPECT_EQ(Bytes(out.begin() + 44, out.end()), mono);
    // The stereo mix rounds as the linear method's does.
    EXPECT_EQ(convert(test::pcm_wav(2, 2, 16000, stereo), 16000, high_quality()),
              convert(test::pcm_wav(2, 2, 16000, stereo), 16000, ConversionOptions{}));
}

TEST(HighQuality, NormalisesThePeakOfTheResampledSignal) {
    // Quiet and loud, 8-bit stereo and 16-bit mono, down and up.
    struct Source {
        Bytes wav;
        int target_rate;
    };
    Bytes eight_bit;
    for (int i = 0; i < 44100; ++i) {
        test::append_sample(eight_bit, i % 100 < 50 ? 4096 : -4096, 1);
        test::append_sample(eight_bit, 0, 1);
    }
    const Source sources[] = {
        {test::tone_wav(24000, test::tone_values(24000, 24000, {{440, 1000}})), 8000},
        {test::tone_wav(22050, test::tone_values(22050, 22050, {{440, 32767}})), 16000},
        {test::pcm_wav(2, 1, 44100, eight_bit), 8000},
        {test::tone_wav(8000, test::tone_values(8000, 8000, {{300, 2000}})), 22050},
    };
    for (const Source& s : sources) {
        const std::vector<double> out =
            test::samples_of(convert(s.wav, s.target_rate, high_quality(true)));
        EXPECT_EQ(peak_of(out), 32111);
    }
}

// The peak is found over the whole signal, not one block of it: sources of several
// blocks (and more than the read-ahead's threshold) whose loudest sample comes late. A peak
// missed would leave the late sample clipped at full scale instead of at 32111.
TEST(HighQuality, NormalisesToAPeakFoundPastTheFirstBlock) {
    struct Case {
        int source_rate;
        int target_rate;
        int channels;
        double seconds;
    };
    const Case cases[] = {
        {16000, 16000, 1, 30}, {16000, 16000, 2, 30}, {8000, 8000, 1, 60}, {24000, 8000, 1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source_rate) + " to " + std::to_string(c.target_rate) + ", " +
                     std::to_string(c.channels) + " channels");
        const auto frames = static_cast<std::size_t>(c.source_rate * c.seconds);
        const std::size_t loud_from = frames * 6 / 10;  // in neither the first block nor the last
        Bytes data;
        for (std::size_t i = 0; i < frames; ++i) {
            // A quiet tone, eight times as loud for a while near the end.
            const double level = i >= loud_from && i < loud_from + 400 ? 16000 : 2000;
            const int value = static_cast<int>(
                std::lround(level * std::sin(2 * test::kPi * 440 * double(i) / c.source_rate)));
            for (int channel = 0; channel < c.channels; ++channel) {
                test::append_sample(data, value, 2);
            }
        }
        const std::vector<double> out = test::samples_of(convert(
            test::pcm_wav(c.channels, 2, c.source_rate, data), c.target_rate, high_quality(true)));
        const auto loudest =
            std::max_element(out.begin(), out.end(),
                             [](double a, double b) { return std::abs(a) < std::abs(b); }) -
            out.begin();
        EXPECT_EQ(peak_of(out), 32111);
        EXPECT_GE(static_cast<double>(loudest),
                  std::floor(double(loud_from) * c.target_rate / c.source_rate) - 1);
        // The quiet part keeps its share: about an eighth of the peak (the burst's edges
        // ring a little above it once band-limited).
        EXPECT_NEAR(peak_of(std::vector<double>(out.begin(), out.begin() + out.size() / 2)),
                    32111 / 8.0, 400);
    }
}

// A full-scale square wave rings above full scale once band-limited: unnormalised it
// saturates instead of wrapping round; normalised, the ringing is measured too, so the
// result is the half-scale wave's, normalised, and nothing is clipped.
TEST(HighQuality, RingingAboveFullScaleSaturatesOrIsScaledDown) {
    const auto square = [](double amplitude) {
        std::vector<double> values(24000);
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = i % 24 < 12 ? amplitude : -amplitude;
        }
        return test::tone_wav(24000, values);
    };
    const std::vector<double> plain =
        test::samples_of(convert(square(32767), 8000, high_quality()));
    EXPECT_EQ(*std::max_element(plain.begin(), plain.end()), 32767);
    EXPECT_EQ(*std::min_element(plain.begin(), plain.end()), -32768);
    // No sign flips inside a half period, as wrapping round would make; the samples at the
    // edges themselves are left out.
    for (std::size_t i = 400; i < 7600; ++i) {
        const std::size_t phase = (i * 3) % 24;
        if (phase != 0 && phase != 12) {
            ASSERT_EQ(plain[i] > 0, phase < 12) << "sample " << i;
        }
    }
    const std::vector<double> loud =
        test::samples_of(convert(square(32767), 8000, high_quality(true)));
    const std::vector<double> half =
        test::samples_of(convert(square(16384), 8000, high_quality(true)));
    ASSERT_EQ(loud.size(), half.size());
    EXPECT_EQ(peak_of(loud), 32111);
    for (std::size_t i = 0; i < loud.size(); ++i) {
        ASSERT_NEAR(loud[i], half[i], 2) << "sample " << i;
    }
}

TEST(Level, PeakForLevel) {
    const std::pair<double, int> levels[] = {
        {-0.1, 32392}, {-0.18, 32095}, {-1, 29204}, {-6, 16422}, {-20, 3277}, {-30, 1036},
    };
    for (const auto& [dbfs, peak] : levels) {
        EXPECT_EQ(peak_for_level(dbfs), peak) << dbfs;
    }
}

TEST(Level, NormalisationAimsAtTheGivenPeakWithEitherMethod) {
    const Bytes source = test::tone_wav(22050, test::tone_values(22050, 22050, {{440, 9000}}));
    for (const ResampleMethod method : {ResampleMethod::Linear, ResampleMethod::HighQuality}) {
        for (const double dbfs : {-0.1, -6.0, -30.0}) {
            SCOPED_TRACE(dbfs);
            ConversionOptions options;
            options.method = method;
            options.normalize = true;
            options.normalized_peak = peak_for_level(dbfs);
            EXPECT_EQ(peak_of(test::samples_of(convert(source, 8000, options))),
                      options.normalized_peak);
        }
    }
}

// The bounds themselves are peaks a file may have: the quietest, 1, and full scale.
TEST(Level, PeaksAtBothBoundsAreReached) {
    const Bytes source = test::tone_wav(22050, test::tone_values(22050, 22050, {{440, 9000}}));
    for (const ResampleMethod method : {ResampleMethod::Linear, ResampleMethod::HighQuality}) {
        for (const int peak : {1, 32767}) {
            SCOPED_TRACE(peak);
            ConversionOptions options;
            options.method = method;
            options.normalize = true;
            options.normalized_peak = peak;
            EXPECT_EQ(peak_of(test::samples_of(convert(source, 16000, options))), peak);
        }
    }
}

TEST(Level, PeakOutsideSixteenBitsIsRefused) {
    test::TempFolder folder;
    test::write_bytes(folder.file("in.wav"), test::pcm_wav(1, 2, 8000, Bytes(200, 1)));
    for (const int peak : {0, -5, 32768}) {
        ConversionOptions options;
        options.normalize = true;
        options.normalized_peak = peak;
        try {
            convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), 8000, options);
            ADD_FAILURE() << "converted with a peak of " << peak;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Pico de normalização inválido: " + std::to_string(peak));
        }
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"in.wav"});
}

// Samples handed over in memory become the very file that the same samples in a WAV file
// become, with every method and step; a source too long for one block takes the read-ahead.
TEST(SamplesInMemory, ConvertAsTheirFileDoes) {
    struct Case {
        const char* name;
        int rate;
        int target_rate;
        double seconds;
        ResampleMethod method;
        bool radio_filter;
        bool trim;
    };
    const Case cases[] = {
        {"linear", 22050, 16000, 1, ResampleMethod::Linear, false, true},
        {"linear, filtered", 22050, 8000, 1, ResampleMethod::Linear, true, false},
        {"high quality", 22050, 16000, 1, ResampleMethod::HighQuality, false, true},
        {"high quality, filtered", 24000, 16000, 1, ResampleMethod::HighQuality, true, false},
        {"equal rates", 16000, 16000, 1, ResampleMethod::HighQuality, false, true},
        {"read ahead", 22050, 16000, 30, ResampleMethod::HighQuality, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = static_cast<std::size_t>(c.rate * c.seconds);
        std::vector<double> values = test::tone_values(c.rate, frames, {{440, 9000}, {5000, 3000}});
        std::fill(values.begin(), values.begin() + c.rate / 10, 0.0);  // silence to trim
        std::vector<std::int16_t> samples;
        for (const double v : values)
            samples.push_back(static_cast<std::int16_t>(std::lround(v)));
        ConversionOptions options = high_quality(true);
        options.method = c.method;
        options.radio_filter = c.radio_filter;
        options.edits.trim = c.trim;

        test::TempFolder folder;
        commit_file(stage_converted_samples(samples, c.rate, folder.file("memory.wav"),
                                            c.target_rate, options));
        EXPECT_EQ(test::read_bytes(folder.file("memory.wav")),
                  convert(test::tone_wav(c.rate, values), c.target_rate, options));
    }
}

TEST(SamplesInMemory, AreRefusedAsTheirFileWouldBe) {
    test::TempFolder folder;
    try {
        commit_file(stage_converted_samples(std::vector<std::int16_t>(100), 1000,
                                            folder.file("out.wav"), 8000, high_quality()));
        ADD_FAILURE() << "converted from 1000 Hz";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Não suportado: WAV com taxa de amostragem de 1000 Hz (aceita de 4000 a "
                  "384000 Hz)");
    }
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace vozelim
