#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vozelim::test {

// One row of the table of spoken forms that the manual page and the README print.
struct SpokenFormRow {
    std::string written;
    std::string said;
};

// The rows as the command line's manual page writes them (its tbl table of "TEXTO DE
// RÁDIO", roff escapes undone), and as the README's "Radio text" table does.
std::vector<SpokenFormRow> manual_radio_text_table();
std::vector<SpokenFormRow> readme_radio_text_table();

// The rows as a batch file, one line "r{index}<TAB>{written}" per row, and what each line
// should be said as, in the rows' order.
struct TableBatch {
    std::string file;
    std::vector<std::string> said;
};
TableBatch table_batch(const std::vector<SpokenFormRow>& rows);

namespace documents {

struct Document {
    const unsigned char* data;
    std::size_t size;
};

// The two documents, as they were when the tests were built.
extern const Document manual_page;
extern const Document readme;

}  // namespace documents
}  // namespace vozelim::test
