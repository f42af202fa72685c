/*
 * Tests the window's shell: how it starts, its grid of rows, how it resizes, and how widgets and
 * value variables mirror each other. Also covered are which widgets the busy state locks, how one
 * pump tick drains the event queue, what happens when a handler or dialog fails, and how closing
 * sends quit to the workers. The helpers build voice lists, errors not tied to any request, and an
 * answer to a request the window never made. describe_row reduces a row to comparable strings.
 * FailingHandlerTest adds a voice-label observer that throws, so a voice list fails inside the
 * pump.
 */
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <stdexcept>

#include "support/event_wait.h"
#include "window/app_fixture.h"
#include "window/app_probe.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The third VoiceInfo field is left empty; only the id, name and languages matter in these tests.
VoiceInfo voice(std::string id, std::string name, std::vector<std::string> languages = {}) {
    return VoiceInfo{std::move(id), std::move(name), "", std::move(languages)};
}

engines::UiEvent voices_event(std::vector<VoiceInfo> voices) {
    return local::LocalVoicesEvent{std::move(voices)};
}

engines::UiEvent error_with(std::string text) {
    // No request id, so the error is shown without ending any request.
    return frame::error_event(std::nullopt, std::move(text));
}

// An event the window takes no action on: the answer to a request it never made.
engines::UiEvent not_for_the_window() {
    // The request id matches nothing the window sent, so the window drops the answer.
    return google::GooglePreviewEvent{std::string("de ninguém"), true, "/nada.mp3"};
}

// What a row shows, left to right: texts of labels and buttons, and the kind and
// accessible name of the other widgets.
std::vector<std::string> describe_row(QWidget* row) {
    std::vector<std::string> items;
    QLayout* layout = row->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // Layout items without a widget, such as spacers, are skipped.
        QWidget* w = layout->itemAt(i)->widget();
        if (!w)
            continue;
        const std::string name = w->accessibleName().toStdString();
        // The order of the casts matters. QLabel and QPlainTextEdit both derive from QFrame, so
        // QFrame must come last or they would be reported as separators. The status label is named
        // by its objectName because its text changes.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            items.push_back(label->objectName() == "status_label" ? "status"
                                                                  : label->text().toStdString());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            items.push_back(button->text().toStdString());
        } else if (qobject_cast<QComboBox*>(w)) {
            items.push_back("list " + name);
        } else if (qobject_cast<QLineEdit*>(w)) {
            items.push_back("entry " + name);
        } else if (qobject_cast<QSlider*>(w)) {
            items.push_back("slider " + name);
        } else if (qobject_cast<QPlainTextEdit*>(w)) {
            items.push_back("text " + name);
        } else if (qobject_cast<QFrame*>(w)) {
            items.push_back("separator");
        }
    }
    return items;
}

class AppShellTest : public AppFixture {};

TEST_F(AppShellTest, StartsInTheLocalLayoutAskingForTheLocalVoices) {
    // The title must have something after the "Vozelim - " prefix, not just the prefix.
    EXPECT_TRUE(root->windowTitle().startsWith("Vozelim - "));
    EXPECT_GT(root->windowTitle().size(), QString("Vozelim - ").size());
    EXPECT_EQ(app->status_var.get(), "Carregando vozes...");
    // Only the local worker is asked for voices at start-up; the online workers get no command.
    EXPECT_THAT(local->names(), ElementsAre("voices"));
    EXPECT_THAT(google->names(), IsEmpty());
    EXPECT_THAT(edge->names(), IsEmpty());

    EXPECT_TRUE(app->google_row->isHidden());
    EXPECT_TRUE(app->lang_row->isHidden());
    EXPECT_TRUE(app->btn_reload_online->isHidden());
    // The manage button is shown exactly when the local provider's texts say voice settings exist.
    EXPECT_EQ(!app->btn_manage->isHidden(), kLocalProviderTexts.voice_settings);
    EXPECT_FALSE(app->btn_reload_local->isHidden());

    EXPECT_EQ(app->provider_var.get(), kLocalProvider);
    EXPECT_EQ(app->provider_combo->currentText().toStdString(), kLocalProvider);
    EXPECT_EQ(app->profile_label_var.get(), "Normal (22050 Hz)");
    EXPECT_EQ(app->profile_combo->currentText().toStdString(), "Normal (22050 Hz)");
    EXPECT_EQ(app->rate_var.get(), 180.0);
    EXPECT_EQ(app->volume_var.get(), 1.0);
    EXPECT_TRUE(app->normalize_var.get());
    EXPECT_FALSE(app->high_quality_var.get());
    EXPECT_FALSE(find<QCheckBox>("🎚 Reamostragem de alta qualidade")->isChecked());
    EXPECT_FALSE(app->radio_text_var.get());
    EXPECT_FALSE(find<QCheckBox>("🔤 Texto de rádio")->isChecked());
    EXPECT_EQ(app->filename_var.get(), "tts.wav");
    EXPECT_EQ(app->google_key_var.get(), "");
    EXPECT_EQ(app->language_var.get(), "");
    EXPECT_EQ(app->voice_label_var.get(), "");
    EXPECT_EQ(app->voice_combo->count(), 0);
    EXPECT_EQ(app->lang_combo->count(), 0);
}

