// libFuzzer target for the conversion. The input is three bytes of options (normalise,
// target rate, method, radio filter, level) followed by a WAV file. With the linear method
// and no filter the converted file must equal, sample for sample, a plain computation of
// the same arithmetic, one output at a time, so the block-wise and vector paths are held to
// it. The band-limited method and the filter are held to the length, the format, the peak
// normalisation aims at and, at equal rates, to the unresampled samples. An input the
// reader refuses must make the conversion fail.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wav_convert.h"
#include "audio/wav_io.h"
#include "scratch_folder.h"

namespace {

// When bit 2 of the first byte is clear, the second byte picks one of these rates, modulo eight.
constexpr int kRates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
// These limits form the test's own verdict on which inputs the converter must accept.
constexpr int kMaxTargetRate = 384000;
constexpr int kMinSourceRate = 4000;
constexpr int kMaxSourceRate = 384000;
// Interpolation weights are fixed point with 24 fractional bits.
constexpr int kWeightBits = 24;

// Prints the failure and aborts, so libFuzzer records the input as a crash.
[[noreturn]] void fail(const char* what, long long detail) {
    std::fprintf(stderr, "%s (%lld)\n", what, detail);
    std::abort();
}

// One sample's upper 16 bits; 8-bit samples are unsigned.
int widen(const std::uint8_t* p, int width) {
    // An 8-bit sample is centred and scaled, so 255 becomes 32512. A wider sample keeps its top
    // two little-endian bytes; for a 24-bit sample these are bytes 1 and 2.
    if (width == 1) {
        return (p[0] - 128) * 256;
    }
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(p[width - 2] | (p[width - 1] << 8)));
}

// Channels are summed, not averaged. The extra shift bit in reference halves a stereo sum.
int frame_sum(const vozelim::WavView& wav, std::uint64_t frame) {
    const int width = wav.format.sample_width;
    const std::uint8_t* p = wav.data + frame * wav.format.channels * width;
    int sum = widen(p, width);
    if (wav.format.channels == 2) {
        sum += widen(p + width, width);
    }
    return sum;
}

std::vector<std::int16_t> reference(const vozelim::WavView& wav, int target_rate, bool normalize,
                                    int target_peak) {
    // A trailing partial frame is ignored.
    const std::uint64_t frames =
        wav.data_size / (static_cast<std::size_t>(wav.format.channels) * wav.format.sample_width);
    const std::uint64_t source_rate = static_cast<std::uint64_t>(wav.format.sample_rate);
    const std::uint64_t target = static_cast<std::uint64_t>(target_rate);
    std::vector<std::int16_t> out;
    if (frames == 0) {
        return out;
    }
    const int shift = kWeightBits + (wav.format.channels == 2 ? 1 : 0);
    // The last output lands on the last frame. For example, 10 frames resampled from 8000 to 16000
    // give 9*16000/8000+1 = 19 outputs.
    const std::uint64_t count = (frames - 1) * target / source_rate + 1;
    int peak = 0;
    for (std::uint64_t m = 0; m < count; ++m) {
        // The position is counted in units of 1/target frame. Its quotient is the source frame and
        // its remainder is the weight, scaled to 2^24. For example, from 8000 to 16000, output m=1
        // gives frame 0 and weight 2^23, which is halfway.
        const std::uint64_t position = m * source_rate;
        const std::uint64_t frame = position / target;
        const std::int64_t weight =
            static_cast<std::int64_t>(((position % target) << kWeightBits) / target);
        const int a = frame_sum(wav, frame);
        // At the last frame b equals a, so nothing past the end is read.
        const int b = frame + 1 < frames ? frame_sum(wav, frame + 1) : a;
        const std::int64_t value =
            std::int64_t{a} * (std::int64_t{1} << kWeightBits) + std::int64_t{b - a} * weight;
        // Adding half the divisor before the arithmetic shift rounds half up. For example, mono
        // a=100, b=200 at weight 2^23 gives 150*2^24, which shifts to 150.
        const int sample = static_cast<int>((value + (std::int64_t{1} << (shift - 1))) >> shift);
        if (sample < -32768 || sample > 32767) {
            fail("reference sample outside 16 bits", sample);
        }
        peak = std::max(peak, sample < 0 ? -sample : sample);
        out.push_back(static_cast<std::int16_t>(sample));
    }
    // Silence is left alone, which avoids dividing by zero. The factor is the ratio target/peak in
    // 16.16 fixed point. For example, peak 16000 with target 32000 gives factor 131072, and a
    // sample of 16000 becomes 32000.
    if (normalize && peak > 0) {
        const std::int32_t factor = ((target_peak << 16) + peak / 2) / peak;
        for (std::int16_t& sample : out) {
            sample = static_cast<std::int16_t>((sample * factor + (1 << 15)) >> 16);
        }
    }
    return out;
}

// Aborts at the first length or sample mismatch, naming the sample index.
void expect_samples(const std::vector<std::int16_t>& got,
                    const std::vector<std::int16_t>& expected) {
    if (got.size() != expected.size()) {
        fail("output length", static_cast<long long>(got.size()));
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (got[i] != expected[i]) {
            std::fprintf(stderr, "sample %zu: %d, expected %d\n", i, got[i], expected[i]);
            std::abort();
        }
    }
}

