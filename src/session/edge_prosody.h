#pragma once

#include <string>

namespace vozelim {

// The Edge service's prosody texts: a signed whole percentage such as "+11%" or "-44%",
// rounded half to even and limited to -100 … 100.

// Relative to 180 words per minute.
std::string _edge_percent_from_rate(double rate_value);

// Relative to full volume (1.0).
std::string _edge_percent_from_volume(double volume_value);

}  // namespace vozelim
