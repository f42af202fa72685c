#include <gtest/gtest.h>

#include <string>

#include "session/provider.h"

namespace vozelim {
namespace {

// The local engine here is eSpeak NG, and there are no Windows settings to open.
TEST(ProviderLabelsTest, LocalProviderIsNamedForItsEngine) {
    EXPECT_EQ(std::string(kLocalProvider), "Local (eSpeak NG)");
    EXPECT_EQ(std::string(kLocalProviderTexts.label), "Local (eSpeak NG)");
    EXPECT_EQ(std::string(kLocalProviderTexts.no_voices_status),
              "Nenhuma voz encontrada no computador");
    EXPECT_FALSE(kLocalProviderTexts.voice_settings);
}

}  // namespace
}  // namespace vozelim
