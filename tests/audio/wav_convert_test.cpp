/*
 * Checks convert_wav_pcm16_mono end to end through real files. A table of cases builds source WAVs
 * of several widths, channel counts, rates and signals, converts each, and compares the 44-byte
 * header and every sample with a plain whole-array reference: a mono mix, linear resampling and
 * peak normalisation. Further tests check that each refused source or rate leaves an existing
 * destination and the folder listing untouched, that non-ASCII folder and file names survive, that
 * both rate bounds are accepted, that missing folders are created and a file replaced in place,
 * and that a data chunk longer than the file gives only the frames present.
 */
#include "audio/wav_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/temp_folder.h"
#include "audio/wav_io.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

// M_PI is POSIX, not standard C++: MSVC and mingw's headers lack it.
constexpr double kPi = 3.14159265358979323846;

using test::Bytes;
using test::operator+;

// Sine gives the two channels different tones and phases, so a wrong mix shows; Spike is one loud
// frame; Silence is all zeros.
enum class Signal { Sine, Spike, Silence };

// One row of the table; frames_out and peak_out are fixed expectations that both the converter and
// the reference must meet, and width is in bytes per sample.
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

// Lets googletest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Sample values are multiples of 256, so that every width holds them exactly.
int source_value(const Case& c, std::size_t frame, int channel) {
    // Channel 0 is a 300 Hz tone and channel 1 a 170 Hz tone shifted by one radian; lround(78 *
    // sin) stays within ±78, so values stay within ±19968.
    switch (c.signal) {
        case Signal::Sine: {
            const double hz = channel == 0 ? 300.0 : 170.0;
            const double t = static_cast<double>(frame) / c.source_rate;
            return static_cast<int>(std::lround(78 * std::sin(2 * kPi * hz * t + channel))) * 256;
        }
        case Signal::Spike:
            // The loud frame is at frames_in / 3, so for OneFrame (frames_in 1) it is frame 0.
            return frame == c.frames_in / 3 ? c.spike : 0;
        case Signal::Silence:
            return 0;
    }
    return 0;
}

// Frames are interleaved, channel 0 first, each sample in c.width bytes.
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
        // Stereo becomes the average of its two channels, computed in double so nothing is lost
        // before rounding.
        mono[i] = c.channels == 1 ? source_value(c, i, 0)
                                  : 0.5 * source_value(c, i, 0) + 0.5 * source_value(c, i, 1);
    }
    std::vector<int> out;
    // Output frame m sits at source position m * source_rate / target_rate: i is its whole part
    // and fraction the rest. The loop ends at the first m past the last frame, or whose
    // interpolation would need a frame i + 1 that is not there. For 1000 frames at 8000 to 22050,
    // m = 2753 gives i = 998 with frame 999 to lean on, and m = 2754 gives i = 999 with a
    // fraction, so 2754 frames come out.
    for (std::uint64_t m = 0;; ++m) {
        // Unsigned 64-bit, since 599999 * 8000 for LongMonoUpsampled is past the 32-bit range.
        const std::uint64_t position = m * c.source_rate;
        const std::uint64_t i = position / c.target_rate;
        const double fraction = static_cast<double>(position % c.target_rate) / c.target_rate;
        if (i >= c.frames_in || (fraction > 0 && i + 1 >= c.frames_in)) {
            break;
        }
        const double v = fraction > 0 ? mono[i] + (mono[i + 1] - mono[i]) * fraction : mono[i];
        // floor(v + 0.5) sends halves upward, so -2.5 becomes -2 where lround would give -3; the
        // one-step tolerance of the comparison covers such differences.
        out.push_back(static_cast<int>(std::floor(v + 0.5)));
    }
    // Scales so the largest magnitude becomes 32111: a spike of 1000 gives 1000 * 32111 / 1000 =
    // 32111, and -32768 gives -32111.
    if (c.normalize) {
        int peak = 0;
        for (int s : out) {
            peak = std::max(peak, std::abs(s));
        }
        for (int& s : out) {
            // With peak 0 (silence) samples are left as they are, so there is no division by zero
            // and SilenceNotScaled keeps peak 0.
            s = peak == 0 ? s : static_cast<int>(std::lround(s * (32111.0 / peak)));
        }
    }
    return out;
}

