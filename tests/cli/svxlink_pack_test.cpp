// The SVXLink voice as vozelim-cli --pacote-svxlink writes it with the local engine. One pack
// is made before these tests run, into VOZELIM_SVXLINK_PACK (SVXLink itself plays it as
// well); the operator's tables are run here.

#include <gmock/gmock.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/clip_edits.h"
#include "audio/wav_convert.h"
#include "cli/cli_fixture.h"
#include "cli/svxlink_data.h"
#include "cli/svxlink_pack.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint32_t u16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

// What SVXLink's reader asks of a clip, and no more leniency than it: RIFF/WAVE, a "fmt "
// chunk of exactly 16 bytes for 16-bit mono PCM at 16000 Hz, then straight away the "data"
// chunk, every size field exact. Nothing when the file passes, else the first fault.
std::optional<std::string> strict_wav_fault(const std::string& bytes) {
    if (bytes.size() < 44)
        return "shorter than a header";
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0)
        return "no RIFF/WAVE with fmt first";
    if (u32(bytes, 4) != bytes.size() - 8)
        return "RIFF size " + std::to_string(u32(bytes, 4)) + " for a file of " +
               std::to_string(bytes.size());
    if (u32(bytes, 16) != 16)
        return "fmt chunk of " + std::to_string(u32(bytes, 16)) + " bytes";
    if (u16(bytes, 20) != 1 || u16(bytes, 22) != 1 || u32(bytes, 24) != 16000 ||
        u32(bytes, 28) != 32000 || u16(bytes, 32) != 2 || u16(bytes, 34) != 16)
        return "not 16-bit mono PCM at 16000 Hz";
    if (bytes.compare(36, 4, "data") != 0)
        return "no data chunk right after fmt";
    if (u32(bytes, 40) != bytes.size() - 44 || bytes.size() % 2 != 0)
        return "data size " + std::to_string(u32(bytes, 40)) + " for a file of " +
               std::to_string(bytes.size());
    if (bytes.size() == 44)
        return "no samples";
    return std::nullopt;
}

int peak_of(const std::string& bytes) {
    int peak = 0;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(u16(bytes, at));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// How many samples at each end are at or below the threshold trimming cuts at.
std::pair<std::size_t, std::size_t> silent_ends(const std::string& bytes) {
    const std::size_t count = bytes.size() < 44 ? 0 : (bytes.size() - 44) / 2;
    const auto silent = [&](std::size_t i) {
        return std::abs(static_cast<int>(static_cast<std::int16_t>(u16(bytes, 44 + 2 * i)))) <=
               kSilenceThreshold;
    };
    std::size_t lead = 0;
    while (lead < count && silent(lead))
        ++lead;
    std::size_t trail = 0;
    while (trail < count - lead && silent(count - 1 - trail))
        ++trail;
    return {lead, trail};
}

std::vector<cli::PackClip> our_clips() {
    std::vector<cli::TextProblem> problems;
    return cli::plan_svxlink_pack(cli::svxlink_data::clips_tsv.text(),
                                  cli::svxlink_data::pt_BR_tsv.text(), std::nullopt, problems);
}

// The pack made before the tests, or nothing when they run without it.
std::optional<fs::path> made_pack() {
    const fs::path folder = fs::u8path(VOZELIM_SVXLINK_PACK) / cli::kSvxlinkLanguage;
    if (!fs::is_directory(folder))
        return std::nullopt;
    return folder;
}

TEST(SvxlinkPack, EveryClipIsAWavSvxlinkAcceptsLevelledAtMinusSixAndEveryLinkLeadsToOne) {
    const auto pack = made_pack();
    if (!pack)
        GTEST_SKIP() << "no pack made at " << VOZELIM_SVXLINK_PACK;
    const auto clips = our_clips();
    ASSERT_GT(clips.size(), 584u);
    const int level = peak_for_level(-6);
    std::vector<std::string> faults;
    for (const auto& clip : clips) {
        const fs::path file = *pack / fs::u8path(clip.name + ".wav");
        if (clip.link) {
            std::error_code error;
            if (!fs::is_symlink(fs::symlink_status(file, error)) ||
                fs::read_symlink(file, error).generic_u8string() != *clip.link + ".wav") {
                faults.push_back(clip.name + ": not a link to " + *clip.link + ".wav");
                continue;
            }
            if (!fs::is_regular_file(fs::status(file, error)))
                faults.push_back(clip.name + ": a link to nothing");
        } else if (!fs::is_regular_file(fs::symlink_status(file))) {
            faults.push_back(clip.name + ": missing");
            continue;
        }
        const std::string bytes = read_all(file);
        if (const auto fault = strict_wav_fault(bytes))
            faults.push_back(clip.name + ": " + *fault);
        else if (peak_of(bytes) != level)
            faults.push_back(clip.name + ": peak " + std::to_string(peak_of(bytes)));
    }
    EXPECT_THAT(faults, IsEmpty());

    // Nothing else in the pack: no temporary file left, no clip of a name not in the list.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*pack)) {
        if (!entry.is_directory())
            ++files;
        EXPECT_EQ(entry.path().filename().u8string().rfind(".vozelim", 0), std::string::npos)
            << entry.path();
    }
    const std::vector<std::string> scripts{
        "locale.tcl",    "EchoLink.tcl",           "Frn.tcl",   "TclVoiceMail.tcl",
        "MetarInfo.tcl", "PropagationMonitor.tcl", "Module.tcl"};
    // And the index, vozelim.tsv.
    EXPECT_EQ(files, clips.size() + scripts.size() + 1);
    for (const auto& script : cli::svxlink_data::event_scripts) {
        EXPECT_EQ(read_all(*pack / "events.d" / script.file_name), script.script->text());
        EXPECT_THAT(scripts, ::testing::Contains(script.file_name));
    }
    // The grammar is the data's, byte for byte.
    EXPECT_EQ(read_all(*pack / "events.d" / "locale.tcl"),
              std::string(cli::svxlink_data::locale_tcl.text()));
}

