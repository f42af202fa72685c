/*
 * Tests how Session turns voice list events into each provider's catalogue. take_voice_list
 * reports which provider an event fed, or nullopt for any other event. Session's voices and
 * default_voice, and the catalogues' id_of, codes, preferred_code and voices_for, then answer from
 * that catalogue. Labels are built from name, gender and languages, and a repeated label keeps the
 * later voice. Each new event for a provider replaces that provider's whole catalogue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "session/session.h"
#include "support/voice_tables.h"

namespace vozelim {

// gtest uses this function to print a VoiceEntry in failure messages. It sits in the enclosing
// namespace rather than the anonymous one so that gtest's lookup next to the type finds it.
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
                  voices_event(std::vector<VoiceInfo>{{"en-anna", "Anna", "Feminina", {"en-US"}},
                                                      {"pt-zelia", "Zélia", "Feminina", {"pt-BR"}},
                                                      {"en-bob", "bob", "", {}},
                                                      {"pt-ana", "ana", "", {"pt-BR"}},
                                                      {"dup-1", "Bob", "", {}},
                                                      {"dup-2", "bob", "", {}}})),
              Provider::Local);
    // Brazilian voices come first, then the rest, each group ordered by label without regard to
    // case, so ana comes before Zélia. A gender adds a part in parentheses and languages add a
    // part in brackets. en-bob and dup-2 share the label bob, so only dup-2, the later one,
    // remains; Bob differs in case and stays as its own entry.
    EXPECT_THAT(session.voices(Provider::Local),
                ElementsAre(VoiceEntry{"pt-ana", "ana [pt-BR]", {"pt-BR"}},
                            VoiceEntry{"pt-zelia", "Zélia (Feminina) [pt-BR]", {"pt-BR"}},
                            VoiceEntry{"en-anna", "Anna (Feminina) [en-US]", {"en-US"}},
                            VoiceEntry{"dup-2", "bob", {}}, VoiceEntry{"dup-1", "Bob", {}}));
    EXPECT_EQ(session.default_voice(Provider::Local),
              (VoiceEntry{"pt-ana", "ana [pt-BR]", {"pt-BR"}}));
    // The label lookup is exact, and an unknown label yields an empty id rather than an error.
    EXPECT_EQ(session.local_voices.id_of("bob"), "dup-2");
    EXPECT_EQ(session.local_voices.id_of("ninguém"), "");

    // Without a Brazilian voice the first one is the default; an empty list has none.
    session.take_voice_list(
        voices_event(std::vector<VoiceInfo>{{"b", "Bia", "", {}}, {"a", "Ada", "", {}}}));
    // Ada sorts before Bia, so id a is the default even though it came second in the event.
    EXPECT_EQ(session.default_voice(Provider::Local)->id, "a");
    const engines::UiEvent none = local::LocalVoicesEvent{};
    session.take_voice_list(none);
    EXPECT_THAT(session.voices(Provider::Local), IsEmpty());
    EXPECT_EQ(session.default_voice(Provider::Local), std::nullopt);
}

// A language picks the local voices that list it, however the engine writes it (eSpeak NG
// "pt-br", SAPI "pt-BR"); a code that is only the start of one picks none.
TEST(VoiceCatalogueTest, LocalVoicesOfOneLanguage) {
    Session session;
    session.take_voice_list(
        voices_event(std::vector<VoiceInfo>{{"roa/pt-BR", "Brasil", "", {"pt-br", "pt"}},
                                            {"roa/pt", "Portugal", "", {"pt", "pt-pt"}},
                                            {"sapi-maria", "Maria", "", {"pt-BR"}},
                                            {"gmw/en", "English", "", {"en-gb", "en"}}}));
    const auto ids = [&](const std::string& code) {
        std::vector<std::string> out;
        for (const auto& voice : session.voices(Provider::Local, code))
            out.push_back(voice.id);
        return out;
    };
    // Codes are compared ignoring case and treating _ as -, so pt_br and pt-BR find the same
    // voices. pt matches only voices that list pt itself, which is why sapi-maria is left out.
    EXPECT_THAT(ids("pt-BR"), ElementsAre("roa/pt-BR", "sapi-maria"));
    EXPECT_THAT(ids("pt_br"), ElementsAre("roa/pt-BR", "sapi-maria"));
    EXPECT_THAT(ids("pt"), ElementsAre("roa/pt-BR", "roa/pt"));
    EXPECT_THAT(ids("en-US"), IsEmpty());
    EXPECT_THAT(ids("p"), IsEmpty());
    // An empty code applies no filter.
    EXPECT_EQ(ids("").size(), 4u);
    // With local voices loaded, the text names the missing language instead of saying that no
    // voices were found.
    EXPECT_EQ(session.no_voice_text(Provider::Local, "en-US"), "Nenhuma voz para o idioma en-US");
}

TEST(VoiceCatalogueTest, GoogleVoicesAreGroupedByEachOfTheirLanguages) {
    Session session;
    EXPECT_EQ(session.take_voice_list(voices_event(kGoogleCatalogue)), Provider::Google);
    // Codes are kept in character order, and pt-BR is preferred when present.
    EXPECT_THAT(session.google_voices.codes(), ElementsAre("en-US", "es-ES", "pt-BR"));
    EXPECT_EQ(session.google_voices.preferred_code(), "pt-BR");
    // Within one language the voices are keyed by label, in label order.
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
    // The default is the first voice of the preferred code, or of the code given.
    EXPECT_EQ(session.default_voice(Provider::Google)->id, "pt-BR-Neural2-A");
    EXPECT_EQ(session.default_voice(Provider::Google, "en-US")->id, "en-US-Standard-C");
    EXPECT_EQ(session.default_voice(Provider::Google, "fr-FR"), std::nullopt);

    // Without pt-BR the first code in character order is preferred; an empty list empties.
    session.take_voice_list(voices_event(
        std::vector<GoogleVoiceInfo>{{"b", "MALE", {"fr-FR"}}, {"a", "FEMALE", {"de-DE"}}}));
    // Of fr-FR and de-DE, de-DE comes first in character order.
    EXPECT_EQ(session.google_voices.preferred_code(), "de-DE");
    session.take_voice_list(voices_event(std::vector<GoogleVoiceInfo>{}));
    // An empty event clears the catalogue instead of keeping the previous voices.
    EXPECT_TRUE(session.google_voices.empty());
    EXPECT_EQ(session.google_voices.preferred_code(), std::nullopt);
    EXPECT_EQ(session.default_voice(Provider::Google), std::nullopt);
}

TEST(VoiceCatalogueTest, EdgeVoicesByLocaleKeepTheLaterVoiceOfARepeatedLabel) {
    Session session;
    session.take_voice_list(voices_event(
        std::vector<EdgeVoiceInfo>{{"first", "Clara", "Female", "pt-BR"},
                                   {"mid", "bruno", "Male", "pt-BR"},
                                   {"second", "Clara", "Female", "pt-BR"},
                                   {"en-GB-SoniaNeural", "Sonia", "Female", "en-GB"}}));
    EXPECT_THAT(session.edge_voices.codes(), ElementsAre("en-GB", "pt-BR"));
    // Clara appears twice in pt-BR, and the second record's id wins. bruno sorts before Clara
    // because case is ignored.
    EXPECT_THAT(session.voices(Provider::Edge, "pt-BR"),
                ElementsAre(VoiceEntry{"mid", "bruno (Male)", {"pt-BR"}},
                            VoiceEntry{"second", "Clara (Female)", {"pt-BR"}}));
    // mid is the first voice of pt-BR, the preferred code.
    EXPECT_EQ(session.default_voice(Provider::Edge)->id, "mid");
    // Four records give three entries once the repeated label is merged.
    EXPECT_EQ(session.voices(Provider::Edge).size(), 3u);
}

// Whether an `Event` can be built from `List`.
template <typename Event, typename List, typename = void>
struct Carries : std::false_type {};
// Through void_t, this specialisation applies only when Event{list} compiles; otherwise the
// primary template's false value applies.
template <typename Event, typename List>
struct Carries<Event, List, std::void_t<decltype(Event{std::declval<List>()})>> : std::true_type {};

TEST(VoiceCatalogueTest, OtherEventsLeaveTheCataloguesAndAWrongListIsRefused) {
    Session session;
    session.take_voice_list(voices_event(kGoogleCatalogue));
    const engines::UiEvent other = frame::SavedEvent{};
    // An event that is not a voice list yields nullopt, and the Google catalogue keeps its three
    // codes.
    EXPECT_EQ(session.take_voice_list(other), std::nullopt);
    EXPECT_EQ(session.google_voices.codes().size(), 3u);
    // Each voice list event holds its own provider's records: another kind of list is
    // refused where the event is made.
    static_assert(Carries<local::LocalVoicesEvent, std::vector<VoiceInfo>>::value);
    static_assert(!Carries<local::LocalVoicesEvent, std::vector<GoogleVoiceInfo>>::value);
    static_assert(!Carries<local::LocalVoicesEvent, std::vector<EdgeVoiceInfo>>::value);
    static_assert(!Carries<google::GoogleVoicesEvent, std::vector<EdgeVoiceInfo>>::value);
    static_assert(!Carries<edge::EdgeVoicesEvent, std::vector<VoiceInfo>>::value);
}

}  // namespace
}  // namespace vozelim