// Reads the little-endian 16-bit sample at index after the 44-byte header; the int16_t cast
// restores the sign.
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
    {"OddRateAcrossBlocks",       44101, 8000,  2, 2, false, Signal::Sine,    0,      99999,  18140,  {},    false},
    {"OddRateUpsampled",          7999,  22050, 1, 1, true,  Signal::Sine,    0,      70000,  192959, 32111, false},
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
    // The source bytes are kept so that Identity16Mono can compare the output data with them byte
    // for byte.
    const Bytes data = source_data(c);
    test::write_bytes(folder.file("in.wav"),
                      test::pcm_wav(c.channels, c.width, c.source_rate, data));

    // The fourth argument here is the bool that turns normalisation on.
    convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), c.target_rate,
                           c.normalize);

    const Bytes out = test::read_bytes(folder.file("out.wav"));
    // Exactly two bytes per output frame after the header; for Mono16ToEchoLink, 22050 frames at
    // 22050 to 8000 end at m = 8000, where i reaches 22050, so 8000 frames and 16044 bytes.
    ASSERT_EQ(out.size(), 44 + 2 * c.frames_out);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 44),
              test::mono16_header(c.target_rate, static_cast<std::uint32_t>(2 * c.frames_out)));

    const std::vector<int> expected = expected_samples(c);
    // Checking the reference's count against the table separates a wrong table row from a wrong
    // converter.
    ASSERT_EQ(expected.size(), c.frames_out);
    int peak = 0;
    for (std::size_t i = 0; i < c.frames_out; ++i) {
        // A difference of one is allowed for the converter rounding a half the other way.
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
        // Only Identity16Mono sets this: same rate, already 16-bit mono and not normalised.
        EXPECT_EQ(Bytes(out.begin() + 44, out.end()), data);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Each case runs as its own named test.
                             return std::string(info.param.name);
                         });

