// libFuzzer target for the operator's pronunciation dictionary: the first byte splits the
// input into a dictionary file and a text. Parsing any file ends without a fault, with each
// refused line named by a number within the file; applying what was parsed, and the
// normaliser after it, end too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/pronunciation_dictionary.h"
#include "session/spoken_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::min<std::size_t>(data[0] * 4, rest.size());
    const std::string_view file = rest.substr(0, split);
    const std::string_view text = rest.substr(split);

    std::vector<vozelim::DictionaryProblem> problems;
    auto dictionary = vozelim::PronunciationDictionary::parse(file, problems);
    int lines = 1;
    for (const char c : file)
        lines += c == '\n' ? 1 : 0;
    int previous = 0;
    for (const auto& problem : problems) {
        if (problem.line <= previous || problem.line > lines || problem.reason.empty())
            std::abort();
        previous = problem.line;
    }
    (void)vozelim::SpokenText::radio(std::move(dictionary))(text);
    return 0;
}
