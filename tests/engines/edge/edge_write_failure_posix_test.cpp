// Received audio that cannot be written (the disk fills up, made real by lowering the file
// size limit of this test process) fails the synthesis with the system's own reason.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <string>

#include "common/system_error.h"
#include "engines/edge/edge_client.h"
#include "support/fake_edge_service.h"
#include "support/file_size_limit_posix.h"

namespace vozelim::edge {
namespace {

TEST(EdgeWriteFailure, AudioThatCannotBeWrittenFailsWithTheSystemsReason) {
    test::FakeEdgeService service;
    test::TurnScript script;
    // Frames larger than the file's buffer, so that the refusal meets the write of a frame.
    script.mp3 = QByteArray(64 * 1024, 'x');
    script.frame_bytes = 16 * 1024;
    service.turns.push_back(script);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string mp3 = folder.filePath("audio.mp3").toStdString();
    EdgeClient client(service.client_settings());
    test::FileSizeLimit limit(1000);
    try {
        client.synthesize_to_file("Olá", "pt-BR-FranciscaNeural", "+0%", "+0%", mp3);
        ADD_FAILURE() << "the synthesis reported success";
    } catch (const EdgeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Falha ao gravar o áudio recebido do serviço Edge: " + system_error_text(EFBIG));
    }
}

}  // namespace
}  // namespace vozelim::edge
