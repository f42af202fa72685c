// Where a batch's lines may write: below the batch's folder only.

#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "cli/batch.h"

namespace vozelim::cli {
namespace {

namespace fs = std::filesystem;

class BatchPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = fs::u8path(dir.path().toStdString());
        root = base / "pasta";
        fs::create_directories(root / "sub");
        // A sibling whose name begins with the root's.
        fs::create_directories(base / "pasta2");
    }

    // The folder and name a path lands in, or "refused: {reason}".
    std::string where(const std::string& path, const fs::path& root_path) const {
        std::string reason;
        const auto target = contain_batch_path(root_path.u8string(), path, reason);
        if (!target)
            return "refused: " + reason;
        const fs::path folder = fs::u8path(target->folder).lexically_normal();
        return folder.lexically_relative(base).generic_u8string() + " | " + target->name;
    }
    std::string where(const std::string& path) const { return where(path, root); }

    // A directory link, or a skip where the system makes none.
    bool link(const fs::path& target, const fs::path& at) const {
        std::error_code error;
        fs::create_directory_symlink(target, at, error);
        return !error;
    }

    QTemporaryDir dir;
    fs::path base;
    fs::path root;
};

TEST_F(BatchPathsTest, PathsBelowTheFolderLandThere) {
    EXPECT_EQ(where("a.wav"), "pasta | a.wav");
    EXPECT_EQ(where("./a"), "pasta | a");
    EXPECT_EQ(where("sub/a.wav"), "pasta/sub | a.wav");
    EXPECT_EQ(where("novo/mais/a.wav"), "pasta/novo/mais | a.wav");
    // A ".." that stays inside once the path is normalised.
    EXPECT_EQ(where("sub/../a.wav"), "pasta | a.wav");
    EXPECT_EQ(where("sub/x/../../sub/a.wav"), "pasta/sub | a.wav");
    // The folder given with a separator at its end, also one still to be made.
    EXPECT_EQ(where("sub/a.wav", fs::u8path(root.u8string() + "/")), "pasta/sub | a.wav");
    EXPECT_EQ(where("sub/a.wav", fs::u8path((base / "nova").u8string() + "/")), "nova/sub | a.wav");
    EXPECT_EQ(where("a.wav", fs::u8path((base / "nova").u8string() + "/")), "nova | a.wav");
}

TEST_F(BatchPathsTest, PathsThatLeaveTheFolderAreRefused) {
    const std::string out = "refused: caminho fora da pasta do lote";
    EXPECT_EQ(where("../a.wav"), out);
    EXPECT_EQ(where("../pasta2/a.wav"), out);
    EXPECT_EQ(where(".."), out);
    // Climbing out only shows once the path is normalised.
    EXPECT_EQ(where("sub/../../a.wav"), out);
    EXPECT_EQ(where("a/b/../../../pasta2/a.wav"), out);
    EXPECT_EQ(where("sub/./../../pasta/a.wav"), out);

    EXPECT_EQ(where("/a.wav"), "refused: caminho absoluto não permitido no lote");
    EXPECT_EQ(where((base / "pasta" / "a.wav").u8string()),
              "refused: caminho absoluto não permitido no lote");
    for (const char* nameless : {".", "sub/..", "sub/", "./"})
        EXPECT_EQ(where(nameless), "refused: caminho sem nome de arquivo") << nameless;
}

TEST_F(BatchPathsTest, LinksMayNotCarryFilesOut) {
    if (!link(base / "pasta2", root / "irma") || !link(root / "sub", root / "dentro") ||
        !link(root, base / "ligada"))
        GTEST_SKIP() << "no directory links here";
    const std::string out = "refused: caminho fora da pasta do lote (link simbólico)";
    // The sibling shares the root's first letters, yet lies outside it.
    EXPECT_EQ(where("irma/a.wav"), out);
    EXPECT_EQ(where("irma/novo/a.wav"), out);
    EXPECT_EQ(where("irma/a.wav", fs::u8path(root.u8string() + "/")), out);
    // A link that stays inside, and a root reached through a link, are fine.
    EXPECT_EQ(where("dentro/a.wav"), "pasta/dentro | a.wav");
    EXPECT_EQ(where("sub/a.wav", base / "ligada"), "ligada/sub | a.wav");
}

}  // namespace
}  // namespace vozelim::cli
