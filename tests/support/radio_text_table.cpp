/*
 * Reads the radio-text table from the manual page's roff source and from the README's Markdown
 * into rows of written and said forms; table_batch turns rows into one input file with the
 * expected spoken forms in the same order.
 */
#include "support/radio_text_table.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

namespace vozelim::test {
namespace {

std::string text_of(const documents::Document& document) {
    return std::string(reinterpret_cast<const char*>(document.data), document.size);
}

// Throws when the marker is missing, so a renamed heading fails instead of yielding an empty
// table.
std::string after(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos)
        throw std::runtime_error("no \"" + marker + "\" in the document");
    return text.substr(at + marker.size());
}

std::string unescaped_roff(std::string cell) {
    // Searches again from the replaced position: "a\-b" becomes "a-b".
    for (std::size_t at = cell.find("\\-"); at != std::string::npos; at = cell.find("\\-", at))
        cell.replace(at, 2, "-");
    return cell;
}

std::string trimmed(std::string_view cell) {
    while (!cell.empty() && cell.front() == ' ')
        cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ')
        cell.remove_suffix(1);
    return std::string(cell);
}

}  // namespace

std::vector<SpokenFormRow> manual_radio_text_table() {
    std::istringstream lines(
        after(after(text_of(documents::manual_page), ".SH \"TEXTO DE RÁDIO\""), ".TS\n"));
    std::string line;
    // The options and the column formats, the last ending in ".".
    while (std::getline(lines, line) && (line.empty() || line.back() != '.')) {
    }
    std::getline(lines, line);  // the heading row
    std::vector<SpokenFormRow> rows;
    while (std::getline(lines, line) && line != ".TE") {
        if (line == "_")
            continue;
        // The columns are split at '@', so "x@y" gives written "x" and said "y".
        const std::size_t tab = line.find('@');
        if (tab == std::string::npos)
            throw std::runtime_error("a table row without a second column: " + line);
        SpokenFormRow row{unescaped_roff(line.substr(0, tab)), line.substr(tab + 1)};
        if (row.said == "T{") {
            // A text block: its lines up to "T}", joined.
            row.said.clear();
            while (std::getline(lines, line) && line != "T}")
                row.said += (row.said.empty() ? "" : " ") + line;
        }
        // Unescaped after the join, so text-block lines get the same treatment.
        row.said = unescaped_roff(row.said);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SpokenFormRow> readme_radio_text_table() {
    std::istringstream lines(
        after(after(text_of(documents::readme), "### Radio text\n"), "|---|---|\n"));
    std::vector<SpokenFormRow> rows;
    std::string line;
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        // The split is at the first " | " after the leading bar; the said cell stops before the
        // trailing '|'. Example: "| `ab` | a b |" gives written "ab" and said "a b".
        const std::size_t bar = line.find(" | ", 2);
        std::string written = trimmed(line.substr(2, bar - 2));
        // Markdown code marks are dropped so both tables hold the same text.
        if (written.size() >= 2 && written.front() == '`' && written.back() == '`')
            written = written.substr(1, written.size() - 2);
        rows.push_back({written, trimmed(line.substr(bar + 3, line.size() - bar - 3 - 1))});
    }
    return rows;
}

// Line i of the file is "r{i}", a tab and the written form, and said[i] is its expected reading,
// so results match rows by index.
TableBatch table_batch(const std::vector<SpokenFormRow>& rows) {
    TableBatch batch;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        batch.file += "r" + std::to_string(i) + "\t" + rows[i].written + "\n";
        batch.said.push_back(rows[i].said);
    }
    return batch;
}

}  // namespace vozelim::test
