#include "audio/wav_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "audio/band_limited_resampler.h"
#include "audio/converted_wav.h"
#include "audio/linear_resampler.h"
#include "audio/radio_filter.h"
#include "audio/wav_io.h"
#include "audio/wav_reader.h"
#include "common/little_endian.h"

namespace vozelim {
namespace {

constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;
// Far above any output profile; it bounds the table of resampling phases, which can hold
// one entry per output sample of a second.
constexpr int kMaxTargetRate = 384000;
// Source rates outside these are no speech file: a very low one would make the output many
// times larger than the input.
constexpr int kMinSourceRate = 4000;
constexpr int kMaxSourceRate = 384000;

// The choices of a conversion, refused before any source is opened.
void check_choices(int target_rate, const ConversionOptions& options) {
    if (target_rate <= 0 || target_rate > kMaxTargetRate) {
        throw WavError("Taxa de amostragem inválida: " + std::to_string(target_rate));
    }
    if (options.normalized_peak < 1 || options.normalized_peak > 32767) {
        throw WavError("Pico de normalização inválido: " + std::to_string(options.normalized_peak));
    }
}

// Refuses a source that the conversion cannot take, or whose result no WAV file can hold.
// How many samples the conversion makes of the source, before any edits.
std::uint64_t converted_length(const WavReader& reader, int target_rate, ResampleMethod method) {
    const int source_rate = reader.format().sample_rate;
    return method == ResampleMethod::Linear
               ? linear_length(reader.frame_count(), source_rate, target_rate)
               : resampled_length(reader.frame_count(), source_rate, target_rate);
}

WavReader checked_source(WavReader reader, int target_rate, ResampleMethod method) {
    const WavFormat& format = reader.format();
    if (format.channels > 2) {
        throw WavError("Não suportado: WAV com " + std::to_string(format.channels) + " canais");
    }
    if (format.sample_rate < kMinSourceRate || format.sample_rate > kMaxSourceRate) {
        throw WavError("Não suportado: WAV com taxa de amostragem de " +
                       std::to_string(format.sample_rate) + " Hz (aceita de " +
                       std::to_string(kMinSourceRate) + " a " + std::to_string(kMaxSourceRate) +
                       " Hz)");
    }
    if (converted_length(reader, target_rate, method) > kMaxDataBytes / 2) {
        throw WavError("Áudio grande demais para um arquivo WAV (o limite é de 4 GiB)");
    }
    return reader;
}

// The largest absolute value of a run of samples. Kept apart from the loops that make them,
// and in 16-bit values, so that the compiler can work on many samples at once.
int peak_of(const std::int16_t* samples, std::size_t count) {
    std::int16_t low = 0;
    std::int16_t high = 0;
    for (std::size_t i = 0; i < count; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    return std::max(int{high}, -int{low});
}

// The same for floats, found on their bits: with the sign bit cleared, finite floats
// compare as their bits do as integers, and the compiler works on many integers at once,
// where for floats it would take one comparison at a time.
float peak_of(const float* samples, std::size_t count) {
    std::int32_t peak_bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t bits = 0;
        std::memcpy(&bits, samples + i, sizeof bits);
        peak_bits = std::max(peak_bits, bits & 0x7FFFFFFF);
    }
    float peak = 0;
    std::memcpy(&peak, &peak_bits, sizeof peak);
    return peak;
}

// Scales 16-bit samples so that `peak` lands on `target_peak`: factor = target_peak / peak
// as a fraction of 16 bits. Since |sample| <= peak, every product stays below
// 32767 × 2^16 + peak / 2 and fits 32 bits; the results are within rounding of the exact
// ones, and a sample at the peak always lands on ±target_peak.
void normalise_pcm16(ConvertedWav& out, int peak, int target_peak) {
    if (peak == 0) {
        return;
    }
    const std::int32_t factor = ((target_peak << 16) + peak / 2) / peak;
    out.rewrite(2, 2, [factor](const std::uint8_t* in, std::size_t count, std::uint8_t* result) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto sample = static_cast<std::int16_t>(load_le16(in + 2 * i));
            store_le16(result + 2 * i,
                       static_cast<std::uint16_t>((sample * factor + (1 << 15)) >> 16));
        }
    });
}

// Rounds float samples to 16 bits (halves up, as the linear path does), scaled by `factor`.
void round_to_pcm16(const float* samples, std::size_t count, double factor, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        // Shifted to be positive, so that truncation is the floor.
        const double shifted = std::clamp(samples[i] * factor + 32768.5, 0.0, 65535.0);
        store_le16(out + 2 * i, static_cast<std::uint32_t>(static_cast<int>(shifted) - 32768));
    }
}

// The float path's samples as they come: rounded at once when nothing scales them, kept as
// floats until their peak is known otherwise.
class FloatStage {
  public:
    FloatStage(ConvertedWav& out, bool normalize) : _out(out), _normalize(normalize) {}

