/*
 * Tests how the main window fetches, lists and selects voices for the local, Google and Edge
 * providers. Each test drives widgets through the fixture's pick and click helpers and hands
 * worker answers to the window with deliver, as if a worker had replied. It then checks the status
 * text, the combos, the bound variables and the commands each worker received. The event wrappers
 * below turn voice vectors into UI events, and expect_layout checks which rows and buttons a
 * provider switch leaves visible.
 */
#include <gmock/gmock.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/voice_tables.h"
#include "window/app_fixture.h"
#include "window/app_probe.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each wrapper is for one voice record type, so a test names the provider whose list it delivers;
// the vector's element type decides which voices_event is called.
engines::UiEvent local_voices(std::vector<VoiceInfo> voices) {
    return voices_event(std::move(voices));
}

engines::UiEvent google_voices(std::vector<GoogleVoiceInfo> voices) {
    return voices_event(std::move(voices));
}

engines::UiEvent edge_voices(std::vector<EdgeVoiceInfo> voices) {
    return voices_event(std::move(voices));
}

class AppVoicesTest : public AppFixture {
  protected:
    // Each flag says whether that widget should be visible, so isHidden is negated. The manage
    // button is expected only when the local buttons show and kLocalProviderTexts.voice_settings
    // is set, so that expectation follows the table value.
    void expect_layout(bool google_row, bool lang_row, bool reload_online, bool local_buttons) {
        EXPECT_EQ(!app->google_row->isHidden(), google_row);
        EXPECT_EQ(!app->lang_row->isHidden(), lang_row);
        EXPECT_EQ(!app->btn_reload_online->isHidden(), reload_online);
        EXPECT_EQ(!app->btn_manage->isHidden(),
                  local_buttons && kLocalProviderTexts.voice_settings);
        EXPECT_EQ(!app->btn_reload_local->isHidden(), local_buttons);
    }
};

// A local list is delivered first, so the empty voice combo and label show that switching to
// Google clears them even though no voices command is sent.
TEST_F(AppVoicesTest, GoogleWithoutKeyAsksForOneAndSendsNothing) {
    deliver(local_voices({{"v", "Ana", "", {}}}));
    pick(app->provider_combo, "Google (Online)");
    EXPECT_EQ(app->provider_var.get(), "Google (Online)");
    expect_layout(true, true, true, false);
    EXPECT_EQ(app->status_var.get(), "Cole a API key e clique em Carregar vozes");
    EXPECT_THAT(google->names(), IsEmpty());
    EXPECT_EQ(app->voice_combo->count(), 0);
    EXPECT_EQ(app->voice_label_var.get(), "");
}

TEST_F(AppVoicesTest, GoogleWithKeyLoadsItsVoicesWithTheKeyAsTyped) {
    // Spaces and URL-special characters reach the voices payload exactly as typed, with no
    // trimming or escaping.
    QTest::keyClicks(app->google_key_entry, "  chave+=&% ");
    EXPECT_EQ(app->google_key_var.get(), "  chave+=&% ");
    pick(app->provider_combo, "Google (Online)");
    ASSERT_THAT(google->names(), ElementsAre("voices"));
    EXPECT_EQ(frame::payload_text(google->commands[0].payload, "api_key"), "  chave+=&% ");
    EXPECT_EQ(app->status_var.get(), "Carregando vozes online...");
}

// After a catalogue has arrived, returning to Google sends no second command (the count stays 1)
// and leaves the status alone. The voice list is still emptied, while the language entries and
// pt-BR survive.
TEST_F(AppVoicesTest, LoadedGoogleCatalogueIsNotAskedForAgain) {
    app->google_key_var.set("k");
    pick(app->provider_combo, "Google (Online)");
    deliver(google_voices(kGoogleCatalogue));
    pick(app->provider_combo, kLocalProvider);
    deliver(local_voices({{"v", "Ana", "", {}}}));
    app->status_var.set("antes");
    pick(app->provider_combo, "Google (Online)");
    EXPECT_EQ(google->names().size(), 1u);
    EXPECT_EQ(app->status_var.get(), "antes");
    EXPECT_EQ(app->voice_combo->count(), 0);
    EXPECT_EQ(app->voice_label_var.get(), "");
    EXPECT_EQ(app->language_var.get(), "pt-BR");
    EXPECT_THAT(entries(app->lang_combo), ElementsAre("en-US", "es-ES", "pt-BR"));
}