TEST(AppStartTest, OutputFolderStartsAtTheWorkingDirectory) {
    AppServices services;
    // The factory records the last worker it made but never checks it; it only has to return a
    // working sink for each provider.
    FakeWorker* made = nullptr;
    const WorkerFactory factory = [&made](std::shared_ptr<engines::UiEventQueue>) {
        auto w = std::make_unique<FakeWorker>();
        made = w.get();
        return std::unique_ptr<frame::CommandSink>(std::move(w));
    };
    services.local_worker = services.google_worker = services.edge_worker = factory;
    services.dialogs = std::make_unique<FakeDialogs>();
    auto root = std::make_unique<QWidget>();
    auto* app = new App(root.get(), std::move(services));
    // With no output folder given, the folder is the current working directory, written with
    // native separators.
    EXPECT_EQ(app->out_dir_var.get(), QDir::toNativeSeparators(QDir::currentPath()).toStdString());
}

TEST_F(AppShellTest, RowsShowTheirTextsInOrder) {
    // The grid holding the rows is two parents above the provider list.
    auto* grid =
        qobject_cast<QGridLayout*>(app->provider_combo->parentWidget()->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 15);
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        rows.push_back(describe_row(grid->itemAtPosition(r, 0)->widget()));
    }
    const std::vector<std::vector<std::string>> expected = {
        {"Fonte:", "list Fonte:", "⟳ Atualizar online"},
        {"🔑 API key:", "entry 🔑 API key:", "☁ Carregar vozes"},
        {"🌐 Idioma:", "list 🌐 Idioma:"},
        {"🎙 Voz:", "list 🎙 Voz:", "⚙ Gerenciar", "⟳ Recarregar"},
        {"🎛 Perfil:", "list 🎛 Perfil:"},
        {"⏩ Velocidade:", "slider ⏩ Velocidade:", "🔉 Volume:", "slider 🔉 Volume:"},
        {"✨ Normalizar áudio", "🎚 Reamostragem de alta qualidade", "🔤 Texto de rádio"},
        {"📁 Pasta:", "entry 📁 Pasta:", "📂 Escolher"},
        {"📝 Arquivo:", "entry 📝 Arquivo:"},
        {"💬 Texto:"},
        {"text 💬 Texto:"},
        {"🔊 Ouvir", "💾 Gerar WAV", "📻 Preset EchoLink", "📡 Preset SVXLink"},
        {"status"},
        {"separator"},
    };
    // The last row is left out of the comparison; it is only required to hold one item with
    // non-empty text.
    EXPECT_THAT(std::vector(rows.begin(), rows.end() - 1), ElementsAreArray(expected));
    ASSERT_EQ(rows.back().size(), 1u);
    EXPECT_FALSE(rows.back().front().empty());
    EXPECT_EQ(app->google_row, grid->itemAtPosition(1, 0)->widget());
    EXPECT_EQ(app->lang_row, grid->itemAtPosition(2, 0)->widget());

    QStringList providers;
    for (int i = 0; i < app->provider_combo->count(); ++i)
        providers << app->provider_combo->itemText(i);
    EXPECT_EQ(providers,
              QStringList({kLocalProvider, "Edge (Online Gratuito)", "Google (Online)"}));
    QStringList profiles;
    for (int i = 0; i < app->profile_combo->count(); ++i)
        profiles << app->profile_combo->itemText(i);
    EXPECT_EQ(profiles,
              QStringList({"Normal (22050 Hz)", "EchoLink (8000 Hz)", "SVXLink (16000 Hz)"}));
    for (QComboBox* list : root->findChildren<QComboBox*>())
        EXPECT_FALSE(list->isEditable());
    // Minimum content lengths, in characters, that keep the lists from shrinking to their current
    // text.
    EXPECT_EQ(app->provider_combo->minimumContentsLength(), 22);
    EXPECT_EQ(app->lang_combo->minimumContentsLength(), 18);
    EXPECT_EQ(app->profile_combo->minimumContentsLength(), 26);
}