// Any std::exception counts as a refusal.
bool converts(const std::string& source, const std::string& dest, int target_rate,
              const vozelim::ConversionOptions& options) {
    try {
        vozelim::convert_wav_pcm16_mono(source, dest, target_rate, options);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    vozelim::ConversionOptions options;
    // The first byte's bits set the options: bit 0 normalises, bit 1 chooses a free target rate,
    // bit 2 the method, bit 3 the filter, and bit 4 a level from bits 5 to 7 (-1 to -8).
    options.normalize = (data[0] & 1) != 0;
    // Mostly the usual rates; otherwise any rate up to a little beyond the largest accepted.
    const int target_rate = (data[0] & 2) != 0 ? 1 + (data[1] | (data[2] << 8)) * 6
                                               : kRates[data[1] % std::size(kRates)];
    options.method =
        (data[0] & 4) != 0 ? vozelim::ResampleMethod::HighQuality : vozelim::ResampleMethod::Linear;
    options.radio_filter = (data[0] & 8) != 0;
    if ((data[0] & 16) != 0) {
        options.normalized_peak = vozelim::peak_for_level(-1.0 - (data[0] >> 5));
    }
    const bool exact = options.method == vozelim::ResampleMethod::Linear && !options.radio_filter;
    const std::uint8_t* wav_bytes = data + 3;
    const std::size_t wav_size = size - 3;

    // The converter reads from a path, so the input is written to a file. The old output is
    // removed so that one left by an earlier input cannot pass the checks.
    const auto& scratch = vozelim::fuzz::ScratchFolder::get();
    const std::string source = scratch.write("in.wav", wav_bytes, wav_size);
    const std::string dest = scratch.file("out.wav");
    std::remove(dest.c_str());

    // The input must convert only if the target rate is within limits, the reader accepts the WAV,
    // there are at most two channels, and the source rate is in range.
    bool valid = target_rate <= kMaxTargetRate;
    vozelim::WavView wav;
    try {
        wav = vozelim::parse_wav(wav_bytes, wav_size);
        valid = valid && wav.format.channels <= 2 && wav.format.sample_rate >= kMinSourceRate &&
                wav.format.sample_rate <= kMaxSourceRate;
    } catch (const vozelim::WavError&) {
        valid = false;
    }
    const bool converted = converts(source, dest, target_rate, options);
    if (converted != valid) {
        fail(converted ? "converted an input that should be refused"
                       : "refused an input that should convert",
             target_rate);
    }
    if (!converted) {
        return 0;
    }

    // This is computed for every method, because its length and samples serve the looser checks
    // below too.
    const std::vector<std::int16_t> linear =
        reference(wav, target_rate, options.normalize, options.normalized_peak);
    std::FILE* file = std::fopen(dest.c_str(), "rb");
    if (file == nullptr) {
        fail("no output file", 0);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
        bytes.insert(bytes.end(), block, block + n);
    }
    std::fclose(file);
    // If the output does not parse, the WavError escapes uncaught, which terminates the process
    // and is reported as a crash.
    const vozelim::WavView out = vozelim::parse_wav(bytes.data(), bytes.size());
    if (out.format.channels != 1 || out.format.sample_width != 2 ||
        out.format.sample_rate != target_rate) {
        fail("output format", out.format.sample_rate);
    }
    std::vector<std::int16_t> got(out.data_size / 2);
    for (std::size_t i = 0; i < got.size(); ++i) {
        got[i] = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(out.data[2 * i] | (out.data[2 * i + 1] << 8)));
    }
    if (exact) {
        expect_samples(got, linear);
        return 0;
    }
    const std::uint64_t frames =
        wav.data_size / (static_cast<std::size_t>(wav.format.channels) * wav.format.sample_width);
    const bool resampled = wav.format.sample_rate != target_rate;
    // The band-limited length rounds frames*target/source to the nearest integer. For example, 10
    // frames from 8000 to 16000 give 20 samples, where the linear reference gives 19. Any other
    // case must match the linear length.
    if (options.method == vozelim::ResampleMethod::HighQuality && resampled) {
        const std::uint64_t source_rate = static_cast<std::uint64_t>(wav.format.sample_rate);
        const std::uint64_t length =
            (frames * static_cast<std::uint64_t>(target_rate) + source_rate / 2) / source_rate;
        if (got.size() != length) {
            fail("band-limited output length", static_cast<long long>(got.size()));
        }
    } else if (got.size() != linear.size()) {
        fail("output length", static_cast<long long>(got.size()));
    }
    // At equal rates every weight is 0, so the reference is the source itself (stereo averaged),
    // whichever method is used.
    if (!resampled && !options.radio_filter && !options.normalize) {
        expect_samples(got, linear);
    }
    // With normalisation, any non-silent output must reach the target peak exactly.
    if (options.normalize) {
        int peak = 0;
        for (const std::int16_t sample : got) {
            peak = std::max(peak, std::abs(int{sample}));
        }
        if (peak != 0 && peak != options.normalized_peak) {
            fail("normalised peak", peak);
        }
    }
    return 0;
}
