/*
 * Windows texts for the local provider, whose system voice settings can be opened.
 */
#include "session/provider.h"

namespace vozelim {
namespace {

constexpr char kLabel[] = "Local (Windows)";

}  // namespace

const char* const kLocalProvider = kLabel;
const LocalProviderTexts kLocalProviderTexts = {kLabel, "Nenhuma voz encontrada no Windows", true};

}  // namespace vozelim
