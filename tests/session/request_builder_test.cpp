/*
 * Checks the functions that turn the user's choices into worker commands, output paths and save
 * targets. build_command and build_voices_command produce a frame::WorkerCommand whose name and
 * payload are compared field by field with tables written here. build_dest_path, preset_file_name
 * and _profile_by_key decide where a WAV goes and at which rate, and profile_target and
 * preset_targets combine them. Expected paths are built with QDir's own path cleaning and native
 * separators, so the same checks hold on POSIX and Windows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "session/request_builder.h"
#include "session/save_targets.h"

namespace vozelim {
namespace {

// Every provider gets the same choices, so only the provider changes the command. The key has
// spaces on both sides and the expectations keep them, so the builder passes the key on untrimmed.
SynthesisChoices choices_for(Provider provider) {
    SynthesisChoices choices;
    choices.provider = provider;
    choices.text = "Olá, mundo!";
    choices.voice_id = "voz-1";
    choices.language_code = "pt-BR";
    choices.api_key = "  chave ";
    choices.rate = 200;
    choices.volume = 0.5;
    return choices;
}

TEST(RequestBuilderTest, EachProviderGetsItsOwnCommandAndPayload) {
    struct Case {
        Provider provider;
        Purpose purpose;
        int google_rate;
        frame::WorkerCommand expected;
    };
    // Edge turns rate 200 and volume 0.5 into the strings +11% and -50% and sends no purpose. The
    // local engine gets the command save, not synthesize, with the raw rate and volume. Only
    // Google names the purpose and a sample rate.
    const Case cases[] = {
        {Provider::Google,
         Purpose::Preview,
         8000,  // previews ignore the profile's rate
         {"synthesize",
          {{"purpose", std::string("preview")},
           {"request_id", std::string("id")},
           {"api_key", std::string("  chave ")},
           {"text", std::string("Olá, mundo!")},
           {"voice_name", std::string("voz-1")},
           {"language_code", std::string("pt-BR")},
           {"sample_rate", 24000LL},
           {"temp_path", std::string("/t.wav")}}}},
        {Provider::Google,
         Purpose::Save,
         16000,
         {"synthesize",
          {{"purpose", std::string("save")},
           {"request_id", std::string("id")},
           {"api_key", std::string("  chave ")},
           {"text", std::string("Olá, mundo!")},
           {"voice_name", std::string("voz-1")},
           {"language_code", std::string("pt-BR")},
           {"sample_rate", 16000LL},
           {"temp_path", std::string("/t.wav")}}}},
        {Provider::Edge,
         Purpose::Save,
         16000,
         {"synthesize",
          {{"request_id", std::string("id")},
           {"text", std::string("Olá, mundo!")},
           {"voice_id", std::string("voz-1")},
           {"rate", std::string("+11%")},
           {"volume", std::string("-50%")},
           {"temp_path", std::string("/t.wav")}}}},
        {Provider::Local,
         Purpose::Preview,
         24000,
         {"save",
          {{"request_id", std::string("id")},
           {"text", std::string("Olá, mundo!")},
           {"temp_path", std::string("/t.wav")},
           {"voice_id", std::string("voz-1")},
           {"rate", 200LL},
           {"volume", 0.5}}}},
    };
    for (const auto& c : cases) {
        // The local case passes 24000, which leaves no trace in its payload.
        const frame::WorkerCommand made =
            build_command(choices_for(c.provider), c.purpose, "id", "/t.wav", c.google_rate);
        EXPECT_EQ(made.cmd, c.expected.cmd);
        EXPECT_EQ(made.payload, c.expected.payload) << provider_label(c.provider);
    }
    // A preview and a save of the local engine or Edge carry the same fields.
    for (const Provider provider : {Provider::Local, Provider::Edge}) {
        // This call leaves out the rate argument, which neither of these providers uses.
        EXPECT_EQ(build_command(choices_for(provider), Purpose::Preview, "id", "/t.wav").payload,
                  build_command(choices_for(provider), Purpose::Save, "id", "/t.wav").payload);
    }
}

TEST(RequestBuilderTest, OnlyGoogleIsSentTheKeyWithTheVoiceList) {
    for (const Provider provider : {Provider::Local, Provider::Google, Provider::Edge}) {
        const frame::WorkerCommand made = build_voices_command(provider, "  chave ");
        EXPECT_EQ(made.cmd, "voices");
        const frame::Payload expected = provider == Provider::Google
                                            ? frame::Payload{{"api_key", std::string("  chave ")}}
                                            : frame::Payload{};
        EXPECT_EQ(made.payload, expected) << provider_label(provider);
    }
    // Without a key argument, Google still gets an api_key field, holding an empty string.
    EXPECT_EQ(build_voices_command(Provider::Google).payload,
              (frame::Payload{{"api_key", std::string()}}));
}

TEST(RequestBuilderTest, DestinationPathFollowsThePlatformRules) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // The spaces around the folder are deliberate: every expectation below is built from the
    // unpadded path, so build_dest_path must trim the folder.
    const std::string folder = "  " + out.path().toStdString() + "  ";
    const auto out_path = [&out](const char* name) {
        return QDir::toNativeSeparators(QDir(out.path()).filePath(name)).toStdString();
    };
    // Worked cases: a name with no extension gets .wav, and .WAV in any case is kept. Any other
    // extension stays in the name and .wav is added after it. A blank name becomes tts.wav, and
    // spaces around a name are dropped while its subfolders are kept.
    EXPECT_EQ(build_dest_path(folder, "aviso"), out_path("aviso.wav"));
    EXPECT_EQ(build_dest_path(folder, "Aviso.WAV"), out_path("Aviso.WAV"));
    EXPECT_EQ(build_dest_path(folder, "aviso.mp3"), out_path("aviso.mp3.wav"));
    EXPECT_EQ(build_dest_path(folder, "  "), out_path("tts.wav"));
    EXPECT_EQ(build_dest_path(folder, " sub/dir/a.wav "), out_path("sub/dir/a.wav"));
    // Paths come back in the platform's own form; on Windows /abs/x.wav is at the root of the
    // folder's drive: C:\abs\x.wav.
    const auto native = [](const QString& path) {
        return QDir::toNativeSeparators(path).toStdString();
    };
    // This takes the text before the first slash: for a path such as /tmp/x it is empty, and for
    // C:/x it is the drive.
    const QString drive = out.path().section('/', 0, 0);  // empty on POSIX
    EXPECT_EQ(build_dest_path(folder, "/abs/x.wav"), native(drive + "/abs/x.wav"));
    // The name is cleaned like a path: the repeated slash and the . disappear and b/.. cancels
    // out, which leaves sub/c.wav. A leading .. climbs out of the folder rather than being
    // refused.
    EXPECT_EQ(build_dest_path(folder, "sub//./b/../c"), out_path("sub/c.wav"));
    EXPECT_EQ(build_dest_path(folder, "../x"), native(QDir::cleanPath(out.path() + "/../x.wav")));
    // A blank folder means the current directory.
    EXPECT_EQ(build_dest_path(" ", "a.wav"), native(QDir::current().filePath("a.wav")));
}

TEST(RequestBuilderTest, PresetNamesUseTheStemAndProfilesFallBackToTheFirst) {
    // The file name is the stem, an underscore, the profile key and .wav. A blank name gives the
    // stem tts, and any folders and extension in the name are dropped.
    EXPECT_EQ(preset_file_name("aviso.wav", "echolink"), "aviso_echolink.wav");
    EXPECT_EQ(preset_file_name(" ", "svxlink"), "tts_svxlink.wav");
    EXPECT_EQ(preset_file_name("sub/dir/aviso.mp3", "svxlink"), "aviso_svxlink.wav");
    EXPECT_EQ(_profile_by_key("echolink").sample_rate, 8000);
    EXPECT_EQ(_profile_by_key("svxlink").sample_rate, 16000);
    // An unknown key falls back to the first profile instead of failing.
    EXPECT_EQ(_profile_by_key("nenhum"), AUDIO_PROFILES[0]);
}

TEST(RequestBuilderTest, TargetsOfAProfileAndOfPresets) {
    SaveOptions options;
    options.normalize = false;
    // The profile at index 2 is the 16000 Hz one, and the options are carried into the target
    // unchanged.
    const SaveTarget plain = profile_target("/x", "aviso", AUDIO_PROFILES[2], options);
    EXPECT_EQ(plain.dest_path, build_dest_path("/x", "aviso"));
    EXPECT_EQ(plain.target_rate, 16000);
    EXPECT_FALSE(plain.options.normalize);

    // There is one target per key, in the order given, each named by preset_file_name and set to
    // its profile's rate.
    const auto both = preset_targets("/x", "sub/aviso.mp3", {"echolink", "svxlink"}, options);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].dest_path, build_dest_path("/x", "aviso_echolink.wav"));
    EXPECT_EQ(both[0].target_rate, 8000);
    EXPECT_EQ(both[1].dest_path, build_dest_path("/x", "aviso_svxlink.wav"));
    EXPECT_EQ(both[1].target_rate, 16000);
    EXPECT_FALSE(both[1].options.normalize);
    // A blank folder ends up the same as an empty one, and the empty name takes the stem tts.
    const auto one = preset_targets(" ", "", {"svxlink"}, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].dest_path, build_dest_path("", "tts_svxlink.wav"));
}

TEST(ProviderTest, LabelsNameTheirProviderAndAnyOtherTextIsLocal) {
    for (const Provider provider : kProviders)
        EXPECT_EQ(provider_from_label(provider_label(provider)), provider);
    EXPECT_EQ(provider_label(Provider::Edge), std::string("Edge (Online Gratuito)"));
    EXPECT_EQ(provider_label(Provider::Google), std::string("Google (Online)"));
    EXPECT_EQ(provider_label(Provider::Local), std::string(kLocalProviderTexts.label));
    // Any text that is not a provider's label maps to Local, so this lookup never fails.
    EXPECT_EQ(provider_from_label("qualquer"), Provider::Local);
}

}  // namespace
}  // namespace vozelim