// A link leads through links to links, within its context or out of it, to the clip with audio
// of its own; a loop or a missing clip leads nowhere.
TEST(SvxlinkPack, ALinkLeadsToTheClipAtTheEndOfItsChain) {
    const auto link = [](const char* name, const char* to) {
        return cli::PackClip{name, false, std::string(to), {}};
    };
    const std::vector<cli::PackClip> clips = {
        cli::PackClip{"Core/a", false, std::nullopt, "a"},
        link("Core/b", "a"),
        link("Core/c", "b"),
        link("Default/d", "../Core/c"),
        link("Core/loop1", "loop2"),
        link("Core/loop2", "loop1"),
        link("Core/gone", "nowhere"),
        cli::PackClip{"Default/a", false, std::nullopt, "a"},
        link("Default/e", "a"),
    };
    const std::pair<std::size_t, std::optional<std::string>> expected[] = {
        {0, "Core/a"},     {1, "Core/a"},     {2, "Core/a"},    {3, "Core/a"},    {4, std::nullopt},
        {5, std::nullopt}, {6, std::nullopt}, {7, "Default/a"}, {8, "Default/a"},
    };
    for (const auto& [at, target] : expected)
        EXPECT_EQ(cli::final_link_target(clips, clips[at]), target) << clips[at].name;
}

TEST(SvxlinkPack, TheStrictReaderRefusesWhatSvxlinkRefuses) {
    const auto header = test::mono16_header(16000, 4);
    const std::string good =
        std::string(header.begin(), header.end()) + "\x01" + '\0' + "\x02" + '\0';
    ASSERT_EQ(strict_wav_fault(good), std::nullopt);
    std::string wrong_rate = good;
    wrong_rate[24] = '\x22';
    std::string long_fmt = good.substr(0, 16) + std::string("\x12\x00\x00\x00", 4) +
                           good.substr(20, 16) + std::string(2, '\0') + good.substr(36);
    std::string riff_size = good;
    riff_size[4] = '\x30';
    std::string data_size = good;
    data_size[40] = '\x08';
    for (const std::string& bad : {wrong_rate, long_fmt, riff_size, data_size, good.substr(0, 46)})
        EXPECT_NE(strict_wav_fault(bad), std::nullopt);
}

class SvxlinkPackTextsTest : public test::CliFixture {};

