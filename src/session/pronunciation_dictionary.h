#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vozelim {

// A line of a dictionary that cannot be used, and why.
struct DictionaryProblem {
    int line = 0;  // 1 for the first line
    std::string reason;
};

// The operator's own pronunciations: lines of `WORD<TAB>SAID AS`, whole words compared
// without regard to case, and `re:REGEX<TAB>SAID AS`, a regular expression (PCRE, case as
// written, \1 in SAID AS for its first group). Empty lines and lines starting with "#" say
// nothing. Each line is applied in the file's order to what the lines before made.
class PronunciationDictionary {
  public:
    PronunciationDictionary() = default;

    // The dictionary of UTF-8 `content` (a leading byte-order mark and CR-LF line ends are
    // accepted), with every line that cannot be used in `problems` and left out.
    static PronunciationDictionary parse(std::string_view content,
                                         std::vector<DictionaryProblem>& problems);

    std::string apply(std::string_view text) const;
    bool empty() const { return !_rules || _rules->empty(); }

  private:
    struct Rule;
    // Compiled once, shared by the copies (its expressions are Qt's, which front ends that
    // see this header need not know).
    std::shared_ptr<const std::vector<Rule>> _rules;
};

}  // namespace vozelim