// Every failure leaves an existing destination as it was, and no other file behind.
void expect_failure_keeps_destination(const Bytes& source, int target_rate,
                                      const std::string& message) {
    test::TempFolder folder;
    // An empty source writes no input file at all, which is the missing-file case.
    if (!source.empty()) {
        test::write_bytes(folder.file("in.wav"), source);
    }
    const Bytes previous = test::text("an earlier file of the user");
    test::write_bytes(folder.file("out.wav"), previous);
    // The listing is taken after both files exist, so any leftover temporary or partial file
    // changes it.
    const auto names = folder.names();
    try {
        convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), target_rate, true);
        ADD_FAILURE() << "converted";
    } catch (const std::exception& e) {
        // An empty expected message accepts any description as long as it is not empty.
        if (message.empty()) {
            EXPECT_NE(std::string(e.what()), "");
        } else {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_EQ(test::read_bytes(folder.file("out.wav")), previous);
    EXPECT_EQ(folder.names(), names);
}

// Names are UTF-8 all the way to the file system: accents, Cyrillic and emoji in folders
// and files, through the conversion, the folder creation and the writer.
TEST(ConversionNames, NonAsciiFolderAndFileNamesAreKept) {
    test::TempFolder folder;
    const std::vector<std::string> names = {"ação çé", "Голос", "📻 rádio 🎙️"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string source = folder.file(name + " entrada.wav");
        // 400 bytes of value 1 are 200 mono 16-bit frames at 16000 Hz.
        test::write_bytes(source, test::pcm_wav(1, 2, 16000, Bytes(400, 1)));
        // The destination lies two new folders deep, each named after the name itself, so
        // create_parent_folders has non-ASCII folders to make.
        const std::string dest = folder.file(name + "/" + name + "/saída " + name + ".wav");
        create_parent_folders(dest);
        convert_wav_pcm16_mono(source, dest, 8000, false);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(dest)));
        const Bytes converted = test::read_bytes(dest);
        const WavView wav = parse_wav(converted.data(), converted.size());
        EXPECT_EQ(wav.format.sample_rate, 8000);
        EXPECT_GT(wav.data_size, 0u);

        const std::string written = folder.file(name + "/" + name + ".wav");
        // The writer is also checked on its own: ten samples of 256 must give the mono header for
        // 20 bytes followed by those samples little-endian.
        write_wav_pcm16(written, 1, 8000, std::vector<std::int16_t>(10, 256));
        Bytes samples;
        for (int i = 0; i < 10; ++i)
            test::append_le(samples, 256, 2);
        EXPECT_EQ(test::read_bytes(written), test::mono16_header(8000, 20) + samples);
    }
    // At the top level only the first folder of each name and its source file appear; every output
    // lives inside that folder.
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back(name);
        expected.push_back(name + " entrada.wav");
    }
    std::vector<std::string> listed = folder.names();
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST(ConversionFailure, RefusesSourcesItCannotConvert) {
    // A source that is valid except for its channel count, next to a good one-channel source used
    // for the truncated and bad-target cases.
    const Bytes three = test::pcm_wav(3, 2, 8000, Bytes(60, 1));
    const Bytes wav = test::pcm_wav(1, 2, 8000, Bytes(60, 1));
    struct Bad {
        const char* name;
        Bytes source;
        std::string message;  // empty: any description
    };
    // Exact messages are asked for only where the refusal names a channel count or a rate; the
    // source rate bounds shown are 4000 and 384000.
    const Bad bad[] = {
        {"three channels", three, "Não suportado: WAV com 3 canais"},
        {"six channels", test::pcm_wav(6, 1, 8000, Bytes(60, 1)),
         "Não suportado: WAV com 6 canais"},
        {"float samples",
         test::riff(test::chunk("fmt ", test::fmt_body(3, 1, 8000, 4)) +
                    test::chunk("data", Bytes(8, 0))),
         ""},
        {"not RIFF", test::text("ID3\x03") + Bytes(200, 0), ""},
        {"cut inside fmt", Bytes(wav.begin(), wav.begin() + 30), ""},
        {"chunk past the end", test::riff(test::text("LIST") + test::le(5000, 4) + Bytes(20, 0)),
         ""},
        {"missing file", {}, ""},
        {"1 Hz", test::pcm_wav(1, 2, 1, Bytes(60, 1)),
         "Não suportado: WAV com taxa de amostragem de 1 Hz (aceita de 4000 a 384000 Hz)"},
        {"3999 Hz", test::pcm_wav(2, 1, 3999, Bytes(60, 1)),
         "Não suportado: WAV com taxa de amostragem de 3999 Hz (aceita de 4000 a 384000 Hz)"},
        {"384001 Hz", test::pcm_wav(1, 3, 384001, Bytes(60, 1)),
         "Não suportado: WAV com taxa de amostragem de 384001 Hz (aceita de 4000 a 384000 Hz)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        expect_failure_keeps_destination(b.source, 8000, b.message);
    }
    // Target rates just outside the accepted range, 0 and 384001, must be refused too, with any
    // message.
    expect_failure_keeps_destination(wav, 0, "");
    expect_failure_keeps_destination(wav, 384001, "");
}

// 800 frames at each source bound; the expected count is (800 - 1) * 8000 / rate + 1, that is 1599
// at 4000 Hz and 16 + 1 = 17 at 384000 Hz, where every 48th frame is taken.
TEST(Conversion, AcceptsSourceRatesAtBothBounds) {
    for (int rate : {4000, 384000}) {
        SCOPED_TRACE(rate);
        test::TempFolder folder;
        test::write_bytes(folder.file("in.wav"), test::pcm_wav(1, 2, rate, Bytes(2 * 800, 1)));
        convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), 8000, false);
        EXPECT_EQ(test::read_bytes(folder.file("out.wav")).size(),
                  44u + 2 * ((800 - 1) * 8000 / rate + 1));
    }
}

// 80 frames at 8000 to 384000 give 79 * 48 + 1 = 3793 frames, and the header's data size must
// match what was written.
TEST(Conversion, AcceptsTheHighestTargetRate) {
    test::TempFolder folder;
    test::write_bytes(folder.file("in.wav"), test::pcm_wav(1, 2, 8000, Bytes(2 * 80, 1)));
    convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), 384000, false);
    const Bytes out = test::read_bytes(folder.file("out.wav"));
    ASSERT_GE(out.size(), 44u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 44),
              test::mono16_header(384000, static_cast<std::uint32_t>(out.size() - 44)));
    EXPECT_EQ(out.size(), 44u + 2 * ((80 - 1) * 384000 / 8000 + 1));
}