// Edge asks on its first selection. An empty answer makes the next selection ask again (two
// commands). After a non-empty catalogue, returning sends nothing (still two), yet the loading
// text is set and the voice list is empty.
TEST_F(AppVoicesTest, EdgeLoadsOnceAndAgainAfterAnEmptyList) {
    pick(app->provider_combo, "Edge (Online Gratuito)");
    expect_layout(false, true, true, false);
    EXPECT_THAT(edge->names(), ElementsAre("voices"));
    EXPECT_EQ(app->status_var.get(), "Carregando vozes online grátis...");

    deliver(edge_voices({}));
    EXPECT_EQ(app->status_var.get(), "Nenhuma voz online grátis encontrada");
    pick(app->provider_combo, "Edge (Online Gratuito)");
    EXPECT_THAT(edge->names(), ElementsAre("voices", "voices"));

    deliver(edge_voices(kEdgeCatalogue));
    pick(app->provider_combo, kLocalProvider);
    pick(app->provider_combo, "Edge (Online Gratuito)");
    EXPECT_EQ(edge->names().size(), 2u);
    EXPECT_EQ(app->status_var.get(), "Carregando vozes online grátis...");
    EXPECT_EQ(app->voice_combo->count(), 0);
}

// One voices command comes before the picks, and the switch back adds the second. Picking local
// while it is already selected still asks, which makes three.
TEST_F(AppVoicesTest, LocalAlwaysAsksAgainAndKeepsItsListUntilTheAnswer) {
    deliver(local_voices({{"v", "Ana", "", {}}}));
    pick(app->provider_combo, "Edge (Online Gratuito)");
    pick(app->provider_combo, kLocalProvider);
    expect_layout(false, false, false, true);
    EXPECT_THAT(local->names(), ElementsAre("voices", "voices"));
    EXPECT_EQ(app->status_var.get(), "Carregando vozes...");
    // Edge emptied the list; the local switch leaves it to the coming answer.
    EXPECT_EQ(app->voice_combo->count(), 0);
    pick(app->provider_combo, kLocalProvider);
    EXPECT_EQ(local->names().size(), 3u);
}

// A label is the name, then the gender in parentheses when it is non-empty, then the first
// language code in brackets. The three voices with a Brazilian code, written pt-BR or pt_br, come
// first. The first entry is selected, so the voice id becomes pt-ana, and the status counts all
// six.
TEST_F(AppVoicesTest, LocalVoicesPutBrazilianPortugueseFirstAndSelectIt) {
    deliver(local_voices({
        {"en-anna", "Anna", "Feminina", {"en-US"}},
        {"pt-zelia", "Zélia", "Feminina", {"pt-BR"}},
        {"en-bob", "bob", "", {}},
        {"pt-ana", "ana", "", {"pt-BR"}},
        {"pt-ana2", "Ana", "", {"pt_br"}},
        {"es-ale", "Álex", "", {}},
    }));
    EXPECT_THAT(entries(app->voice_combo),
                ElementsAre("ana [pt-BR]", "Ana [pt_br]", "Zélia (Feminina) [pt-BR]",
                            "Anna (Feminina) [en-US]", "bob", "Álex"));
    EXPECT_EQ(app->voice_label_var.get(), "ana [pt-BR]");
    EXPECT_EQ(app->voice_combo->currentText().toStdString(), "ana [pt-BR]");
    EXPECT_EQ(app->status_var.get(), "6 vozes carregadas");
    EXPECT_EQ(AppProbe::voice_id(*app), "pt-ana");
}

// Three voices give two entries because "Ana" repeats, and the label maps to the later id
// "second". The status counts entries, not voices received, and uses the same plural form for one.
TEST_F(AppVoicesTest, RepeatedLocalLabelsLeaveOneEntryWithTheLaterVoice) {
    deliver(local_voices(
        {{"first", "Ana", "", {}}, {"other", "Bia", "", {}}, {"second", "Ana", "", {}}}));
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("Ana", "Bia"));
    EXPECT_EQ(app->status_var.get(), "2 vozes carregadas");
    EXPECT_EQ(app->voice_label_var.get(), "Ana");
    EXPECT_EQ(AppProbe::voice_id(*app), "second");

    deliver(local_voices({{"solo", "Solo", "", {}}}));
    EXPECT_EQ(app->status_var.get(), "1 vozes carregadas");
}

// An empty answer empties the combo but leaves voice_label_var holding the previous label.
TEST_F(AppVoicesTest, EmptyLocalListKeepsTheSelectionText) {
    deliver(local_voices({{"z", "Zélia", "", {"pt-BR"}}}));
    deliver(local_voices({}));
    EXPECT_EQ(app->status_var.get(), kLocalProviderTexts.no_voices_status);
    EXPECT_EQ(app->voice_label_var.get(), "Zélia [pt-BR]");
    EXPECT_EQ(app->voice_combo->count(), 0);
}

