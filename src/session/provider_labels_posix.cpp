#include "session/provider.h"

namespace vozelim {
namespace {

constexpr char kLabel[] = "Local (eSpeak NG)";

}  // namespace

const char* const kLocalProvider = kLabel;
// There are no system voice settings to open here, so "⚙ Gerenciar" stays hidden.
const LocalProviderTexts kLocalProviderTexts = {kLabel, "Nenhuma voz encontrada no computador",
                                                false};

}  // namespace vozelim
