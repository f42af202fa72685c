#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vozelim {

// The speech band that FM repeaters and nodes pass. Below it lie the sub-audible CTCSS tones
// (67 to 254 Hz) that a repeater's decoder listens for, where a clip's energy only wastes
// deviation; above it, what the radio cuts anyway.
inline constexpr double kRadioBandLowHz = 300;
inline constexpr double kRadioBandHighHz = 3400;

// Filters mono samples at `sample_rate` in place to the radio band. A 6th-order Butterworth
// high-pass at 300 Hz: −78 dB at 67 Hz, −36 dB at 150 Hz, −9 dB at 254 Hz, −3 dB at 300 Hz,
// −0.13 dB at 400 Hz, and a DC offset fades out. At rates above 12000 Hz (those where 6000 Hz
// is inside the band) also an 8th-order Butterworth low-pass at 3400 Hz: −0.3 dB (16000 Hz)
// or −0.4 dB (22050 Hz) at 3000 Hz, −3 dB at 3400 Hz, −78 or −54 dB at 6000 Hz. Lower rates
// end near 3400 Hz already. At rates of 600 Hz or less no part of the band fits, and the
// samples become silence.
void apply_radio_filter(float* samples, std::size_t count, int sample_rate);

// The same filter over a signal that comes in runs, one after the other.
class RadioFilter {
  public:
    explicit RadioFilter(int sample_rate);
    ~RadioFilter();
    RadioFilter(const RadioFilter&) = delete;
    RadioFilter& operator=(const RadioFilter&) = delete;

    // Filters the next run in place.
    void run(float* samples, std::size_t count);

  private:
    struct Sections;
    std::unique_ptr<Sections> _sections;
    bool _silent;
};

inline void apply_radio_filter(std::vector<float>& samples, int sample_rate) {
    apply_radio_filter(samples.data(), samples.size(), sample_rate);
}

}  // namespace vozelim
