/*
 * Converts between providers and their table labels; a label is found by comparing it against each
 * provider in turn.
 */
#include "session/provider.h"

#include "session/providers.h"

namespace vozelim {

const char* provider_label(Provider provider) {
    // The row holds the address of a label pointer, so the platform's text is read through it.
    return *provider_row(provider).label;
}

Provider provider_from_label(const std::string& label) {
    for (const Provider provider : kProviders)
        if (label == provider_label(provider))
            return provider;
    return Provider::Local;
}

}  // namespace vozelim
