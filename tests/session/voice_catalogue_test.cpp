#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "session/session.h"
#include "support/voice_tables.h"

namespace vozelim {

void PrintTo(const VoiceEntry& entry, std::ostream* os) {
    *os << "{" << entry.id << ", " << entry.label << ", [";
    for (const auto& code : entry.languages)
        *os << code << " ";
    *os << "]}";
}

namespace {

using test::kGoogleCatalogue;
using test::voices_event;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(VoiceCatalogueTest, LocalVoicesListBrazilianPortugueseFirstWithTheirIds) {
    Session session;
    EXPECT_EQ(session.take_voice_list(
                  voices_event<VoiceInfo>("voices", {{"en-anna", "Anna", "Feminina", {"en-US"}},
                                                     {"pt-zelia", "Zélia", "Feminina", {"pt-BR"}},
                                                     {"en-bob", "bob", "", {}},
                                                     {"pt-ana", "ana", "", {"pt-BR"}},
                                                     {"dup-1", "Bob", "", {}},
                                                     {"dup-2", "bob", "", {}}})),
              Provider::Local);
    EXPECT_THAT(session.voices(Provider::Local),
                ElementsAre(VoiceEntry{"pt-ana", "ana [pt-BR]", {"pt-BR"}},
                            VoiceEntry{"pt-zelia", "Zélia (Feminina) [pt-BR]", {"pt-BR"}},
                            VoiceEntry{"en-anna", "Anna (Feminina) [en-US]", {"en-US"}},
                            VoiceEntry{"dup-2", "bob", {}}, VoiceEntry{"dup-1", "Bob", {}}));
    EXPECT_EQ(session.default_voice(Provider::Local),
              (VoiceEntry{"pt-ana", "ana [pt-BR]", {"pt-BR"}}));
    EXPECT_EQ(session.local_voices.id_of("bob"), "dup-2");
    EXPECT_EQ(session.local_voices.id_of("ninguém"), "");

    // Without a Brazilian voice the first one is the default; an empty list has none.
    session.take_voice_list(
        voices_event<VoiceInfo>("voices", {{"b", "Bia", "", {}}, {"a", "Ada", "", {}}}));
    EXPECT_EQ(session.default_voice(Provider::Local)->id, "a");
    frame::UiEvent none;
    none.type = "voices";
    session.take_voice_list(none);
    EXPECT_THAT(session.voices(Provider::Local), IsEmpty());
    EXPECT_EQ(session.default_voice(Provider::Local), std::nullopt);
}

TEST(VoiceCatalogueTest, GoogleVoicesAreGroupedByEachOfTheirLanguages) {
    Session session;
    EXPECT_EQ(session.take_voice_list(voices_event("google_voices", kGoogleCatalogue)),
              Provider::Google);
    EXPECT_THAT(session.google_voices.codes(), ElementsAre("en-US", "es-ES", "pt-BR"));
    EXPECT_EQ(session.google_voices.preferred_code(), "pt-BR");
    EXPECT_THAT(session.google_voices.voices_for("en-US").keys(),
                ElementsAre("en-US-Standard-C (FEMALE)", "multi-voice (NEUTRAL)"));
    EXPECT_TRUE(session.google_voices.voices_for("fr-FR").empty());

    // Listing every language names each voice once, with all of its codes.
    EXPECT_THAT(session.voices(Provider::Google),
                ElementsAre(VoiceEntry{"en-US-Standard-C", "en-US-Standard-C (FEMALE)", {"en-US"}},
                            VoiceEntry{"multi-voice", "multi-voice (NEUTRAL)", {"es-ES", "en-US"}},
                            VoiceEntry{"pt-BR-Neural2-A", "pt-BR-Neural2-A (FEMALE)", {"pt-BR"}},
                            VoiceEntry{"pt-BR-Wavenet-B", "pt-BR-Wavenet-B (MALE)", {"pt-BR"}}));
    EXPECT_THAT(
        session.voices(Provider::Google, "es-ES"),
        ElementsAre(VoiceEntry{"multi-voice", "multi-voice (NEUTRAL)", {"es-ES", "en-US"}}));
    EXPECT_EQ(session.default_voice(Provider::Google)->id, "pt-BR-Neural2-A");
    EXPECT_EQ(session.default_voice(Provider::Google, "en-US")->id, "en-US-Standard-C");
    EXPECT_EQ(session.default_voice(Provider::Google, "fr-FR"), std::nullopt);

    // Without pt-BR the first code in character order is preferred; an empty list empties.
    session.take_voice_list(voices_event<GoogleVoiceInfo>(
        "google_voices", {{"b", "MALE", {"fr-FR"}}, {"a", "FEMALE", {"de-DE"}}}));
    EXPECT_EQ(session.google_voices.preferred_code(), "de-DE");
    session.take_voice_list(voices_event<GoogleVoiceInfo>("google_voices", {}));
    EXPECT_TRUE(session.google_voices.empty());
    EXPECT_EQ(session.google_voices.preferred_code(), std::nullopt);
    EXPECT_EQ(session.default_voice(Provider::Google), std::nullopt);
}

TEST(VoiceCatalogueTest, EdgeVoicesByLocaleKeepTheLaterVoiceOfARepeatedLabel) {
    Session session;
    session.take_voice_list(voices_event<EdgeVoiceInfo>(
        "edge_voices", {{"first", "Clara", "Female", "pt-BR"},
                        {"mid", "bruno", "Male", "pt-BR"},
                        {"second", "Clara", "Female", "pt-BR"},
                        {"en-GB-SoniaNeural", "Sonia", "Female", "en-GB"}}));
    EXPECT_THAT(session.edge_voices.codes(), ElementsAre("en-GB", "pt-BR"));
    EXPECT_THAT(session.voices(Provider::Edge, "pt-BR"),
                ElementsAre(VoiceEntry{"mid", "bruno (Male)", {"pt-BR"}},
                            VoiceEntry{"second", "Clara (Female)", {"pt-BR"}}));
    EXPECT_EQ(session.default_voice(Provider::Edge)->id, "mid");
    EXPECT_EQ(session.voices(Provider::Edge).size(), 3u);
}

TEST(VoiceCatalogueTest, OtherEventsLeaveTheCataloguesAndAWrongListIsRefused) {
    Session session;
    frame::UiEvent other;
    other.type = "saved";
    EXPECT_EQ(session.take_voice_list(other), std::nullopt);
    EXPECT_THROW(session.take_voice_list(voices_event("voices", kGoogleCatalogue)),
                 std::bad_variant_access);
}

}  // namespace
}  // namespace vozelim
