/*
 * Drives PendingRequests through whole request lifetimes. Submitting a preview or a save sends one
 * command to a FakeWorker, which records it, and returns an id; the command's temp_path names the
 * temporary file to be filled. The test plays the worker by writing a WAV at that path, then hands
 * complete an answer event. It then inspects the outcome: whether a record matched, whether it
 * failed, what to play, the status text and which targets were written. TempDirEnv points the
 * temporary folder at the fixture's own folder, so leftover temporary files can be listed and
 * counted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "engines/frame/commands.h"
#include "session/pending_requests.h"
#include "support/fake_worker.h"
#include "support/temp_dir_env.h"
#include "support/wav_builder.h"

namespace vozelim {
namespace {

using test::FakeWorker;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

bool exists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

// A 16-bit mono WAV of `frames` samples at `rate` Hz.
void write_source(const std::string& path, int rate, int frames) {
    test::Bytes data;
    // Samples climb in steps of 200 from −5000 to 4800 and repeat every 50 frames. The cast to
    // uint16 stores negative samples in two's complement, written little-endian at two bytes each.
    for (int i = 0; i < frames; ++i)
        test::append_le(data, static_cast<std::uint16_t>((i % 50) * 200 - 5000), 2);
    const test::Bytes bytes = test::pcm_wav(1, 2, rate, data);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The rate field of a WAV file's header.
std::uint32_t rate_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // The rate sits at bytes 24 to 27 of the header. A file that is missing or too short reads as
    // 0, which matches no expected rate.
    if (bytes.size() < 28)
        return 0;
    // The top byte is widened before its shift of 24, because a byte of 128 or more shifted as an
    // int would not fit.
    return bytes[24] | bytes[25] << 8 | bytes[26] << 16 |
           static_cast<std::uint32_t>(bytes[27]) << 24;
}

engines::UiEvent saved(const std::string& id, const std::string& temp) {
    return frame::saved_event(id, temp);
}

// Requests made with the temporary folder pointed at a folder of the test's own.
class PendingRequestsTest : public ::testing::Test {
  protected:
    // Both folders must exist. TempDirEnv redirects the temporary folder to tmp for the test, and
    // choices gets its text before any submission.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid() && out.isValid());
        temp_env = std::make_unique<test::TempDirEnv>(tmp.path());
        choices.text = "Olá";
    }
    void TearDown() override { temp_env.reset(); }

    // Native separators let these paths compare equal, as strings, to the paths the outcomes
    // report.
    std::string out_path(const char* name) const {
        return QDir::toNativeSeparators(QDir(out.path()).filePath(name)).toStdString();
    }
    // Lists only files directly inside tmp, so an empty list means every temporary file was
    // removed.
    std::vector<std::string> temp_files() const {
        std::vector<std::string> names;
        for (const QString& name : QDir(tmp.path()).entryList(QDir::Files))
            names.push_back(name.toStdString());
        return names;
    }
    // Reads the temporary path of the latest command, so the worker must already have received
    // one.
    std::string temp_of(const FakeWorker& sink) const {
        return frame::payload_text(sink.commands.back().payload, "temp_path");
    }

    QTemporaryDir tmp;
    QTemporaryDir out;
    std::unique_ptr<test::TempDirEnv> temp_env;
    PendingRequests requests;
    SynthesisChoices choices;
};

TEST_F(PendingRequestsTest, OneSynthesisIsFinishedIntoEveryTarget) {
    FakeWorker google;
    choices.provider = Provider::Google;
    SaveTarget echolink{out_path("a_echolink.wav"), 8000, {}};
    SaveTarget svxlink{out_path("sub/a_svxlink.wav"), 16000, {}};
    svxlink.options.normalize = false;
    const auto id = requests.submit_save(google, choices, {echolink, svxlink});
    ASSERT_TRUE(id);
    ASSERT_EQ(google.commands.size(), 1u);
    // Google is asked once, at the highest rate, so that neither file is upsampled.
    EXPECT_EQ(frame::payload_whole_number(google.commands[0].payload, "sample_rate"), 16000);
    EXPECT_EQ(frame::payload_text(google.commands[0].payload, "purpose"), "save");
    const std::string temp = temp_of(google);
    EXPECT_EQ(requests.saves().at(*id).provider, Provider::Google);

    // Playing the worker: 1600 frames at 16000 Hz, a tenth of a second, written where the command
    // asked.
    write_source(temp, 16000, 1600);
    const auto outcome = requests.complete(saved(*id, temp));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->matched);
    EXPECT_FALSE(outcome->failed);
    // Targets are reported in the order given and joined by ", " in the status. A save has nothing
    // to play, each file holds its own rate, the missing sub folder is created, and both the
    // record and the temporary file are gone.
    EXPECT_THAT(outcome->written, ElementsAre(echolink.dest_path, svxlink.dest_path));
    EXPECT_EQ(outcome->status, "Gerado: " + echolink.dest_path + ", " + svxlink.dest_path);
    EXPECT_EQ(outcome->play_path, "");
    EXPECT_EQ(rate_of(echolink.dest_path), 8000u);
    EXPECT_EQ(rate_of(svxlink.dest_path), 16000u);
    EXPECT_THAT(temp_files(), IsEmpty());
    EXPECT_TRUE(requests.empty());
}

TEST_F(PendingRequestsTest, AFailedConversionStopsAtThatTargetAndRemovesTheTemporaryFile) {
    FakeWorker local;
    const std::string blocked = out_path("arquivo");
    QFile(QString::fromStdString(blocked)).open(QIODevice::WriteOnly);  // a file, not a folder
    // The middle target's folder path runs through a regular file, so that folder cannot be
    // created.
    const auto id = requests.submit_save(local, choices,
                                         {{out_path("bom.wav"), 8000, {}},
                                          {blocked + "/ruim.wav", 8000, {}},
                                          {out_path("depois.wav"), 8000, {}}});
    ASSERT_TRUE(id);
    const std::string temp = temp_of(local);
    write_source(temp, 22050, 100);
    const auto outcome = requests.complete(saved(*id, temp));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->failed);
    // The folder could not be made: that is the whole story, no conversion failed.
    EXPECT_EQ(outcome->status.value_or(""), "Não foi possível criar a pasta " + blocked +
                                                ": uma parte do caminho não é uma pasta");
    // The first target stays written and the third is never tried. The temporary file is removed
    // despite the failure.
    EXPECT_THAT(outcome->written, ElementsAre(out_path("bom.wav")));
    EXPECT_FALSE(exists(out_path("depois.wav")));
    EXPECT_THAT(temp_files(), IsEmpty());
}

TEST_F(PendingRequestsTest, AnswersTellWhatToShowAndOtherEventsAreNotAnswers) {
    FakeWorker edge;
    choices.provider = Provider::Edge;
    const auto preview = requests.submit_preview(edge, choices);
    ASSERT_TRUE(preview);
    const std::string temp = temp_of(edge);
    // A matched preview plays the temporary file itself, with status OK.
    auto played = requests.complete(saved(*preview, temp));
    ASSERT_TRUE(played);
    EXPECT_EQ(played->play_path, temp);
    EXPECT_EQ(played->status, "OK");
    EXPECT_TRUE(exists(temp));  // the front end removes a played preview later

    const auto refused = requests.submit_preview(edge, choices);
    // An error answer fails the matched preview and carries the worker's text as its status. It
    // also removes the second preview's file, which temp_of now names.
    const auto failed = requests.complete(frame::error_event(*refused, "Falha da rede"));
    EXPECT_TRUE(failed->matched && failed->failed);
    EXPECT_EQ(failed->status, "Falha da rede");
    EXPECT_FALSE(exists(temp_of(edge)));

    // An id with no record still gives an outcome, unmatched and with status OK. An event that
    // answers no request gives no outcome at all.
    const auto stray = requests.complete(saved("desconhecido", temp));
    EXPECT_FALSE(stray->matched);
    EXPECT_EQ(stray->status, "OK");
    EXPECT_EQ(requests.complete(local::LocalVoicesEvent{}), std::nullopt);
}

// Google is asked once, at the highest rate of the targets, whatever their order; a
// worker's error removes a save's temporary file as it does a preview's.
TEST_F(PendingRequestsTest, SavesAskForTheirHighestRateAndErrorsRemoveTheirFile) {
    FakeWorker google;
    choices.provider = Provider::Google;
    const auto id = requests.submit_save(google, choices,
                                         {{out_path("a_svxlink.wav"), 16000, {}},
                                          {out_path("a.wav"), 22050, {}},
                                          {out_path("a_echolink.wav"), 8000, {}}});
    ASSERT_TRUE(id);
    // 22050 is chosen even though that target is listed second.
    EXPECT_EQ(frame::payload_whole_number(google.commands[0].payload, "sample_rate"), 22050);
    const std::string temp = temp_of(google);
    ASSERT_TRUE(exists(temp));

    // The error arrives before any file is written, so no target appears, the temporary file is
    // removed and no record remains.
    const auto outcome =
        requests.complete(frame::error_event(*id, "HTTP 500 Internal Server Error"));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->matched && outcome->failed);
    EXPECT_EQ(outcome->status, "HTTP 500 Internal Server Error");
    EXPECT_FALSE(exists(temp));
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(exists(out_path("a.wav")));
}

TEST_F(PendingRequestsTest, DiscardingRemovesRecordsAndTheirTemporaryFiles) {
    FakeWorker local;
    FakeWorker edge;
    // The save and the first preview are made before choices.provider becomes Edge, and
    // discard(Provider::Local) later drops both of them along with their files.
    const auto local_save = requests.submit_save(local, choices, {{out_path("a.wav"), 8000, {}}});
    const auto local_preview = requests.submit_preview(local, choices);
    choices.provider = Provider::Edge;
    const auto edge_preview = requests.submit_preview(edge, choices);
    ASSERT_TRUE(local_save && local_preview && edge_preview);
    const std::string edge_temp = temp_of(edge);
    // Each submission creates its temporary file at once, so three files exist before any answer.
    EXPECT_EQ(temp_files().size(), 3u);

    requests.discard(Provider::Local);
    EXPECT_TRUE(requests.saves().empty());
    EXPECT_THAT(requests.previews().size(), 1u);
    EXPECT_EQ(requests.previews().count(*edge_preview), 1u);
    EXPECT_EQ(temp_files().size(), 1u);
    EXPECT_TRUE(exists(edge_temp));

    requests.discard_all();
    EXPECT_TRUE(requests.empty());
    EXPECT_THAT(temp_files(), IsEmpty());
}

// A temporary folder given to the requests takes their files; the system's stays untouched.
TEST_F(PendingRequestsTest, TemporaryFilesAreMadeInTheFolderGiven) {
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    const std::string folder = QDir::toNativeSeparators(own.path()).toStdString();
    // From here on, each command's temp_path lies in own rather than tmp, and discard_all empties
    // own.
    requests.set_temp_folder(folder);
    FakeWorker local;
    ASSERT_TRUE(requests.submit_save(local, choices, {{out_path("a.wav"), 8000, {}}}));
    ASSERT_TRUE(requests.submit_preview(local, choices));
    for (const auto& command : local.commands)
        EXPECT_EQ(
            QFileInfo(QString::fromStdString(frame::payload_text(command.payload, "temp_path")))
                .absolutePath(),
            QDir(own.path()).absolutePath());
    EXPECT_THAT(temp_files(), IsEmpty());
    requests.discard_all();
    EXPECT_TRUE(QDir(own.path()).isEmpty());
}

// In batch mode, a finished save's file is written over by the next save; a refused one's
// is removed, and leaving batch mode removes the kept one.
TEST_F(PendingRequestsTest, ReusedTemporaryFilesAreKeptOnlyWhileAsked) {
    FakeWorker local;
    // In batch mode a completed save keeps its temporary file, and the next save is given the same
    // path.
    requests.set_batch_mode(true);
    const auto first = requests.submit_save(local, choices, {{out_path("a.wav"), 8000, {}}});
    const std::string temp = temp_of(local);
    write_source(temp, 22050, 100);
    ASSERT_FALSE(requests.complete(saved(*first, temp))->failed);
    EXPECT_TRUE(exists(temp));

    const auto second = requests.submit_save(local, choices, {{out_path("b.wav"), 8000, {}}});
    EXPECT_EQ(temp_of(local), temp);
    // A SavedEvent carrying an error is a refusal, and it removes the shared file.
    frame::SavedEvent refusal;
    refusal.request_id = *second;
    refusal.error = "recusado";
    requests.complete(refusal);
    EXPECT_THAT(temp_files(), IsEmpty());

    const auto third = requests.submit_save(local, choices, {{out_path("c.wav"), 8000, {}}});
    // The file is written again for the third save. Leaving batch mode removes it, while the
    // written targets stay.
    write_source(temp_of(local), 22050, 100);
    requests.complete(saved(*third, temp_of(local)));
    EXPECT_EQ(temp_files().size(), 1u);
    requests.set_batch_mode(false);
    EXPECT_THAT(temp_files(), IsEmpty());
    EXPECT_TRUE(exists(out_path("a.wav")) && exists(out_path("c.wav")));
}

std::vector<std::uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// In batch mode the local engine is asked for its speech in memory, and speech handed over
// so becomes the same file as speech in the temporary file; out of it nothing is asked.
TEST_F(PendingRequestsTest, InBatchModeTheLocalSpeechMayComeInMemory) {
    FakeWorker local;
    // Decodes the latest command as a LocalSaveCommand and reads whether it asks for audio in
    // memory.
    const auto asked = [&] {
        return frame::decode<local::LocalSaveCommand>(local.commands.back().payload)
            .audio_in_memory;
    };
    const auto unbatched = requests.submit_save(local, choices, {{out_path("a.wav"), 8000, {}}});
    EXPECT_FALSE(asked());
    const std::string temp = temp_of(local);
    // 1000 frames at 22050 Hz. The bytes are kept so the same samples can be rebuilt for the
    // batched save.
    write_source(temp, 22050, 1000);
    const std::vector<std::uint8_t> source = bytes_of(temp);
    ASSERT_FALSE(requests.complete(saved(*unbatched, temp))->failed);

    requests.set_batch_mode(true);
    const auto batched = requests.submit_save(local, choices, {{out_path("b.wav"), 8000, {}}});
    EXPECT_TRUE(asked());
    // Samples are read back little-endian after the first 44 bytes, the header length this loop
    // assumes. The batched answer carries them in memory and writes no temporary file, yet b.wav
    // must match a.wav byte for byte.
    SpokenAudio audio{22050, {}};
    for (std::size_t i = 44; i + 1 < source.size(); i += 2)
        audio.samples.push_back(static_cast<std::int16_t>(source[i] | source[i + 1] << 8));
    const auto outcome = requests.complete(frame::saved_event(*batched, temp_of(local), audio));
    ASSERT_FALSE(outcome->failed) << outcome->status.value_or("");
    EXPECT_EQ(bytes_of(out_path("b.wav")), bytes_of(out_path("a.wav")));
    requests.set_batch_mode(false);
    EXPECT_THAT(temp_files(), IsEmpty());
}

TEST_F(PendingRequestsTest, ACommandThatCannotBeSentLeavesNoRecordOrFile) {
    FakeWorker broken;
    // With fail_submit set, both submissions throw. The exception passes through, and neither a
    // record nor a temporary file remains.
    broken.fail_submit = true;
    EXPECT_THROW(requests.submit_preview(broken, choices), std::runtime_error);
    EXPECT_THROW(requests.submit_save(broken, choices, {{out_path("a.wav"), 8000, {}}}),
                 std::runtime_error);
    EXPECT_TRUE(requests.empty());
    EXPECT_THAT(temp_files(), IsEmpty());

    // Nor does a temporary folder that cannot hold one.
    FakeWorker local;
    // Points the temporary folder at a folder that does not exist: submit_preview returns no id
    // and sends no command.
    temp_env->set(tmp.path() + "/ausente");
    EXPECT_EQ(requests.submit_preview(local, choices), std::nullopt);
    EXPECT_TRUE(local.commands.empty());
    EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace vozelim
