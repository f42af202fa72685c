#pragma once

#include <array>
#include <string>

namespace vozelim {

// The three speech providers. The window's provider list shows their labels; everywhere
// else the program tells them apart by this value.
enum class Provider { Local, Edge, Google };

inline constexpr std::array<Provider, 3> kProviders = {Provider::Local, Provider::Edge,
                                                       Provider::Google};

// The local provider's texts differ per platform (its engine is SAPI on Windows, eSpeak NG
// elsewhere); one file per platform defines them.
struct LocalProviderTexts {
    const char* label;
    // Status when the engine lists no voice.
    const char* no_voices_status;
    // Whether the system has voice settings that "⚙ Gerenciar" can open.
    bool voice_settings;
};
extern const LocalProviderTexts kLocalProviderTexts;

// The labels as the provider list shows them.
extern const char* const kLocalProvider;
inline constexpr const char* kEdgeProvider = "Edge (Online Gratuito)";
inline constexpr const char* kGoogleProvider = "Google (Online)";

const char* provider_label(Provider provider);

// The provider a label names; any text that names no online provider is the local one,
// as the window treats it.
Provider provider_from_label(const std::string& label);

}  // namespace vozelim
