#include "audio/pcm16_interpolator.h"

// For processors without the vector instructions: the caller's own loop computes every
// output.

namespace vozelim {

template <int Channels>
Pcm16Interpolator<Channels>::Pcm16Interpolator(const std::vector<ResamplePhase>& phases)
    : _phases(phases) {}

template <int Channels>
std::size_t Pcm16Interpolator<Channels>::run(const std::uint8_t*, std::int64_t, std::size_t,
                                             std::size_t, std::int16_t*) const {
    return 0;
}

template class Pcm16Interpolator<1>;
template class Pcm16Interpolator<2>;

}  // namespace vozelim