    void take(const float* samples, std::size_t count) {
        _peak = std::max(_peak, peak_of(samples, count));
        if (_normalize) {
            _out.append(samples, count * sizeof(float));
            return;
        }
        std::uint8_t bytes[2 * kRun];
        for (std::size_t done = 0; done < count; done += kRun) {
            const std::size_t n = std::min(kRun, count - done);
            round_to_pcm16(samples + done, n, 1, bytes);
            _out.append(bytes, 2 * n);
        }
    }

    // Scales the kept floats so that the peak lands on `target_peak`, and rounds them.
    void normalise(int target_peak) {
        if (!_normalize) {
            return;
        }
        const double factor = _peak > 0 ? target_peak / static_cast<double>(_peak) : 1;
        _out.rewrite(sizeof(float), 2,
                     [factor](const std::uint8_t* in, std::size_t count, std::uint8_t* result) {
                         std::vector<float> floats(count);
                         std::memcpy(floats.data(), in, count * sizeof(float));
                         round_to_pcm16(floats.data(), count, factor, result);
                     });
    }

  private:
    static constexpr std::size_t kRun = 4096;
    ConvertedWav& _out;
    bool _normalize;
    float _peak = 0;
};

// Converts the source that `open` opens (a WavReader) as `options` say, step by step:
// read, widen and mix, resample, filter, normalise, edit, stage. The source is read in
// blocks and the result made as it goes, so that memory stays flat however long it is.
template <typename OpenSource>
StagedFile stage_converted(const OpenSource& open, const std::string& dest_path, int target_rate,
                           const ConversionOptions& options) {
    check_choices(target_rate, options);
    WavReader source = checked_source(open(), target_rate, options.method);
    ConvertedWav out(dest_path, target_rate);
    const bool kept_as_floats =
        (options.method != ResampleMethod::Linear || options.radio_filter) && options.normalize;
    out.reserve(converted_length(source, target_rate, options.method) *
                (kept_as_floats ? sizeof(float) : 2));
    if (options.method == ResampleMethod::Linear && !options.radio_filter) {
        // Whole-number arithmetic from end to end.
        int peak = 0;
        resample_linear(source, target_rate, [&](const std::int16_t* samples, std::size_t count) {
            peak = std::max(peak, peak_of(samples, count));
            out.append_pcm16(samples, count);
        });
        if (options.normalize) {
            normalise_pcm16(out, peak, options.normalized_peak);
        }
    } else {
        // In floating point from the resampling on, so that nothing is rounded or clipped
        // before normalisation.
        std::optional<RadioFilter> filter;
        if (options.radio_filter) {
            filter.emplace(target_rate);
        }
        FloatStage stage(out, options.normalize);
        const auto filtered = [&](float* samples, std::size_t count) {
            if (filter) {
                filter->run(samples, count);
            }
            stage.take(samples, count);
        };
        if (options.method == ResampleMethod::HighQuality) {
            resample_band_limited(source, target_rate, filtered);
        } else {
            std::vector<float> floats;
            resample_linear(source, target_rate,
                            [&](const std::int16_t* samples, std::size_t count) {
                                floats.assign(samples, samples + count);
                                filtered(floats.data(), count);
                            });
        }
        stage.normalise(options.normalized_peak);
    }
    apply_clip_edits(out, target_rate, options.edits);
    return out.finish();
}

}  // namespace

int peak_for_level(double dbfs) {
    return static_cast<int>(std::lround(32767 * std::pow(10.0, dbfs / 20)));
}

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize) {
    convert_wav_pcm16_mono(std::move(source_path), std::move(dest_path), target_rate, normalize,
                           ClipEdits{});
}

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            bool normalize, const ClipEdits& edits) {
    ConversionOptions options;
    options.normalize = normalize;
    options.edits = edits;
    convert_wav_pcm16_mono(std::move(source_path), std::move(dest_path), target_rate, options);
}

void convert_wav_pcm16_mono(std::string source_path, std::string dest_path, int target_rate,
                            const ConversionOptions& options) {
    commit_file(
        stage_converted_wav(std::move(source_path), std::move(dest_path), target_rate, options));
}

StagedFile stage_converted_wav(std::string source_path, std::string dest_path, int target_rate,
                               const ConversionOptions& options) {
    return stage_converted([&] { return WavReader(source_path); }, dest_path, target_rate, options);
}

StagedFile stage_converted_samples(const std::vector<std::int16_t>& samples, int sample_rate,
                                   std::string dest_path, int target_rate,
                                   const ConversionOptions& options) {
    return stage_converted([&] { return WavReader(samples.data(), samples.size(), sample_rate); },
                           dest_path, target_rate, options);
}

}  // namespace vozelim
