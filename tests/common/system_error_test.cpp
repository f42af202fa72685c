/*
 * Checks that system_error_text words errno values and std::error_code objects in Portuguese. A
 * fixed table covers the codes that file work meets, and every other code falls back to a numbered
 * message. A real standard-library filesystem failure shows the same words arrive by that route.
 */
#include "common/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace vozelim {
namespace {

TEST(SystemErrorTest, TheErrorsAFileMeetsAreWordedInPortuguese) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {ENOSPC, "não há espaço livre no disco"},
        {EACCES, "permissão negada"},
        {EPERM, "permissão negada"},
        {ENOENT, "arquivo ou pasta não encontrado"},
        {EROFS, "o sistema de arquivos é somente leitura"},
        {EMFILE, "arquivos abertos demais neste programa"},
        {ENFILE, "arquivos abertos demais no sistema"},
        {EIO, "erro de entrada e saída no disco"},
        {ENAMETOOLONG, "nome de arquivo longo demais"},
        {EEXIST, "o arquivo já existe"},
        {EISDIR, "é uma pasta, não um arquivo"},
        {ENOTDIR, "uma parte do caminho não é uma pasta"},
        {EFBIG, "arquivo grande demais"},
        {ELOOP, "links simbólicos demais no caminho"},
    };
    // Each row goes through the int overload and through a generic-category error_code, so both
    // must give the same words; the system's English text only labels a failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(system_error_text(c.value), c.text) << std::strerror(c.value);
        EXPECT_EQ(system_error_text(std::error_code(c.value, std::generic_category())), c.text);
    }
}

TEST(SystemErrorTest, AnyOtherCodeIsNamedByNumberNeverInTheSystemsEnglish) {
    // No code from 1 to 199 may come out as the system's English text or as blanks, whether or not
    // the table knows it.
    for (int value = 1; value < 200; ++value) {
        const std::string text = system_error_text(value);
        EXPECT_NE(text, std::strerror(value)) << value;
        EXPECT_NE(text.find_first_not_of(' '), std::string::npos);
    }
    EXPECT_EQ(system_error_text(std::error_code(99999, std::generic_category())),
              "erro do sistema (código 99999)");
    // A category of another library: named by its own code too.
    EXPECT_EQ(system_error_text(std::make_error_code(std::future_errc::no_state)),
              "erro do sistema (código " +
                  std::to_string(static_cast<int>(std::future_errc::no_state)) + ")");
}

// The standard library reports file-system failures in the platform's own category.
TEST(SystemErrorTest, FileSystemFailuresOfTheStandardLibraryAreWordedToo) {
    namespace fs = std::filesystem;
    // The random seed gives each run its own folder, so a folder left by an earlier run cannot
    // change the outcome.
    const fs::path base = fs::temp_directory_path() /
                          ("vozelim-system-error-" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(base);
    std::ofstream(base / "arquivo") << "x";
    std::error_code error;
    // A regular file stands where a folder of the path must be, so the call fails with a
    // not-a-folder error.
    fs::create_directories(base / "arquivo" / "pasta", error);
    EXPECT_EQ(system_error_text(error), "uma parte do caminho não é uma pasta");
    // On failure the error_code overload of file_size returns the all-ones value and leaves a
    // not-found error in error.
    EXPECT_EQ(fs::file_size(base / "nada", error), static_cast<std::uintmax_t>(-1));
    EXPECT_EQ(system_error_text(error), "arquivo ou pasta não encontrado");
    fs::remove_all(base);
}

}  // namespace
}  // namespace vozelim