// The language entries are the distinct codes in sorted order. The status counts all four voices,
// not only the two shown for pt-BR.
TEST_F(AppVoicesTest, GoogleCatalogueIsGroupedByLanguageWithPortugueseSelected) {
    app->google_key_var.set("k");
    pick(app->provider_combo, "Google (Online)");
    deliver(google_voices(kGoogleCatalogue));
    EXPECT_THAT(entries(app->lang_combo), ElementsAre("en-US", "es-ES", "pt-BR"));
    EXPECT_EQ(app->language_var.get(), "pt-BR");
    EXPECT_EQ(app->lang_combo->currentText().toStdString(), "pt-BR");
    EXPECT_THAT(entries(app->voice_combo),
                ElementsAre("pt-BR-Neural2-A (FEMALE)", "pt-BR-Wavenet-B (MALE)"));
    EXPECT_EQ(app->voice_label_var.get(), "pt-BR-Neural2-A (FEMALE)");
    EXPECT_EQ(app->status_var.get(), "4 vozes online carregadas");
    EXPECT_EQ(AppProbe::voice_id(*app), "pt-BR-Neural2-A");

    // The user picks another language; a voice with two codes is in both lists.
    pick(app->lang_combo, "en-US");
    EXPECT_THAT(entries(app->voice_combo),
                ElementsAre("en-US-Standard-C (FEMALE)", "multi-voice (NEUTRAL)"));
    // A language pick refills the voice list and selects its first entry.
    EXPECT_EQ(AppProbe::voice_id(*app), "en-US-Standard-C");
    pick(app->voice_combo, "multi-voice (NEUTRAL)");
    EXPECT_EQ(AppProbe::voice_id(*app), "multi-voice");
    EXPECT_EQ(AppProbe::language_code(*app), "en-US");
}

// The codes sort to de-DE before fr-FR, so de-DE is chosen even though it arrived second.
TEST_F(AppVoicesTest, GoogleListWithoutPortugueseSelectsTheFirstCode) {
    deliver(google_voices({{"b", "MALE", {"fr-FR"}}, {"a", "FEMALE", {"de-DE"}}}));
    EXPECT_EQ(app->language_var.get(), "de-DE");
    EXPECT_EQ(app->status_var.get(), "2 vozes online carregadas");
    deliver(google_voices({{"b", "MALE", {"fr-FR"}}}));
    EXPECT_EQ(app->status_var.get(), "1 vozes online carregadas");
}

// Only lang_combo is emptied. The language, the two voice entries and the label keep the values
// from the earlier catalogue.
TEST_F(AppVoicesTest, EmptyGoogleListClearsOnlyTheLanguageEntries) {
    deliver(google_voices(kGoogleCatalogue));
    deliver(google_voices({}));
    EXPECT_EQ(app->status_var.get(), "Nenhuma voz online encontrada");
    EXPECT_EQ(app->lang_combo->count(), 0);
    EXPECT_EQ(app->language_var.get(), "pt-BR");
    EXPECT_EQ(app->voice_combo->count(), 2);
    EXPECT_EQ(app->voice_label_var.get(), "pt-BR-Neural2-A (FEMALE)");
    // The catalogue itself is empty: switching to Google asks for the list again.
    app->google_key_var.set("chave");
    // Counting before the pick makes the check hold whatever was sent earlier.
    const std::size_t sent = google->commands.size();
    pick(app->provider_combo, "Google (Online)");
    ASSERT_EQ(google->commands.size(), sent + 1);
    EXPECT_EQ(google->commands.back().cmd, "voices");
}

// The Edge pick with a loaded catalogue leaves the voice list empty, so the language pick fills
// it. Entries are sorted by label, and the repeated "Clara" resolves to the later id "second".
TEST_F(AppVoicesTest, RepeatedOnlineLabelsLeaveOneEntryWithTheLaterName) {
    deliver(edge_voices({{"first", "Clara", "Female", "pt-BR"},
                         {"mid", "Bruno", "Male", "pt-BR"},
                         {"second", "Clara", "Female", "pt-BR"}}));
    pick(app->provider_combo, "Edge (Online Gratuito)");
    pick(app->lang_combo, "pt-BR");
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("Bruno (Male)", "Clara (Female)"));
    pick(app->voice_combo, "Clara (Female)");
    EXPECT_EQ(AppProbe::voice_id(*app), "second");
}

