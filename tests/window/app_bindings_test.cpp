/*
 * Checks that the main window's widgets and the App's Observable values stay bound both ways
 * without echoing. Each test starts from AppFixture with one local voice delivered. It then
 * changes an entry, list, check box or slider by program, by keys, by the mouse wheel or through
 * the widget's own API. Observer runs are counted with count_writes to show that each change is
 * written exactly once. kEntries lets the same checks loop over the three text entries through
 * member pointers.
 */
#include <gmock/gmock.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "window/app_fixture.h"
#include "window/app_probe.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;

// Counts the runs of a value's observers from now on.
template <typename T>
std::shared_ptr<int> count_writes(Observable<T>& var) {
    // The counter is shared with the lambda, so the test reads the same int that the observer
    // increments.
    auto runs = std::make_shared<int>(0);
    var.observe([runs] { ++*runs; });
    return runs;
}

struct EntryCase {
    const char* name;
    // This member pointer into App lets one loop reach each entry's value.
    Observable<std::string> App::*var;
};

// Each entry is found by its label text, emoji included.
const EntryCase kEntries[] = {{"📁 Pasta:", &App::out_dir_var},
                              {"📝 Arquivo:", &App::filename_var},
                              {"🔑 API key:", &App::google_key_var}};

class AppBindingsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // One local voice is delivered before every test, so the window starts with a voice to
        // show.
        deliver(local::LocalVoicesEvent{{{"pt-br-id", "Zélia", "", {"pt-BR"}}}});
    }
};