TEST_F(AppShellTest, KeyEntryMasksEveryCharacterWithABullet) {
    app->google_key_entry->setText("AIza-chave");
    EXPECT_EQ(app->google_key_entry->echoMode(), QLineEdit::Password);
    // Ten typed characters show as ten U+2022 bullets, one per character.
    EXPECT_EQ(app->google_key_entry->displayText(), QString(10, QChar(0x2022)));
}

TEST_F(AppShellTest, TextBoxWrapsAtWordsWithoutScrollBars) {
    EXPECT_EQ(app->text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(app->text->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(app->text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The text box is at least ten lines high in the widget's own font.
    EXPECT_GE(app->text->minimumHeight(), 10 * app->text->fontMetrics().lineSpacing());
}

TEST_F(AppShellTest, WiderWindowGrowsTheStretchingWidgetsOnly) {
    // The rows' natural width depends on the platform's fonts (wider with Windows' own than
    // with Linux's), their height must fit the window's minimum everywhere.
    const QSize start(std::max(820, root->minimumSizeHint().width()), 560);
    root->resize(start);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    EXPECT_LE(root->minimumSizeHint().height(), 560);
    auto* folder = find<QLineEdit>("📁 Pasta:");
    auto* rate = find<QSlider>("⏩ Velocidade:");
    auto* volume = find<QSlider>("🔉 Volume:");
    const int text_w = app->text->width(), text_h = app->text->height();
    const int folder_w = folder->width(), rate_w = rate->width();
    const QSize speak = app->btn_speak->size(), provider = app->provider_combo->size();
    const int svx_right = app->btn_svxlink->geometry().right();
    EXPECT_NEAR(rate->width(), volume->width(), 2);

    // Of the extra 200 × 140 pixels, the text box takes all of both; the folder entry takes the
    // full 200. The two sliders split the width, about 100 each, which is why they start equal
    // within 2 pixels. Buttons and the provider list keep their size: the speak button stays 10
    // pixels from the left and the SVXLink button moves right by 200.
    root->resize(start + QSize(200, 140));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->text->width(), text_w + 200);
    EXPECT_EQ(app->text->height(), text_h + 140);
    EXPECT_EQ(folder->width(), folder_w + 200);
    EXPECT_NEAR(rate->width(), rate_w + 100, 1);
    EXPECT_EQ(app->btn_speak->size(), speak);
    EXPECT_EQ(app->btn_speak->mapTo(root, QPoint(0, 0)).x(), 10);
    EXPECT_EQ(app->provider_combo->size(), provider);
    EXPECT_EQ(app->btn_svxlink->geometry().right(), svx_right + 200);

    // Without the local buttons the voice list reaches the right edge.
    pick(app->provider_combo, "Edge (Online Gratuito)");
    QCoreApplication::processEvents();
    // x position, in root coordinates, of the widget's last pixel column.
    const auto right_edge = [this](QWidget* w) {
        return w->mapTo(root, QPoint(w->width() - 1, 0)).x();
    };
    EXPECT_EQ(right_edge(app->voice_combo), right_edge(app->btn_svxlink));
}

TEST_F(AppShellTest, BusyStateTouchesExactlyTheListedWidgets) {
    // lock_window must disable exactly the first list. The second list must stay usable, so
    // settings, folder and text can still be edited during a request. Releasing enables the first
    // list again without making the lists editable or the key entry read-only.
    const std::vector<QWidget*> locked = {
        app->btn_speak,         app->btn_wav,       app->btn_echolink,     app->btn_svxlink,
        app->btn_reload_online, app->btn_manage,    app->btn_reload_local, app->provider_combo,
        app->voice_combo,       app->profile_combo, app->lang_combo,       app->google_key_entry};
    const std::vector<QWidget*> untouched = {find<QPushButton>("☁ Carregar vozes"),
                                             find<QSlider>("⏩ Velocidade:"),
                                             find<QSlider>("🔉 Volume:"),
                                             find<QCheckBox>("✨ Normalizar áudio"),
                                             find<QCheckBox>("🎚 Reamostragem de alta qualidade"),
                                             find<QCheckBox>("🔤 Texto de rádio"),
                                             find<QLineEdit>("📁 Pasta:"),
                                             find<QLineEdit>("📝 Arquivo:"),
                                             find<QPushButton>("📂 Escolher"),
                                             app->text};

    lock_window();
    for (QWidget* w : locked)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : untouched)
        EXPECT_TRUE(w->isEnabled()) << w->accessibleName().toStdString();

    release_window();
    for (QWidget* w : locked)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : untouched)
        EXPECT_TRUE(w->isEnabled());
    for (QComboBox* list :
         {app->provider_combo, app->voice_combo, app->profile_combo, app->lang_combo}) {
        EXPECT_FALSE(list->isEditable());
    }
    EXPECT_FALSE(app->google_key_entry->isReadOnly());
}

