#include <gmock/gmock.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "window/app_fixture.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;

// Counts the runs of a value's observers from now on.
template <typename T>
std::shared_ptr<int> count_writes(Observable<T>& var) {
    auto runs = std::make_shared<int>(0);
    var.observe([runs] { ++*runs; });
    return runs;
}

struct EntryCase {
    const char* name;
    Observable<std::string> App::*var;
};

const EntryCase kEntries[] = {{"📁 Pasta:", &App::out_dir_var},
                              {"📝 Arquivo:", &App::filename_var},
                              {"🔑 API key:", &App::google_key_var}};

class AppBindingsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        UiEvent event = make_event("voices");
        event.voices = VoiceList{std::vector<VoiceInfo>{{"pt-br-id", "Zélia", "", {"pt-BR"}}}};
        deliver(event);
    }
};

// Assistive technology changes an entry through its text, with no keystroke at all.
TEST_F(AppBindingsTest, EntriesChangedWithoutKeystrokesWriteTheirValueOnce) {
    for (const auto& c : kEntries) {
        SCOPED_TRACE(c.name);
        auto* entry = find<QLineEdit>(c.name);
        Observable<std::string>& var = app->*c.var;
        const auto runs = count_writes(var);

        entry->setText("ditado");
        EXPECT_EQ(var.get(), "ditado");
        entry->insert("+mais");
        EXPECT_EQ(var.get(), "ditado+mais");
        entry->setSelection(0, 6);
        entry->del();
        EXPECT_EQ(var.get(), "+mais");
        entry->clear();
        EXPECT_EQ(var.get(), "");
        EXPECT_EQ(*runs, 4);
    }
}

TEST_F(AppBindingsTest, FileNameSetWithoutKeystrokesIsTheOneTheNextSaveUses) {
    app->out_dir_var.set(out->path().toStdString());
    type_text("Olá");
    find<QLineEdit>("📝 Arquivo:")->setText("ditado.wav");
    click(app->btn_wav);
    ASSERT_EQ(app->_pending_saves.size(), 1u);
    EXPECT_EQ(app->_pending_saves.begin()->second.dest_path,
              QDir::toNativeSeparators(QDir(out->path()).filePath("ditado.wav")).toStdString());
}

TEST_F(AppBindingsTest, TypingInsideAnEntryKeepsTheCursorWhereItIs) {
    for (const auto& c : kEntries) {
        SCOPED_TRACE(c.name);
        auto* entry = find<QLineEdit>(c.name);
        entry->setText("aviso.wav");
        entry->setCursorPosition(5);
        const auto runs = count_writes(app->*c.var);
        QTest::keyClicks(entry, "_01");
        EXPECT_EQ((app->*c.var).get(), "aviso_01.wav");
        EXPECT_EQ(entry->cursorPosition(), 8);
        EXPECT_EQ(*runs, 3);
        QTest::keyClick(entry, Qt::Key_Backspace);
        EXPECT_EQ((app->*c.var).get(), "aviso_0.wav");
        EXPECT_EQ(entry->cursorPosition(), 7);
    }
}

// A write of the program shows in the widget and runs the observers once: the widget's
// own change does not come back as a second write.
TEST_F(AppBindingsTest, ProgramWritesShowInTheWidgetsWithoutEchoing) {
    for (const auto& c : kEntries) {
        SCOPED_TRACE(c.name);
        auto* entry = find<QLineEdit>(c.name);
        const auto runs = count_writes(app->*c.var);
        (app->*c.var).set("programa");
        EXPECT_EQ(entry->text(), "programa");
        (app->*c.var).set("programa");
        EXPECT_EQ(*runs, 2);
    }

    const auto profile_runs = count_writes(app->profile_label_var);
    app->profile_label_var.set("SVXLink (16000 Hz)");
    EXPECT_EQ(app->profile_combo->currentText(), "SVXLink (16000 Hz)");
    EXPECT_EQ(*profile_runs, 1);

    const auto provider_runs = count_writes(app->provider_var);
    app->provider_var.set("Edge (Online Gratuito)");
    EXPECT_EQ(app->provider_combo->currentText(), "Edge (Online Gratuito)");
    EXPECT_EQ(*provider_runs, 1);
    EXPECT_THAT(edge->names(), ElementsAre("voices"));

    auto* box = find<QCheckBox>("✨ Normalizar áudio");
    const auto normalize_runs = count_writes(app->normalize_var);
    app->normalize_var.set(false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(*normalize_runs, 1);

    auto* rate = find<QSlider>("⏩ Velocidade:");
    const auto rate_runs = count_writes(app->rate_var);
    app->rate_var.set(200.25);
    EXPECT_EQ(rate->value(), 20025);
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 200.25);
    EXPECT_EQ(*rate_runs, 1);
}

