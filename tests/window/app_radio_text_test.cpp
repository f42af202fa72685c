// The "🔤 Texto de rádio" box: off, every provider gets the text as typed; on, radio text,
// after the operator's dictionary when its file is there.

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include "window/app_fixture.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;

constexpr const char kTyped[] = "Aqui PY2ABC, 146.790 MHz, tom 67 Hz.";
constexpr const char kSaid[] =
    "Aqui Papa Yankee dois Alfa Bravo Charlie, cento e quarenta e seis vírgula sete nove zero "
    "megahertz, tom sessenta e sete hertz.";

class AppRadioTextTest : public AppFixture {
  protected:
    void customise(AppServices& services) override {
        config = std::make_unique<QTemporaryDir>();
        dictionary = QDir(config->path()).filePath("vozelim/dicionario.tsv").toStdString();
        services.dictionary_path = dictionary;
    }

    void SetUp() override {
        AppFixture::SetUp();
        deliver(local::LocalVoicesEvent{{{"pt-br-id", "Zélia", "", {"pt-BR"}}}});
    }

    void write_dictionary(const std::string& content) const {
        QDir().mkpath(QDir(config->path()).filePath("vozelim"));
        QFile file(QString::fromStdString(dictionary));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
    }

    // The text of the last request `sink` got, the window released again.
    std::string last_text(const FakeWorker* sink) {
        EXPECT_FALSE(sink->commands.empty());
        const std::string text = frame::payload_text(sink->commands.back().payload, "text");
        release_window();
        return text;
    }

    std::unique_ptr<QTemporaryDir> config;
    std::string dictionary;
};

TEST_F(AppRadioTextTest, EveryProviderGetsRadioTextOnlyWithTheBoxTicked) {
    auto* box = find<QCheckBox>("🔤 Texto de rádio");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(app->radio_text_var.get());
    type_text(kTyped);

    click(app->btn_speak);
    EXPECT_EQ(last_text(local), kTyped);
    click(box);
    EXPECT_TRUE(app->radio_text_var.get());
    click(app->btn_wav);
    EXPECT_EQ(last_text(local), kSaid);

    pick(app->provider_combo, "Edge (Online Gratuito)");
    deliver(edge::EdgeVoicesEvent{{{"pt-BR-FranciscaNeural", "Francisca", "Female", "pt-BR"}}});
    click(app->btn_speak);
    EXPECT_EQ(last_text(edge), kSaid);
    click(app->btn_echolink);
    EXPECT_EQ(last_text(edge), kSaid);

    app->google_key_var.set("chave");
    pick(app->provider_combo, "Google (Online)");
    deliver(google::GoogleVoicesEvent{{{"pt-BR-Neural2-A", "FEMALE", {"pt-BR"}}}});
    click(app->btn_svxlink);
    EXPECT_EQ(last_text(google), kSaid);
    click(box);
    click(app->btn_speak);
    EXPECT_EQ(last_text(google), kTyped);
}

TEST_F(AppRadioTextTest, TheDictionaryIsReadAtEachRequestAndNeverWritten) {
    const std::string content = "# do operador\nAqui\tDaqui fala\n";
    write_dictionary(content);
    click(find<QCheckBox>("🔤 Texto de rádio"));
    type_text(kTyped);
    click(app->btn_speak);
    EXPECT_EQ(last_text(local), std::string("Daqui fala") + (kSaid + 4));

    // Edited while the window runs: the next request reads the new lines. A file saved by
    // an older Windows editor is read as Windows-1252.
    write_dictionary("re:^Aqui\tEsta\xE7\xE3o\n");
    click(app->btn_speak);
    EXPECT_EQ(last_text(local), std::string("Estação") + (kSaid + 4));

    write_dictionary(content);
    const QDir folder(QString::fromStdString(dictionary).section('/', 0, -2));
    EXPECT_THAT(folder.entryList(QDir::Files | QDir::Hidden), ElementsAre("dicionario.tsv"));
    QFile file(QString::fromStdString(dictionary));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), content);
}

TEST_F(AppRadioTextTest, ABadDictionaryLineStopsTheRequestAndIsNamed) {
    write_dictionary("Aqui\tDaqui\nsem tabulação\n");
    click(find<QCheckBox>("🔤 Texto de rádio"));
    type_text(kTyped);
    const std::size_t sent = local->commands.size();
    click(app->btn_speak);
    EXPECT_EQ(local->commands.size(), sent);
    EXPECT_TRUE(app->btn_speak->isEnabled());
    EXPECT_EQ(app->status_var.get(),
              dictionary + ", linha 2: linha sem TAB entre a palavra e a pronúncia");
    EXPECT_THAT(temp_files(), ::testing::IsEmpty());

    // With the box off the dictionary is not read.
    click(find<QCheckBox>("🔤 Texto de rádio"));
    click(app->btn_speak);
    EXPECT_EQ(last_text(local), kTyped);
}

// The program reads the user's dictionary from the configuration folder: on Linux the one
// XDG_CONFIG_HOME names.
TEST(AppDictionaryPathTest, IsInTheUsersConfigurationFolder) {
    if (QSysInfo::kernelType() != QStringLiteral("linux"))
        GTEST_SKIP() << "XDG_CONFIG_HOME is read on Linux";
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool was_set = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const AppServices services = default_app_services();
    if (was_set)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(services.dictionary_path, (config.path() + "/vozelim/dicionario.tsv").toStdString());
}

}  // namespace
}  // namespace vozelim::test
