/*
 * Checks the WAV reader, writer and file helpers against byte-exact files built in memory.
 * parse_wav must find the fmt and data chunks among other chunks, keep only the whole frames
 * present, and throw WavError on anything that is not integer PCM. write_wav must write the
 * 44-byte canonical header, pad odd data, and replace files without leaving anything beside them.
 * Each case is assembled from the builder's riff, chunk, fmt_body and le pieces, so its bytes are
 * stated exactly. Further tests cover create_exclusive, names outside ASCII through writing and
 * conversion, and create_parent_folders.
 */
#include "audio/wav_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/file_io.h"
#include "audio/temp_folder.h"
#include "audio/wav_convert.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using test::Bytes;
using test::chunk;
using test::fmt_body;
using test::le;
using test::operator+;
using test::riff;
using test::text;

// KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT.
Bytes subformat(int tag) {
    // The two-byte tag goes first and fourteen fixed bytes follow, so only the tag tells the PCM
    // and float subtypes apart.
    return le(tag, 2) + Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
}

// Builds a WAVE_FORMAT_EXTENSIBLE body: cbSize 22, valid bits equal to the full sample width, a
// channel mask of 4 for mono and 3 otherwise, then the subformat.
Bytes extensible_fmt(int channels, int rate, int width, int sub_tag) {
    return fmt_body(0xFFFE, channels, rate, width) + le(22, 2) + le(width * 8, 2) +
           le(channels == 1 ? 4 : 3, 4) + subformat(sub_tag);
}

