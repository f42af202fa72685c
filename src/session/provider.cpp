#include "session/provider.h"

namespace vozelim {

const char* provider_label(Provider provider) {
    switch (provider) {
        case Provider::Edge:
            return kEdgeProvider;
        case Provider::Google:
            return kGoogleProvider;
        case Provider::Local:
            break;
    }
    return kLocalProvider;
}

Provider provider_from_label(const std::string& label) {
    if (label == kEdgeProvider)
        return Provider::Edge;
    if (label == kGoogleProvider)
        return Provider::Google;
    return Provider::Local;
}

}  // namespace vozelim