// Assistive technology changes an entry through its text, with no keystroke at all.
TEST_F(AppBindingsTest, EntriesChangedWithoutKeystrokesWriteTheirValueOnce) {
    for (const auto& c : kEntries) {
        SCOPED_TRACE(c.name);
        auto* entry = find<QLineEdit>(c.name);
        Observable<std::string>& var = app->*c.var;
        // Counting starts here, so only the edits below are counted.
        const auto runs = count_writes(var);

        // setText, insert, del and clear each change the text with no key event, and each must
        // write once, which makes four runs.
        entry->setText("ditado");
        EXPECT_EQ(var.get(), "ditado");
        entry->insert("+mais");
        EXPECT_EQ(var.get(), "ditado+mais");
        entry->setSelection(0, 6);
        // Deleting the selected first six characters, "ditado", leaves "+mais".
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
    // Once the local engine's last command is answered, the status must name the path built from
    // the folder and the file name that was set without keys.
    answer_last(local);
    EXPECT_EQ(app->status_var.get(),
              "Gerado: " +
                  QDir::toNativeSeparators(QDir(out->path()).filePath("ditado.wav")).toStdString());
}

TEST_F(AppBindingsTest, TypingInsideAnEntryKeepsTheCursorWhereItIs) {
    for (const auto& c : kEntries) {
        SCOPED_TRACE(c.name);
        auto* entry = find<QLineEdit>(c.name);
        entry->setText("aviso.wav");
        // The cursor sits after "aviso" (5 characters), so "_01" goes in before ".wav".
        entry->setCursorPosition(5);
        const auto runs = count_writes(app->*c.var);
        QTest::keyClicks(entry, "_01");
        EXPECT_EQ((app->*c.var).get(), "aviso_01.wav");
        // Three keystrokes move the cursor from 5 to 8 and write three times. The cursor is left
        // where the typing put it.
        EXPECT_EQ(entry->cursorPosition(), 8);
        EXPECT_EQ(*runs, 3);
        // Backspace removes the "1" before the cursor and leaves it at 7.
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
        // Two program writes give two runs, so the update of the widget added no write of its own.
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
    // The switch to Edge makes the Edge engine ask for its voices once, and nothing more.
    EXPECT_THAT(edge->names(), ElementsAre("voices"));

    auto* box = find<QCheckBox>("✨ Normalizar áudio");
    const auto normalize_runs = count_writes(app->normalize_var);
    app->normalize_var.set(false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(*normalize_runs, 1);
    auto* high_quality_box = find<QCheckBox>("🎚 Reamostragem de alta qualidade");
    const auto high_quality_runs = count_writes(app->high_quality_var);
    app->high_quality_var.set(true);
    EXPECT_TRUE(high_quality_box->isChecked());
    EXPECT_EQ(*high_quality_runs, 1);

    auto* rate = find<QSlider>("⏩ Velocidade:");
    const auto rate_runs = count_writes(app->rate_var);
    app->rate_var.set(200.25);
    // The slider works in hundredths: 200.25 words per minute is position 20025, and the value
    // reads back unchanged.
    EXPECT_EQ(rate->value(), 20025);
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 200.25);
    EXPECT_EQ(*rate_runs, 1);
}

TEST_F(AppBindingsTest, ListsChangedWithoutAPickWriteTheirValueOnce) {
    const auto profile_runs = count_writes(app->profile_label_var);
    // Index 2 of the profile list is the SVXLink entry.
    app->profile_combo->setCurrentIndex(2);
    EXPECT_EQ(app->profile_label_var.get(), "SVXLink (16000 Hz)");
    EXPECT_EQ(*profile_runs, 1);

    // The provider switch itself follows the list, once.
    const auto provider_runs = count_writes(app->provider_var);
    app->provider_combo->setCurrentIndex(1);
    EXPECT_EQ(app->provider_var.get(), "Edge (Online Gratuito)");
    EXPECT_EQ(*provider_runs, 1);
    // A single "voices" request shows that the provider switch ran once.
    EXPECT_THAT(edge->names(), ElementsAre("voices"));
    EXPECT_FALSE(app->lang_row->isHidden());

    // A changed language shows that language's voices, as a pick of it does.
    deliver(edge::EdgeVoicesEvent{{{"pt-BR-FranciscaNeural", "Francisca", "Female", "pt-BR"},
                                   {"en-GB-SoniaNeural", "Sonia", "Female", "en-GB"}}});
    // The Edge list starts on pt-BR, so choosing en-GB is a change.
    ASSERT_EQ(app->language_var.get(), "pt-BR");
    app->lang_combo->setCurrentIndex(app->lang_combo->findText("en-GB"));
    EXPECT_EQ(app->language_var.get(), "en-GB");
    // Sonia is the only en-GB voice, shown by her name and gender.
    EXPECT_THAT(entries(app->voice_combo), ElementsAre("Sonia (Female)"));
    EXPECT_EQ(AppProbe::voice_id(*app), "en-GB-SoniaNeural");

    // Clearing the list's selection keeps the last voice label rather than writing an empty one.
    app->voice_combo->setCurrentIndex(-1);
    EXPECT_EQ(app->voice_label_var.get(), "Sonia (Female)");
}

// A pick raises both the index change and the activation; it is still one write. An
// activation of the entry already shown writes too, also right after a change made
// without a pick.
TEST_F(AppBindingsTest, PicksWriteOnceEvenOfTheEntryAlreadyShown) {
    const auto runs = count_writes(app->profile_label_var);
    // Down from the first profile moves to the next one, EchoLink, without a pick.
    QTest::keyClick(app->profile_combo, Qt::Key_Down);
    EXPECT_EQ(app->profile_label_var.get(), "EchoLink (8000 Hz)");
    EXPECT_EQ(*runs, 1);
    pick(app->profile_combo, "SVXLink (16000 Hz)");
    EXPECT_EQ(*runs, 2);
    // Picking the entry already shown still writes, which makes the third run.
    pick(app->profile_combo, "SVXLink (16000 Hz)");
    EXPECT_EQ(*runs, 3);

    // A program change back to index 0 adds a fourth run.
    app->profile_combo->setCurrentIndex(0);
    EXPECT_EQ(*runs, 4);
    // Queued events run first. The pick of the entry now shown must still write exactly once.
    QCoreApplication::processEvents();
    pick(app->profile_combo, "Normal (22050 Hz)");
    EXPECT_EQ(*runs, 5);
    EXPECT_EQ(app->profile_label_var.get(), "Normal (22050 Hz)");
}

TEST_F(AppBindingsTest, CheckBoxesAndSlidersChangedWithoutTheUserWriteTheirValue) {
    const std::pair<const char*, Observable<bool> App::*> boxes[] = {
        {"✨ Normalizar áudio", &App::normalize_var},
        {"🎚 Reamostragem de alta qualidade", &App::high_quality_var},
        {"🔤 Texto de rádio", &App::radio_text_var},
    };
    for (const auto& [text, var] : boxes) {
        SCOPED_TRACE(text);
        auto* box = find<QCheckBox>(text);
        const bool start = (app->*var).get();
        const auto runs = count_writes(app->*var);
        // setChecked, toggle and the space key are three ways to change a box, and each writes
        // once.
        box->setChecked(!start);
        EXPECT_EQ((app->*var).get(), !start);
        box->toggle();
        EXPECT_EQ((app->*var).get(), start);
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ((app->*var).get(), !start);
        EXPECT_EQ(*runs, 3);
    }

    auto* rate = find<QSlider>("⏩ Velocidade:");
    auto* volume = find<QSlider>("🔉 Volume:");
    const auto rate_runs = count_writes(app->rate_var);
    const auto volume_runs = count_writes(app->volume_var);
    rate->setValue(rate->maximum());
    // The sliders' ends are 280 words per minute for speed and 0.1 for volume.
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 280.0);
    volume->setValue(volume->minimum());
    EXPECT_DOUBLE_EQ(app->volume_var.get(), 0.1);
    EXPECT_EQ(*rate_runs, 1);
    EXPECT_EQ(*volume_runs, 1);
}

TEST_F(AppBindingsTest, SliderKeysMoveByWholeWordsPerMinuteAndHundredthsOfVolume) {
    struct Step {
        Qt::Key key;
        double expected;
    };
    auto* rate = find<QSlider>("⏩ Velocidade:");
    // Arrows move the speed by 1 and pages by 10, held between 80 and 280. From the End key's 280,
    // Right stays at 280 and PageDown gives 270.
    const Step rate_steps[] = {{Qt::Key_Right, 181},    {Qt::Key_Left, 180}, {Qt::Key_Left, 179},
                               {Qt::Key_Up, 180},       {Qt::Key_Down, 179}, {Qt::Key_PageUp, 189},
                               {Qt::Key_PageDown, 179}, {Qt::Key_End, 280},  {Qt::Key_Right, 280},
                               {Qt::Key_PageDown, 270}, {Qt::Key_Home, 80},  {Qt::Key_PageDown, 80},
                               {Qt::Key_PageUp, 90},    {Qt::Key_Right, 91}};
    for (const auto& step : rate_steps) {
        QTest::keyClick(rate, step.key);
        EXPECT_DOUBLE_EQ(app->rate_var.get(), step.expected) << step.key;
    }

    auto* volume = find<QSlider>("🔉 Volume:");
    // Arrows move the volume by 0.01 and pages by 0.1, held between 0.1 and 1.0. From 0.99,
    // PageDown gives 0.89.
    const Step volume_steps[] = {{Qt::Key_Right, 1.0},     {Qt::Key_Left, 0.99},
                                 {Qt::Key_PageDown, 0.89}, {Qt::Key_Up, 0.9},
                                 {Qt::Key_Home, 0.1},      {Qt::Key_Down, 0.1},
                                 {Qt::Key_Right, 0.11},    {Qt::Key_PageUp, 0.21},
                                 {Qt::Key_End, 1.0},       {Qt::Key_PageUp, 1.0}};
    for (const auto& step : volume_steps) {
        QTest::keyClick(volume, step.key);
        EXPECT_DOUBLE_EQ(app->volume_var.get(), step.expected) << step.key;
    }
}

// The mouse may leave the speed between whole numbers; keys keep that fraction and the
// request takes the whole part.
TEST_F(AppBindingsTest, SpeedBetweenWholeNumbersMovesByWholeStepsAndIsSentWhole) {
    auto* rate = find<QSlider>("⏩ Velocidade:");
    // 20050 hundredths is 200.5, and the half stays while keys move the speed by whole steps.
    rate->setValue(20050);
    ASSERT_DOUBLE_EQ(app->rate_var.get(), 200.5);
    QTest::keyClick(rate, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 201.5);
    QTest::keyClick(rate, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 191.5);
    // Volume goes down one page from 1.0 to 0.9.
    QTest::keyClick(find<QSlider>("🔉 Volume:"), Qt::Key_PageDown);

    type_text("Olá");
    click(app->btn_speak);
    // The speak button hands the local worker a save command that carries the settings.
    const frame::WorkerCommand& command = local->commands.back();
    ASSERT_EQ(command.cmd, "save");
    // 191.5 words per minute is sent as 191, the whole part.
    EXPECT_EQ(std::get<long long>(command.payload.at("rate")), 191);
    EXPECT_DOUBLE_EQ(std::get<double>(command.payload.at("volume")), 0.9);
}

// One notch of the wheel scrolls as many steps as the desktop's lines per notch.
TEST_F(AppBindingsTest, WheelNotchMovesTheSlidersByWholeSteps) {
    // Builds a wheel event with a vertical delta at the slider's centre and sends it straight to
    // the slider.
    const auto notch = [](QSlider* slider, int delta) {
        const QPointF centre(slider->width() / 2.0, slider->height() / 2.0);
        QWheelEvent event(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &event);
    };
    // One notch is 120 units of delta, and Qt moves a slider by wheelScrollLines single steps for
    // each notch.
    const int lines = QApplication::wheelScrollLines();
    notch(find<QSlider>("⏩ Velocidade:"), 120);
    // Speed starts at 180, so one notch up adds the line count. Volume starts at 1.0, so one notch
    // down removes that many hundredths.
    EXPECT_DOUBLE_EQ(app->rate_var.get(), 180.0 + lines);
    notch(find<QSlider>("🔉 Volume:"), -120);
    EXPECT_DOUBLE_EQ(app->volume_var.get(), (100 - lines) / 100.0);
}

}  // namespace
}  // namespace vozelim::test