TEST_F(AppBindingsTest, ListsChangedWithoutAPickWriteTheirValueOnce) {
    const auto profile_runs = count_writes(app->profile_label_var);
    app->profile_combo->setCurrentIndex(2);
    EXPECT_EQ(app->profile_label_var.get(), "SVXLink (16000 Hz)");
    EXPECT_EQ(*profile_runs, 1);

    // The provider switch itself follows the list, once.
    const auto provider_runs = count_writes(app->provider_var);
    app->provider_combo->setCurrentIndex(1);
    EXPECT_EQ(app->provider_var.get(), "Edge (Online Gratuito)");
    EXPECT_EQ(*provider_runs, 1);
    EXPECT_THAT(edge->names(), ElementsAre("voices"));
    EXPECT_FALSE(app->lang_row->isHidden());

    // A changed language shows that language's voices, as a pick of it does.
    UiEvent event = make_event("edge_voices");
    event.voices = VoiceList{
        std::vector<EdgeVoiceInfo>{{"pt-BR-FranciscaNeural", "Francisca", "Female", "pt-BR"},
                                   {"en-GB-SoniaNeural", "Sonia", "Female", "en-GB"}}};
    deliver(event);
    ASSERT_EQ(app->language_var.get(), "pt-BR");
    app->lang_combo->setCurrentIndex(app->lang_combo->findText("en-GB"));
    EXPECT_EQ(app->language_var.get(), "en-GB");
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("Sonia (Female)"));
    EXPECT_EQ(app->_get_voice_id(), "en-GB-SoniaNeural");

    app->voice_combo->setCurrentIndex(-1);
    EXPECT_EQ(app->voice_label_var.get(), "Sonia (Female)");
}

// A pick raises both the index change and the activation; it is still one write. An
// activation of the entry already shown writes too, also right after a change made
// without a pick.
TEST_F(AppBindingsTest, PicksWriteOnceEvenOfTheEntryAlreadyShown) {
    const auto runs = count_writes(app->profile_label_var);
    QTest::keyClick(app->profile_combo, Qt::Key_Down);
    EXPECT_EQ(app->profile_label_var.get(), "EchoLink (8000 Hz)");
    EXPECT_EQ(*runs, 1);
    pick(app->profile_combo, "SVXLink (16000 Hz)");
    EXPECT_EQ(*runs, 2);
    pick(app->profile_combo, "SVXLink (16000 Hz)");
    EXPECT_EQ(*runs, 3);

    app->profile_combo->setCurrentIndex(0);
    EXPECT_EQ(*runs, 4);
    QCoreApplication::processEvents();
    pick(app->profile_combo, "Normal (22050 Hz)");
    EXPECT_EQ(*runs, 5);
    EXPECT_EQ(app->profile_label_var.get(), "Normal (22050 Hz)");
}

TEST_F(AppBindingsTest, CheckBoxAndSlidersChangedWithoutTheUserWriteTheirValue) {
    auto* box = find<QCheckBox>("✨ Normalizar áudio");
    const auto normalize_runs = count_writes(app->normalize_var);
    box->setChecked(false);
    EXPECT_FALSE(app->normalize_var.get());
    box->toggle();
    EXPECT_TRUE(app->normalize_var.get());
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(app->normalize_var.get());
    EXPECT_EQ(*normalize_runs, 3);

    auto* rate = find<QSlider>("⏩ Velocidade:");
    auto* volume = find<QSlider>("🔉 Volume:");
    const auto rate_runs = count_writes(app->rate_var);
    const auto volume_runs = count_writes(app->volume_var);
    rate->setValue(rate->maximum());
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 280.0);
    volume->setValue(volume->minimum());
    EXPECT_DOUBLE_EQ(app->volume_var.get(), 0.1);
    EXPECT_EQ(*rate_runs, 1);
    EXPECT_EQ(*volume_runs, 1);
}

}  // namespace
}  // namespace vozelim::test
