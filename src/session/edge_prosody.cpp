#include "session/edge_prosody.h"

#include <algorithm>
#include <cmath>

namespace vozelim {
namespace {

// nearbyint rounds halves to even under the default rounding mode, which the program
// never changes.
std::string signed_percent(double pct) {
    const long long whole = std::clamp(static_cast<long long>(std::nearbyint(pct)), -100LL, 100LL);
    return (whole >= 0 ? "+" : "-") + std::to_string(whole >= 0 ? whole : -whole) + "%";
}

}  // namespace

std::string _edge_percent_from_rate(double rate_value) {
    return signed_percent((rate_value - 180.0) / 180.0 * 100.0);
}

std::string _edge_percent_from_volume(double volume_value) {
    return signed_percent((volume_value - 1.0) * 100.0);
}

}  // namespace vozelim