TEST_F(AppShellTest, OneTickHandlesEveryQueuedEventInOrderAndDropsAnswersToNoRequest) {
    // One delivery carries three events: the voice list fills the list, the answer to no request
    // is dropped, and the final error sets the status.
    deliver({voices_event({voice("a", "Ana"), voice("b", "Bia")}), not_for_the_window(),
             error_with("segundo")});
    EXPECT_EQ(app->voice_combo->count(), 2);
    EXPECT_EQ(app->status_var.get(), "segundo");

    app->status_var.set("antes");
    // A tick carrying only dropped answers changes neither the status nor the voice list.
    deliver({not_for_the_window(), not_for_the_window()});
    EXPECT_EQ(app->status_var.get(), "antes");
    EXPECT_EQ(app->voice_combo->count(), 2);
}

// A voice list whose handler fails inside the pump: the voice it selects is refused by an
// observer of the voice label.
class FailingHandlerTest : public AppShellTest {
  protected:
    void SetUp() override {
        AppShellTest::SetUp();
        // Any voice list that selects a voice changes the voice label and makes this observer
        // throw.
        app->voice_label_var.observe([] { throw std::runtime_error("seleção recusada"); });
    }
    static engines::UiEvent failing_event() { return voices_event({voice("a", "Ana")}); }
};

TEST_F(FailingHandlerTest, FailingHandlerIsContainedAndTheTickGoesOn) {
    // The window is locked first, so the enabled buttons afterwards show the failure also released
    // it.
    lock_window();
    deliver(failing_event());
    EXPECT_EQ(app->status_var.get(), "Erro interno: seleção recusada");
    EXPECT_TRUE(app->btn_speak->isEnabled());
    EXPECT_TRUE(app->provider_combo->isEnabled());

    const engines::UiEvent google_error = google::GoogleErrorEvent{"depois"};
    // The failing event comes first in the same tick, so "depois" shows the tick went on to handle
    // the next event.
    deliver({failing_event(), google_error});
    EXPECT_EQ(app->status_var.get(), "depois");
}

TEST_F(FailingHandlerTest, PumpKeepsTickingAfterAFailure) {
    // The events are put on the queue rather than delivered, and spin_events lets the window's own
    // polling take them. The second status shows polling kept running after the exception.
    events->put(failing_event());
    spin_events(250);
    EXPECT_EQ(app->status_var.get(), "Erro interno: seleção recusada");
    events->put(error_with("ainda vivo"));
    spin_events(250);
    EXPECT_EQ(app->status_var.get(), "ainda vivo");
}

TEST_F(AppShellTest, FailingDialogInAHandlerIsContained) {
    dialogs->fail = true;
    // The fatal event's dialog throws, and the handler turns that into the status line instead of
    // letting it escape.
    deliver(frame::FatalEvent{"sem motor"});
    EXPECT_EQ(app->status_var.get(), "Erro interno: dialog failed");
}

TEST_F(AppShellTest, CloseSendsQuitToTheThreeWorkersInOrderAndDestroysTheWindow) {
    std::vector<std::string> journal;
    // All three fakes write into one journal, so the order in which quit reached them can be
    // checked.
    for (auto [w, name] : {std::pair{local, "local"}, {google, "google"}, {edge, "edge"}}) {
        w->journal = &journal;
        w->name = name;
    }
    root->show();
    EXPECT_TRUE(root->close());
    // Runs the pending deferred deletions; root then reads null because the window widget is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_THAT(journal, ElementsAre("local:quit", "google:quit", "edge:quit"));
    EXPECT_TRUE(root.isNull());
}