// Eight bytes hold whole frames for every frame size used with it below (1, 2 and 4 bytes), so
// each layout expects all of them back.
const Bytes kSamples = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(ParseWav, FindsFmtAndDataAmongOtherChunks) {
    struct Layout {
        const char* name;
        Bytes file;
        WavFormat format;
    };
    // Widths 1 to 4 and both plain and extensible tags are accepted; the 3-byte "afsp" chunk makes
    // the parser step over an odd-sized chunk before it reaches data.
    const Layout layouts[] = {
        {"canonical", test::pcm_wav(2, 2, 44100, kSamples), {2, 2, 44100}},
        {"LIST and JUNK first",
         riff(chunk("LIST", text("INFOISFT")) + chunk("JUNK", Bytes(28, 0)) +
              chunk("fmt ", fmt_body(1, 1, 8000, 1)) + chunk("data", kSamples)),
         {1, 1, 8000}},
        {"odd chunk with its pad byte",
         riff(chunk("fmt ", fmt_body(1, 1, 16000, 2)) + chunk("afsp", Bytes(3, 'x')) +
              chunk("data", kSamples)),
         {1, 2, 16000}},
        {"fmt with cbSize",
         riff(chunk("fmt ", fmt_body(1, 2, 22050, 1) + le(0, 2)) + chunk("data", kSamples)),
         {2, 1, 22050}},
        {"extensible PCM",
         riff(chunk("fmt ", extensible_fmt(1, 48000, 4, 1)) + chunk("data", kSamples)),
         {1, 4, 48000}},
        {"24-bit", test::pcm_wav(1, 3, 96000, Bytes{1, 2, 3, 4, 5, 6}), {1, 3, 96000}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const WavView view = parse_wav(layout.file.data(), layout.file.size());
        EXPECT_EQ(view.format.channels, layout.format.channels);
        EXPECT_EQ(view.format.sample_width, layout.format.sample_width);
        EXPECT_EQ(view.format.sample_rate, layout.format.sample_rate);
        // Six bytes for the 24-bit layout, because eight would not be whole 3-byte frames.
        const Bytes expected = layout.format.sample_width == 3 ? Bytes{1, 2, 3, 4, 5, 6} : kSamples;
        EXPECT_EQ(Bytes(view.data, view.data + view.data_size), expected);
    }
}

TEST(ParseWav, KeepsTheWholeFramesThatAreThere) {
    // The data chunk claims 1000 bytes; 7 are there, so three 16-bit frames.
    const Bytes file = riff(chunk("fmt ", fmt_body(1, 1, 8000, 2))) + text("data") + le(1000, 4) +
                       Bytes{1, 2, 3, 4, 5, 6, 7};
    const WavView view = parse_wav(file.data(), file.size());
    EXPECT_EQ(view.data_size, 6u);
    // The view points into the caller's buffer, just past the 8-byte data header, rather than
    // owning a copy.
    EXPECT_EQ(view.data, file.data() + file.size() - 7);
}

TEST(ParseWav, RefusesWhatIsNotAPcmWavFile) {
    const Bytes fmt = chunk("fmt ", fmt_body(1, 1, 8000, 2));
    const Bytes data = chunk("data", kSamples);
    struct Bad {
        const char* name;
        Bytes file;
    };
    // "fmt too short" keeps 14 body bytes, below the 16 a PCM fmt needs; "fmt past the end" keeps
    // the 8-byte header and 10 of the 16 bytes it promises; the 0xFFFFFFF0 LIST size is so large
    // that adding it to an offset must not wrap past the check.
    const Bad bad[] = {
        {"empty", {}},
        {"not RIFF", text("RIFX") + le(36, 4) + text("WAVE") + fmt + data},
        {"not WAVE", text("RIFF") + le(36, 4) + text("AVI ") + fmt + data},
        {"no chunks", riff({})},
        {"no fmt", riff(chunk("LIST", text("INFO")))},
        {"data before fmt", riff(data + fmt)},
        {"no data", riff(fmt + chunk("LIST", text("INFO")))},
        {"fmt too short", riff(chunk("fmt ", Bytes(fmt.begin() + 8, fmt.begin() + 22)) + data)},
        {"float", riff(chunk("fmt ", fmt_body(3, 1, 8000, 4)) + data)},
        {"extensible float", riff(chunk("fmt ", extensible_fmt(1, 8000, 4, 3)) + data)},
        {"extensible too short", riff(chunk("fmt ", fmt_body(0xFFFE, 1, 8000, 2)) + data)},
        {"no channels", riff(chunk("fmt ", fmt_body(1, 0, 8000, 2)) + data)},
        {"zero rate", riff(chunk("fmt ", fmt_body(1, 1, 0, 2)) + data)},
        {"zero width", riff(chunk("fmt ", fmt_body(1, 1, 8000, 0)) + data)},
        {"five-byte samples", riff(chunk("fmt ", fmt_body(1, 1, 8000, 5)) + data)},
        {"fmt past the end", riff(Bytes(fmt.begin(), fmt.begin() + 18))},
        {"chunk past the end", riff(fmt + text("LIST") + le(0xFFFFFFF0u, 4) + text("INFO"))},
        {"cut chunk header", riff(fmt + text("dat"))},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        try {
            parse_wav(b.file.data(), b.file.size());
            ADD_FAILURE() << "accepted";
        } catch (const WavError& e) {
            // Any other exception type escapes the catch and fails the test, so each refusal must
            // be a WavError with a message.
            EXPECT_NE(std::string(e.what()), "");
        }
    }
}

// Cuts the file at every length from 0 to whole, including cuts inside the data chunk, which is
// last.
TEST(ParseWav, EveryTruncationFailsCleanlyOrKeepsWholeFrames) {
    const Bytes file = riff(chunk("LIST", text("INFOabc")) +
                            chunk("fmt ", fmt_body(1, 2, 8000, 2)) + chunk("data", kSamples));
    for (std::size_t size = 0; size <= file.size(); ++size) {
        const Bytes prefix(file.begin(), file.begin() + size);
        try {
            const WavView view = parse_wav(prefix.data(), prefix.size());
            // Frames here are 2 channels of 2 bytes, so any data kept must be a multiple of 4
            // bytes.
            EXPECT_EQ(view.data_size % 4, 0u);
            EXPECT_LE(view.data + view.data_size, prefix.data() + prefix.size());
        } catch (const WavError&) {
        }
    }
}

TEST(LooksLikeWav, TellsRiffWaveFromOtherBytes) {
    const Bytes wav = test::pcm_wav(1, 2, 8000, kSamples);
    EXPECT_TRUE(looks_like_wav(wav.data(), wav.size()));
    // Twelve bytes, "RIFF", the size and "WAVE", are enough to decide; eleven are not.
    EXPECT_TRUE(looks_like_wav(wav.data(), 12));
    EXPECT_FALSE(looks_like_wav(wav.data(), 11));
    const Bytes mp3 = text("ID3\x04") + Bytes(20, 0);
    EXPECT_FALSE(looks_like_wav(mp3.data(), mp3.size()));
}

TEST(WriteWav, WritesTheCanonicalHeader) {
    test::TempFolder folder;
    const Bytes samples = {0x10, 0x20, 0x30, 0x40};
    write_wav(folder.file("a.wav"), {2, 2, 24000}, samples.data(), samples.size());
    // RIFF size 40 = 4 ("WAVE") + 24 (fmt chunk) + 8 (data header) + 4 samples; byte rate 24000 ×
    // 2 × 2 = 96000, block align 4, 16 bits.
    const Bytes expected = text("RIFF") + le(40, 4) + text("WAVEfmt ") + le(16, 4) + le(1, 2) +
                           le(2, 2) + le(24000, 4) + le(96000, 4) + le(4, 2) + le(16, 2) +
                           text("data") + le(4, 4) + samples;
    EXPECT_EQ(test::read_bytes(folder.file("a.wav")), expected);
}

TEST(WriteWav, PadsAnOddDataChunk) {
    test::TempFolder folder;
    const Bytes samples = {1, 2, 3};
    write_wav(folder.file("odd.wav"), {1, 1, 8000}, samples.data(), samples.size());
    const Bytes file = test::read_bytes(folder.file("odd.wav"));
    // The RIFF size counts the pad byte (4 + 24 + 8 + 3 + 1 = 40), while the data size stays 3 and
    // the parser returns just those 3 bytes.
    const Bytes expected = text("RIFF") + le(40, 4) + text("WAVEfmt ") + le(16, 4) + le(1, 2) +
                           le(1, 2) + le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) +
                           text("data") + le(3, 4) + samples + Bytes{0};
    EXPECT_EQ(file, expected);
    const WavView view = parse_wav(file.data(), file.size());
    EXPECT_EQ(view.data_size, 3u);
}

