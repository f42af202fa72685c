/*
 * Tests the view that Session builds for the voice pickers from voice list events and language
 * choices. For a voice list event, show_voice_list returns the provider, the language codes and
 * chosen language, the labels to show, the one to select and a status text; for any other event it
 * returns nullopt. show_language returns the labels and selection for one code. Both also fill the
 * provider's label-to-id map that voice_id reads afterwards. The free functions at the end give
 * each provider's status wording.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/session.h"
#include "support/voice_tables.h"

namespace vozelim {
namespace {

using test::kEdgeCatalogue;
using test::kGoogleCatalogue;
using test::voices_event;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(VoiceSelectionTest, LocalListSelectsTheFirstBrazilianVoiceAndCountsTheLabels) {
    Session session;
    const auto shown = session.show_voice_list(
        voices_event(std::vector<VoiceInfo>{{"en-anna", "Anna", "Feminina", {"en-US"}},
                                            {"first", "Bia", "", {}},
                                            {"pt-zelia", "Zélia", "", {"pt-BR"}},
                                            {"second", "Bia", "", {}}}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->provider, Provider::Local);
    // Bia is listed once, and its id comes from the later record, second.
    EXPECT_THAT(*shown->labels, ElementsAre("Zélia [pt-BR]", "Anna (Feminina) [en-US]", "Bia"));
    EXPECT_EQ(shown->selected, "Zélia [pt-BR]");
    // The labels are counted: two voices share one.
    EXPECT_EQ(shown->status, "3 vozes carregadas");
    // The local provider has no language list, so codes stay empty and no language is chosen.
    EXPECT_THAT(shown->codes, IsEmpty());
    EXPECT_EQ(shown->language, std::nullopt);
    EXPECT_EQ(session.voice_id(Provider::Local, "Bia"), "second");
    EXPECT_EQ(session.voice_id(Provider::Local, "Ninguém"), "");

    // Without a Brazilian voice the first is selected; an empty list offers nothing and
    // keeps the selection's text.
    EXPECT_EQ(
        session.show_voice_list(voices_event(std::vector<VoiceInfo>{{"b", "Bob", "", {}}}))->status,
        "1 vozes carregadas");
    // An empty local event still returns a view: labels is present but empty, so the shown list is
    // cleared, and nothing is selected.
    const engines::UiEvent none = local::LocalVoicesEvent{};
    const auto empty = session.show_voice_list(none);
    ASSERT_TRUE(empty);
    EXPECT_THAT(*empty->labels, IsEmpty());
    EXPECT_EQ(empty->selected, std::nullopt);
    EXPECT_EQ(empty->status, kLocalProviderTexts.no_voices_status);
}

TEST(VoiceSelectionTest, OnlineListSelectsThePreferredLanguageAndItsFirstVoice) {
    Session session;
    const auto google = session.show_voice_list(voices_event(kGoogleCatalogue));
    ASSERT_TRUE(google);
    EXPECT_EQ(google->provider, Provider::Google);
    EXPECT_THAT(google->codes, ElementsAre("en-US", "es-ES", "pt-BR"));
    // pt-BR is chosen as the language, only its voices are listed, and its first voice is
    // selected.
    EXPECT_EQ(google->language, "pt-BR");
    EXPECT_THAT(*google->labels, ElementsAre("pt-BR-Neural2-A (FEMALE)", "pt-BR-Wavenet-B (MALE)"));
    EXPECT_EQ(google->selected, "pt-BR-Neural2-A (FEMALE)");
    // The voices of the event are counted, not the entries of the languages.
    EXPECT_EQ(google->status, "4 vozes online carregadas");
    EXPECT_EQ(session.voice_id(Provider::Google, "pt-BR-Wavenet-B (MALE)"), "pt-BR-Wavenet-B");

    const auto edge = session.show_voice_list(voices_event(kEdgeCatalogue));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->provider, Provider::Edge);
    EXPECT_THAT(edge->codes, ElementsAre("en-GB", "pt-BR"));
    // Edge's list also selects the first voice of pt-BR.
    EXPECT_EQ(edge->selected, "Microsoft Antonio Online (Male)");
    EXPECT_EQ(edge->status, "3 vozes online grátis carregadas");
    // Each provider looks labels up among its own voices.
    EXPECT_EQ(session.voice_id(Provider::Edge, "Microsoft Antonio Online (Male)"),
              "pt-BR-AntonioNeural");
    // A label loaded for another provider gives an empty id.
    EXPECT_EQ(session.voice_id(Provider::Google, "Microsoft Antonio Online (Male)"), "");
    EXPECT_EQ(session.voice_id(Provider::Edge, "pt-BR-Wavenet-B (MALE)"), "");

    // Without pt-BR the first code in character order.
    EXPECT_EQ(session
                  .show_voice_list(voices_event(std::vector<GoogleVoiceInfo>{
                      {"b", "MALE", {"fr-FR"}}, {"a", "FEMALE", {"de-DE"}}}))
                  ->language,
              "de-DE");
}

// An empty online list empties the language list only: the voices shown stay, and so do
// their ids.
TEST(VoiceSelectionTest, EmptyOnlineListLeavesTheVoicesShown) {
    Session session;
    session.show_voice_list(voices_event(kGoogleCatalogue));
    session.show_voice_list(voices_event(kEdgeCatalogue));
    for (const auto& [none, status] :
         {std::pair<engines::UiEvent, std::string>{google::GoogleVoicesEvent{},
                                                   "Nenhuma voz online encontrada"},
          {edge::EdgeVoicesEvent{}, "Nenhuma voz online grátis encontrada"}}) {
        const auto shown = session.show_voice_list(none);
        ASSERT_TRUE(shown);
        EXPECT_THAT(shown->codes, IsEmpty());
        EXPECT_EQ(shown->language, std::nullopt);
        // labels is nullopt rather than an empty list, so the voices already shown stay in place.
        EXPECT_EQ(shown->labels, std::nullopt);
        EXPECT_EQ(shown->selected, std::nullopt);
        EXPECT_EQ(shown->status, status);
    }
    // The ids from the earlier lists still resolve after both empty events.
    EXPECT_EQ(session.voice_id(Provider::Google, "pt-BR-Neural2-A (FEMALE)"), "pt-BR-Neural2-A");
    EXPECT_EQ(session.voice_id(Provider::Edge, "Microsoft Antonio Online (Male)"),
              "pt-BR-AntonioNeural");

    const engines::UiEvent other = frame::SavedEvent{};
    // Other events produce no view at all.
    EXPECT_EQ(session.show_voice_list(other), std::nullopt);
}

TEST(VoiceSelectionTest, LanguageChoiceShowsItsVoicesSortedAndReplacesTheIds) {
    Session session;
    session.take_voice_list(voices_event(kGoogleCatalogue));
    const LanguageShown english = session.show_language(Provider::Google, "en-US");
    EXPECT_THAT(english.labels, ElementsAre("en-US-Standard-C (FEMALE)", "multi-voice (NEUTRAL)"));
    EXPECT_EQ(english.selected, "en-US-Standard-C (FEMALE)");
    // Choosing a language replaces the Google id map with that language's voices, so a pt-BR label
    // stops resolving.
    EXPECT_EQ(session.voice_id(Provider::Google, "multi-voice (NEUTRAL)"), "multi-voice");
    EXPECT_EQ(session.voice_id(Provider::Google, "pt-BR-Neural2-A (FEMALE)"), "");

    // A code the catalogue lacks: nothing to offer or select, no id.
    const LanguageShown missing = session.show_language(Provider::Google, "fr-FR");
    EXPECT_THAT(missing.labels, IsEmpty());
    // selected is an empty string here, not a missing value, and the id map is now empty.
    EXPECT_EQ(missing.selected, "");
    EXPECT_EQ(session.voice_id(Provider::Google, "multi-voice (NEUTRAL)"), "");

    // The local provider has no languages: its choice runs against Google's catalogue.
    EXPECT_EQ(session.show_language(Provider::Local, "en-US").selected,
              "en-US-Standard-C (FEMALE)");
    // Edge has no list loaded in this test and gets no labels, even though Google's catalogue has
    // en-US.
    EXPECT_THAT(session.show_language(Provider::Edge, "en-US").labels, IsEmpty());
}

TEST(VoiceSelectionTest, PreferredLanguageAndWhyNoVoiceCanBeChosen) {
    Session session;
    for (const Provider provider : kProviders)
        EXPECT_EQ(session.preferred_language(provider), "") << provider_label(provider);
    // With nothing loaded, the text says no voices were found, whatever the code.
    EXPECT_EQ(session.no_voice_text(Provider::Local, ""), kLocalProviderTexts.no_voices_status);
    EXPECT_EQ(session.no_voice_text(Provider::Google, "pt-BR"), "Nenhuma voz online encontrada");
    EXPECT_EQ(session.no_voice_text(Provider::Edge, "pt-BR"),
              "Nenhuma voz online grátis encontrada");

    session.take_voice_list(voices_event(kGoogleCatalogue));
    session.take_voice_list(
        voices_event(std::vector<EdgeVoiceInfo>{{"en-GB-SoniaNeural", "Sonia", "F", "en-GB"}}));
    EXPECT_EQ(session.preferred_language(Provider::Google), "pt-BR");
    // Edge's only code, en-GB, becomes its preferred language.
    EXPECT_EQ(session.preferred_language(Provider::Edge), "en-GB");
    EXPECT_EQ(session.preferred_language(Provider::Local), "");
    // Once a catalogue holds voices, a code it lacks gets the text naming that code; pt-BR is
    // absent from this Edge list, which has only en-GB. The local list is still empty, so the
    // local provider keeps its own text.
    EXPECT_EQ(session.no_voice_text(Provider::Google, "xx-XX"), "Nenhuma voz para o idioma xx-XX");
    EXPECT_EQ(session.no_voice_text(Provider::Edge, "pt-BR"), "Nenhuma voz para o idioma pt-BR");
    EXPECT_EQ(session.no_voice_text(Provider::Local, "pt-BR"),
              kLocalProviderTexts.no_voices_status);
}

TEST(StatusTextsTest, EachProviderHasItsOwnWords) {
    // The count is inserted as is, with no singular form, so 1 gives 1 vozes.
    EXPECT_EQ(voices_loaded_status(Provider::Local, 1), "1 vozes carregadas");
    EXPECT_EQ(voices_loaded_status(Provider::Google, 12), "12 vozes online carregadas");
    EXPECT_EQ(voices_loaded_status(Provider::Edge, 0), "0 vozes online grátis carregadas");
    EXPECT_EQ(no_voices_status(Provider::Local), kLocalProviderTexts.no_voices_status);
    EXPECT_EQ(preview_status(Provider::Google), "Gerando prévia online...");
    EXPECT_EQ(preview_status(Provider::Edge), "Gerando prévia online grátis...");
    EXPECT_EQ(preview_status(Provider::Local), "Gerando prévia...");
    // The save text wraps whatever label it is given in parentheses.
    EXPECT_EQ(save_status("EchoLink (8000 Hz)"), "Gerando (EchoLink (8000 Hz))...");
}

}  // namespace
}  // namespace vozelim