// The combo shows the display name with the gender, while the voice id is the short name
// (pt-BR-AntonioNeural). The status counts three voices across both locales.
TEST_F(AppVoicesTest, EdgeCatalogueByLocaleAndLanguagePicksRunOnTheSelectedProvider) {
    pick(app->provider_combo, "Edge (Online Gratuito)");
    deliver(edge_voices(kEdgeCatalogue));
    EXPECT_THAT(entries(app->lang_combo), ElementsAre("en-GB", "pt-BR"));
    EXPECT_EQ(app->language_var.get(), "pt-BR");
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("Microsoft Antonio Online (Male)",
                                                       "Microsoft Francisca Online (Female)"));
    EXPECT_EQ(AppProbe::voice_id(*app), "pt-BR-AntonioNeural");
    EXPECT_EQ(app->status_var.get(), "3 vozes online grátis carregadas");

    // Google's list arrives last: its codes are shown, but picking one while Edge is
    // selected looks in the Edge catalogue.
    deliver(google_voices(kGoogleCatalogue));
    pick(app->lang_combo, "en-US");
    EXPECT_EQ(app->voice_combo->count(), 0);
    EXPECT_EQ(app->voice_label_var.get(), "");
    EXPECT_EQ(AppProbe::voice_id(*app), "");
}

TEST_F(AppVoicesTest, LateLocalListStillReplacesTheVoiceList) {
    // The local list replaces the entries even though Edge stays selected.
    pick(app->provider_combo, "Edge (Online Gratuito)");
    deliver(edge_voices(kEdgeCatalogue));
    deliver(local_voices({{"v", "Ana", "", {}}}));
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("Ana"));
    EXPECT_EQ(AppProbe::voice_id(*app), "");  // the label is looked up among Edge voices
}

// With the window locked, an error event sets the status and shows a warning titled "Online" with
// the same text. Speak stays disabled, so the error does not unlock the window. With the dialog
// helper set to fail and an event with no text, the status falls back to "Erro".
TEST_F(AppVoicesTest, GoogleErrorShowsItsTextInStatusAndDialogWithoutReleasing) {
    lock_window();
    deliver(google::GoogleErrorEvent{"Informe a API key do Google."});
    EXPECT_EQ(app->status_var.get(), "Informe a API key do Google.");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, "warning");
    EXPECT_EQ(dialogs->shown[0].title, "Online");
    EXPECT_EQ(dialogs->shown[0].message, "Informe a API key do Google.");
    EXPECT_FALSE(app->btn_speak->isEnabled());

    dialogs->fail = true;
    deliver(google::GoogleErrorEvent{});
    EXPECT_EQ(app->status_var.get(), "Erro");
}

// An empty key opens a dialog and sends nothing. A key made only of spaces and a no-break space
// counts as empty too, so a second dialog appears. Once a real key is set, the button sends voices
// even while the window is locked.
TEST_F(AppVoicesTest, ReloadButtonsAskTheRightWorker) {
    auto* load_google = find<QPushButton>("☁ Carregar vozes");
    click(load_google);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "Online");
    EXPECT_EQ(dialogs->shown[0].message,
              "Cole a API key do Google Cloud TTS para carregar as vozes.");
    EXPECT_THAT(google->names(), IsEmpty());

    // While busy the Google button stays usable.
    app->google_key_var.set(" \u00a0 ");
    lock_window();
    click(load_google);
    EXPECT_EQ(dialogs->shown.size(), 2u);
    app->google_key_var.set("k");
    click(load_google);
    EXPECT_THAT(google->names(), ElementsAre("voices"));
    release_window();

    pick(app->provider_combo, "Edge (Online Gratuito)");
    click(app->btn_reload_online);
    EXPECT_THAT(edge->names(), ElementsAre("voices", "voices"));
    // The reload button asks again even though the switch has just asked, which makes three
    // commands.
    pick(app->provider_combo, "Google (Online)");  // with a key and nothing loaded: asks
    click(app->btn_reload_online);
    EXPECT_THAT(google->names(), ElementsAre("voices", "voices", "voices"));

    pick(app->provider_combo, kLocalProvider);
    app->status_var.set("x");
    // The local reload replaces any status with the loading text and sends voices to the local
    // worker.
    click(app->btn_reload_local);
    EXPECT_EQ(app->status_var.get(), "Carregando vozes...");
    EXPECT_EQ(local->names().back(), "voices");
}

}  // namespace
}  // namespace vozelim::test