TEST(WriteWav, ReplacesAnExistingFileAndLeavesNothingElse) {
    test::TempFolder folder;
    test::write_bytes(folder.file("a.wav"), text("old contents"));
    const Bytes samples = {1, 0};
    write_wav(folder.file("a.wav"), {1, 2, 8000}, samples.data(), samples.size());
    // 44 header bytes plus 2 samples; only a.wav remains, so no temporary file was left behind.
    EXPECT_EQ(test::read_bytes(folder.file("a.wav")).size(), 46u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.wav"});
}

TEST(WriteWav, FailsWithoutTouchingAnythingWhenTheNameIsAFolder) {
    test::TempFolder folder;
    std::filesystem::create_directory(folder.file("taken.wav"));
    test::write_bytes(folder.file("taken.wav/inside.txt"), text("keep"));
    const Bytes samples = {1, 0};
    EXPECT_THROW(write_wav(folder.file("taken.wav"), {1, 2, 8000}, samples.data(), samples.size()),
                 WavError);
    // Neither the folder nor its content changes, and no temporary file is left next to it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.wav"});
    EXPECT_EQ(test::read_bytes(folder.file("taken.wav/inside.txt")), text("keep"));
}

TEST(WriteWav, RefusesAFormatAWavCannotHold) {
    test::TempFolder folder;
    const Bytes samples = {1, 0};
    for (const WavFormat& format :
         {WavFormat{0, 2, 8000}, WavFormat{1, 5, 8000}, WavFormat{1, 2, 0}}) {
        EXPECT_THROW(write_wav(folder.file("x.wav"), format, samples.data(), samples.size()),
                     WavError);
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(CreateExclusive, RefusesANameThatIsTakenAndLeavesItsFileAlone) {
    test::TempFolder folder;
    const std::string path = folder.file("new.tmp");
    std::FILE* first = create_exclusive(path, true);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(std::fwrite("kept", 1, 4, first), 4u);
    ASSERT_EQ(std::fclose(first), 0);
    for (bool private_file : {true, false}) {
        // Cleared first so that a stale EEXIST cannot pass the check.
        errno = 0;
        std::FILE* second = create_exclusive(path, private_file);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(errno, EEXIST);
        if (second != nullptr) {
            std::fclose(second);
        }
    }
    // Neither failed attempt truncated or replaced the first file's contents.
    EXPECT_EQ(test::read_bytes(path), text("kept"));
}

// Names in UTF-8 reach the file system whole, on every platform (UTF-16 on Windows).
TEST(WriteWav, WritesAndConvertsUnderNamesOutsideAscii) {
    namespace fs = std::filesystem;
    test::TempFolder folder;
    const fs::path sub = folder.path() / fs::u8path(u8"Gravações Кириллица 🎙");
    const std::string source = (sub / fs::u8path(u8"fonte ç.wav")).u8string();
    const std::string dest = (sub / fs::u8path(u8"saída 📻.wav")).u8string();
    create_parent_folders(source);
    const Bytes samples = {0x10, 0x00, 0x20, 0x00};
    write_wav(source, {1, 2, 8000}, samples.data(), samples.size());
    // Writing again over a file that exists covers the replacing path under these names as well.
    write_wav(source, {1, 2, 8000}, samples.data(), samples.size());  // over itself
    convert_wav_pcm16_mono(source, dest, 8000, false);
    std::FILE* file = open_for_reading(dest);
    ASSERT_NE(file, nullptr);
    // Reads up to 100 bytes, more than the 48 expected, so any extra output would show.
    Bytes read(100);
    read.resize(std::fread(read.data(), 1, read.size(), file));
    std::fclose(file);
    // The source is already 16-bit mono at 8000 Hz, so the samples come through unchanged.
    EXPECT_EQ(read, test::mono16_header(8000, 4) + samples);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sub)) {
        names.push_back(entry.path().filename().u8string());
    }
    std::sort(names.begin(), names.end());
    // Only the two named files are in the folder, so neither write nor conversion left a temporary
    // file.
    EXPECT_EQ(names, (std::vector<std::string>{u8"fonte ç.wav", u8"saída 📻.wav"}));
}

TEST(CreateParentFolders, CreatesEveryMissingFolder) {
    test::TempFolder folder;
    create_parent_folders(folder.file("a/b/c/out.wav"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a/b/c"));
    create_parent_folders(folder.file("a/b/c/out.wav"));  // existing folders are no error
    // A name with no folder part needs nothing made and must not throw.
    create_parent_folders("relative.wav");
}

TEST(CreateParentFolders, FailsWhereAFileStandsInTheWay) {
    test::TempFolder folder;
    test::write_bytes(folder.file("file"), text("x"));
    // A regular file where a folder must go is a WavError, not a silent success.
    EXPECT_THROW(create_parent_folders(folder.file("file/sub/out.wav")), WavError);
}

}  // namespace
}  // namespace vozelim