TEST_F(AppShellTest, CloseSkipsTheWorkersBehindAFailedQuitYetDestroysTheWindow) {
    // Google's quit fails, so the workers after it in the close order are skipped. The test checks
    // only that the window is still destroyed.
    google->fail_submit = true;
    root->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(root.isNull());
}

TEST_F(AppShellTest, WidgetsWriteTheirValuesAndShowTheProgramsWrites) {
    auto* folder = find<QLineEdit>("📁 Pasta:");
    folder->clear();
    // Typing into the entry writes the variable; setting the variable rewrites the entry.
    QTest::keyClicks(folder, "saida");
    EXPECT_EQ(app->out_dir_var.get(), "saida");
    app->filename_var.set("aviso.wav");
    EXPECT_EQ(find<QLineEdit>("📝 Arquivo:")->text(), "aviso.wav");

    click(find<QCheckBox>("✨ Normalizar áudio"));
    EXPECT_FALSE(app->normalize_var.get());
    click(find<QCheckBox>("🎚 Reamostragem de alta qualidade"));
    EXPECT_TRUE(app->high_quality_var.get());
    click(find<QCheckBox>("🔤 Texto de rádio"));
    EXPECT_TRUE(app->radio_text_var.get());

    // The sliders move in fine steps, so the speed can stand between whole numbers.
    auto* rate = find<QSlider>("⏩ Velocidade:");
    // The slider's midpoint maps to 180 and its maximum to 280. One step above the midpoint
    // therefore lands strictly between 180 and 181, so a step is finer than one unit.
    rate->setValue(rate->minimum() + (rate->maximum() - rate->minimum()) / 2 + 1);
    EXPECT_GT(app->rate_var.get(), 180.0);
    EXPECT_LT(app->rate_var.get(), 181.0);
    rate->setValue(rate->maximum());
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 280.0);
    auto* volume = find<QSlider>("🔉 Volume:");
    volume->setValue(volume->minimum());
    EXPECT_DOUBLE_EQ(app->volume_var.get(), 0.1);
    // The volume runs from 0.1 to 1.0, so 0.55 is (0.55 − 0.1) / 0.9 = 0.5, the middle of the
    // slider.
    app->volume_var.set(0.55);
    EXPECT_NEAR(
        double(volume->value() - volume->minimum()) / (volume->maximum() - volume->minimum()), 0.5,
        1e-3);

    pick(app->profile_combo, "EchoLink (8000 Hz)");
    EXPECT_EQ(app->profile_label_var.get(), "EchoLink (8000 Hz)");
}

TEST_F(AppShellTest, ChooseFolderStartsAtTheFolderAndKeepsItOnCancel) {
    app->out_dir_var.set("/srv/audio");
    // The first dialog returns a folder and the second is cancelled. The cancel leaves "/srv/novo"
    // in both the variable and the entry.
    dialogs->folder_answers = {std::string("/srv/novo"), std::nullopt};
    click(find<QPushButton>("📂 Escolher"));
    EXPECT_EQ(app->out_dir_var.get(), "/srv/novo");
    EXPECT_EQ(find<QLineEdit>("📁 Pasta:")->text(), "/srv/novo");
    click(find<QPushButton>("📂 Escolher"));
    EXPECT_EQ(app->out_dir_var.get(), "/srv/novo");
    app->out_dir_var.set("");
    // With the folder empty, the dialog starts at the current working directory; folder_starts
    // records where each of the three dialogs began.
    AppProbe::choose_folder(*app);
    EXPECT_THAT(dialogs->folder_starts,
                ElementsAre("/srv/audio", "/srv/novo", QDir::currentPath().toStdString()));
}

TEST_F(AppShellTest, VoiceSettingsTryThePagesInOrderThenWarn) {
    click(app->btn_manage);
    // None of the three settings pages opens, so each is tried in this order and then one warning
    // is shown.
    EXPECT_THAT(platform->calls,
                ElementsAre("open:ms-settings:speech", "open:ms-settings:regionlanguage",
                            "open:ms-settings:optionalfeatures"));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "Atenção");
    EXPECT_EQ(dialogs->shown[0].message,
              "Não foi possível abrir as configurações do Windows nesta máquina.");

    platform->calls.clear();
    platform->shell_opens = true;
    click(app->btn_manage);
    // Once the first page opens, no other page is tried and no new warning is added.
    EXPECT_THAT(platform->calls, ElementsAre("open:ms-settings:speech"));
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

}  // namespace
}  // namespace vozelim::test