// Writing below a path whose parent is a regular file must fail.
TEST(ConversionFailure, UnwritableDestinationIsReported) {
    test::TempFolder folder;
    test::write_bytes(folder.file("in.wav"), test::pcm_wav(1, 2, 8000, Bytes(20, 1)));
    test::write_bytes(folder.file("file"), test::text("x"));
    EXPECT_THROW(
        convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("file/out.wav"), 8000, false),
        std::exception);
    // A folder of that name cannot be replaced: it stays, and no temporary file is left.
    std::filesystem::create_directories(folder.path() / "taken.wav" / "inner");
    // Here the destination is an existing folder, which the conversion must not replace.
    EXPECT_THROW(
        convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("taken.wav"), 8000, false),
        std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken.wav" / "inner"));
    auto names = folder.names();
    std::sort(names.begin(), names.end());
    // After both failures only the three names made by the test remain, so neither attempt left a
    // temporary file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"file", "in.wav", "taken.wav"}));
}

TEST(Conversion, CreatesMissingFoldersAndReplacesAnExistingFile) {
    test::TempFolder folder;
    Bytes data;
    // Four 16-bit samples passed through at the same rate without normalising must come out byte
    // for byte.
    for (int v : {0, 256, -512, 1024}) {
        test::append_sample(data, v, 2);
    }
    test::write_bytes(folder.file("in.wav"), test::pcm_wav(1, 2, 8000, data));
    const std::string dest = folder.file("new/deeper/out.wav");
    convert_wav_pcm16_mono(folder.file("in.wav"), dest, 8000, false);
    EXPECT_EQ(test::read_bytes(dest), test::mono16_header(8000, 8) + data);

    // The second run replaces the file; normalising lifts the peak 1024 to 32111 at index 3.
    convert_wav_pcm16_mono(folder.file("in.wav"), dest, 8000, true);
    EXPECT_EQ(sample_at(test::read_bytes(dest), 3), 32111);
    // A single entry in the folder shows the replacement left no temporary beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "new/deeper"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Conversion, DataChunkLongerThanTheFileGivesTheFramesThatAreThere) {
    test::TempFolder folder;
    // 16-bit stereo declaring 4000 bytes; ten frames and half of one are there.
    Bytes data;
    // 21 samples are ten stereo frames plus half of an eleventh, which is dropped.
    for (int i = 0; i < 21; ++i) {
        test::append_sample(data, i * 256, 2);
    }
    const Bytes source = test::riff(test::chunk("fmt ", test::fmt_body(1, 2, 8000, 2))) +
                         test::text("data") + test::le(4000, 4) + data;
    test::write_bytes(folder.file("in.wav"), source);
    convert_wav_pcm16_mono(folder.file("in.wav"), folder.file("out.wav"), 8000, false);
    const Bytes out = test::read_bytes(folder.file("out.wav"));
    ASSERT_EQ(out.size(), 44u + 20);
    // Frame 9 mixes samples 18 and 19: (4608 + 4864) * 0.5 = 4736.
    EXPECT_EQ(sample_at(out, 9), static_cast<int>(std::floor((18 * 256 + 19 * 256) * 0.5 + 0.5)));

    // None at all: the file ends with the data chunk's header.
    test::write_bytes(folder.file("empty.wav"),
                      test::riff(test::chunk("fmt ", test::fmt_body(1, 2, 8000, 2))) +
                          test::text("data") + test::le(4000, 4));
    // With no frames at all, both methods, at a new rate, must still write the bare 44-byte
    // header.
    for (const ResampleMethod method : {ResampleMethod::Linear, ResampleMethod::HighQuality}) {
        ConversionOptions options;
        options.method = method;
        convert_wav_pcm16_mono(folder.file("empty.wav"), folder.file("out.wav"), 16000, options);
        EXPECT_EQ(test::read_bytes(folder.file("out.wav")).size(), 44u);
    }
}

}  // namespace
}  // namespace vozelim
