#include "audio/radio_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vozelim {
namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is not standard C++

// One second-order section in transposed direct form II. Coefficients and state are kept
// in double: at 300 Hz of 22050 the poles sit close to the unit circle, where single
// precision would add audible noise.
class Biquad {
  public:
    enum class Kind { LowPass, HighPass };

    // The bilinear transform of an analogue section with quality factor `q`, pre-warped so
    // that the corner falls exactly at `corner_hz`.
    Biquad(Kind kind, double corner_hz, double q, int sample_rate) {
        const double w0 = 2 * kPi * corner_hz / sample_rate;
        const double cos_w0 = std::cos(w0);
        const double alpha = std::sin(w0) / (2 * q);
        const double a0 = 1 + alpha;
        const double edge = kind == Kind::LowPass ? (1 - cos_w0) / 2 : (1 + cos_w0) / 2;
        _b0 = edge / a0;
        _b1 = (kind == Kind::LowPass ? 2 : -2) * edge / a0;
        _b2 = _b0;
        _a1 = -2 * cos_w0 / a0;
        _a2 = (1 - alpha) / a0;
    }

    // Filters the next run of samples; the state carries on from the run before.
    void run(float* samples, std::size_t count) {
        double s1 = _s1;
        double s2 = _s2;
        for (float* sample = samples; sample != samples + count; ++sample) {
            const double x = *sample;
            const double y = _b0 * x + s1;
            s1 = _b1 * x - _a1 * y + s2;
            s2 = _b2 * x - _a2 * y;
            *sample = static_cast<float>(y);
        }
        _s1 = s1;
        _s2 = s2;
    }

  private:
    double _b0, _b1, _b2, _a1, _a2;
    double _s1 = 0;
    double _s2 = 0;
};

// A Butterworth filter of even `order` as a cascade of sections: section k has the quality
// factor 1 / (2 cos((2k − 1) π / (2 × order))).
void add_butterworth(std::vector<Biquad>& sections, Biquad::Kind kind, int order, double corner_hz,
                     int sample_rate) {
    for (int k = 1; k <= order / 2; ++k) {
        const double q = 1 / (2 * std::cos((2 * k - 1) * kPi / (2 * order)));
        sections.emplace_back(kind, corner_hz, q, sample_rate);
    }
}

}  // namespace

struct RadioFilter::Sections {
    std::vector<Biquad> cascade;
};

RadioFilter::RadioFilter(int sample_rate)
    : _sections(std::make_unique<Sections>()), _silent(sample_rate <= 2 * kRadioBandLowHz) {
    if (_silent) {
        return;
    }
    add_butterworth(_sections->cascade, Biquad::Kind::HighPass, 6, kRadioBandLowHz, sample_rate);
    // Where 6000 Hz lies inside the band of the rate.
    if (sample_rate > 12000) {
        add_butterworth(_sections->cascade, Biquad::Kind::LowPass, 8, kRadioBandHighHz,
                        sample_rate);
    }
}

RadioFilter::~RadioFilter() = default;

void RadioFilter::run(float* samples, std::size_t count) {
    if (_silent) {
        std::fill(samples, samples + count, 0.0f);
        return;
    }
    // Each section is causal, so running the cascade run by run gives what running each
    // section over the whole signal in turn gives.
    for (Biquad& section : _sections->cascade) {
        section.run(samples, count);
    }
}

void apply_radio_filter(float* samples, std::size_t count, int sample_rate) {
    RadioFilter(sample_rate).run(samples, count);
}

}  // namespace vozelim
