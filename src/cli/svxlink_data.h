#pragma once

// The SVXLink voice's data (data/svxlink), held in the program as bytes since it was built:
// an installed vozelim-cli needs no data folder.

#include <cstddef>
#include <string_view>

namespace vozelim::cli::svxlink_data {

struct Embedded {
    const unsigned char* data;
    std::size_t size;

    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// The clips: CONTEXT/NAME, TAB, level|trim+level|link, TAB, the link's target.
extern const Embedded clips_tsv;
// Their Brazilian Portuguese texts: CONTEXT/NAME, TAB, text.
extern const Embedded pt_BR_tsv;
// The grammar that SVXLink sources from the language's events.d.
extern const Embedded locale_tcl;

}  // namespace vozelim::cli::svxlink_data