TEST_F(SvxlinkPackTextsTest, LinesThatNameNoSpokenClipAreUsageErrorsBeforeAnythingIsMade) {
    write_text("textos.tsv",
               "# our repeater\n"
               "Core/online\tRepetidora PY2ABC no ar\n"
               "Core/onlnie\tno ar\n"
               "\n"
               "Default/phonetic_0\tzero\n"
               "Core/repeater\n");
    const auto result = cli({"--pacote-svxlink", "voz", "--textos", "textos.tsv"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err,
              "textos.tsv, linha 3: Core/onlnie: clipe desconhecido\n"
              "textos.tsv, linha 5: Default/phonetic_0: clipe sem áudio próprio (link para 0)\n"
              "textos.tsv, linha 6: Core/repeater: linha sem TAB entre o caminho e o texto\n"
              "vozelim-cli: 3 linhas de textos.tsv sem clipe da voz\n"
              "Use \"vozelim-cli --help\" para ver as opções.\n");
    EXPECT_EQ(files(), std::vector<std::string>{"textos.tsv"});
}

// --nivel reaches every clip. The clips the list trims keep no more than the trimming margin
// of silence at either end; the others are as the engine spoke them, as long as in the pack
// made at -6 dBFS (the level moves no sample across the threshold of a clip left untrimmed).
TEST_F(SvxlinkPackTextsTest, TheLevelReachesEveryClipAndOnlyTheListedOnesAreTrimmed) {
    const auto pack = made_pack();
    if (!pack)
        GTEST_SKIP() << "no pack made at " << VOZELIM_SVXLINK_PACK;
    const auto result = cli({"--pacote-svxlink", "voz", "--nivel", "-12", "--velocidade", "280"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const fs::path ours = fs::u8path(at("voz")) / cli::kSvxlinkLanguage;
    const int level = peak_for_level(-12);
    const std::size_t margin = 16000 * kTrimMarginMs / 1000;
    std::vector<std::string> faults;
    std::size_t trimmed = 0;
    for (const auto& clip : our_clips()) {
        if (clip.link)
            continue;
        const std::string bytes = read_all(ours / fs::u8path(clip.name + ".wav"));
        if (peak_of(bytes) != level)
            faults.push_back(clip.name + ": peak " + std::to_string(peak_of(bytes)));
        const auto [lead, trail] = silent_ends(bytes);
        if (clip.trim) {
            ++trimmed;
            if (lead > margin || trail > margin)
                faults.push_back(clip.name + ": " + std::to_string(lead) + " and " +
                                 std::to_string(trail) + " silent samples at its ends");
        } else if (bytes.size() != read_all(*pack / fs::u8path(clip.name + ".wav")).size()) {
            faults.push_back(clip.name + ": not as long as spoken");
        }
    }
    EXPECT_THAT(faults, IsEmpty());
    EXPECT_GT(trimmed, 500u);
}

// A clip that cannot be made (a folder stands at its name) is a failure of its own, and every
// link to it fails too instead of leading to the folder. A file where a link belongs (from a
// voice made before) gives way to the link.
TEST_F(SvxlinkPackTextsTest, LinksToAClipNotMadeFailAndLinksReplaceWhatWasThere) {
    const fs::path voice = fs::u8path(at("voz")) / cli::kSvxlinkLanguage / "Default";
    fs::create_directories(voice / "0.wav");
    write_text("voz/pt_BR/Default/phonetic_1.wav", "uma voz de antes");
    // Nor can a link take the place of a folder that holds something.
    fs::create_directories(voice / "phonetic_2.wav" / "dentro");
    const auto result = cli({"--pacote-svxlink", "voz", "--velocidade", "280"});
    EXPECT_EQ(result.exit_status, 1);
    const auto clips = our_clips();
    int failed = 2;
    for (const auto& clip : clips) {
        if (clip.link && cli::final_link_target(clips, clip) == "Default/0") {
            ++failed;
            EXPECT_THAT(result.err, HasSubstr("\n" + clip.name +
                                              ".wav: link para um clipe que não foi gerado\n"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(
                fs::u8path(at("voz")) / cli::kSvxlinkLanguage / fs::u8path(clip.name + ".wav"))))
                << clip.name;
        }
    }
    // Known from the list itself, not only through the function above.
    EXPECT_THAT(result.err,
                HasSubstr("\nDefault/phonetic_0.wav: link para um clipe que não foi gerado\n"));
    EXPECT_GT(failed, 2);
    // A failure names its clip, which is no line of any file the operator wrote.
    EXPECT_THAT(result.err, HasSubstr("\nDefault/0.wav: "));
    EXPECT_THAT(result.err, HasSubstr("\nDefault/phonetic_2.wav: Não foi possível criar o link: "));
    EXPECT_THAT(result.err, Not(HasSubstr("Linha ")));
    const int total = static_cast<int>(clips.size());
    EXPECT_THAT(result.err, HasSubstr("Lote: " + std::to_string(total - failed) + " de " +
                                      std::to_string(total) + " linhas geradas, " +
                                      std::to_string(failed) + " com falha\n"));
    EXPECT_EQ(fs::read_symlink(voice / "phonetic_1.wav").generic_u8string(), "1.wav");
}

TEST_F(SvxlinkPackTextsTest, TheOperatorsLineReplacesOursAndTheOthersStayOurs) {
    const auto pack = made_pack();
    if (!pack)
        GTEST_SKIP() << "no pack made at " << VOZELIM_SVXLINK_PACK;
    write_text("textos.tsv",
               "Core/online\tRepetidora PY2ABC de São Paulo no ar, em cento e quarenta e "
               "cinco vírgula trinta e cinco megahertz\n");
    // As the pack before the tests was made.
    const auto result =
        cli({"--pacote-svxlink", "voz", "--textos", "textos.tsv", "--velocidade", "280"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const auto clips = our_clips();
    EXPECT_THAT(result.err,
                HasSubstr("Lote: " + std::to_string(clips.size()) + " de " +
                          std::to_string(clips.size()) + " linhas geradas, 0 com falha\n"));
    const fs::path ours = fs::u8path(at("voz")) / cli::kSvxlinkLanguage;
    const std::string online = read_all(ours / "Core" / "online.wav");
    EXPECT_EQ(strict_wav_fault(online), std::nullopt);
    EXPECT_GT(online.size(), 2 * read_all(*pack / "Core" / "online.wav").size());
    // The others spoken from our texts: as long as in the pack made from ours alone (eSpeak
    // NG's samples themselves vary a little with what it spoke before).
    for (const char* same : {"Core/repeater.wav", "Default/7.wav", "Help/name.wav"}) {
        const double size = static_cast<double>(read_all(ours / same).size());
        const double before = static_cast<double>(read_all(*pack / same).size());
        EXPECT_NEAR(size / before, 1.0, 0.1) << same;
    }
}

}  // namespace
}  // namespace vozelim
