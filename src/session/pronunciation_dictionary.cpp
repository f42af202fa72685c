/*
 * Turns dictionary text into compiled Qt regular expressions and rewrites text with them. parse
 * reads the content line by line, skips blank and "#" lines, and records each malformed line with
 * its number and reason in problems instead of stopping. Each usable line becomes one Rule: either
 * the expression after "re:" as written, or a whole-word, case-insensitive pattern built from the
 * word. apply runs the rules in file order on a QString, each over the output of the ones before.
 * Expression rules substitute their groups into the replacement; word rules insert it literally.
 */
#include "session/pronunciation_dictionary.h"

#include <QRegularExpression>
#include <QString>

#include "common/text.h"

namespace vozelim {
namespace {

// Compared case-sensitively with the untrimmed start of the key, so " re:x" is treated as a word,
// not an expression.
constexpr std::string_view kRegexPrefix = "re:";

// A character of a word; a whole word has none of them next to it.
constexpr const char* kWordCharacter = "[\\p{L}\\p{N}_]";

}  // namespace

// whole_word decides how apply splices in `said`: literally for words, with group substitution for
// expressions.
struct PronunciationDictionary::Rule {
    QRegularExpression pattern;
    QString said;
    bool whole_word;
};

PronunciationDictionary PronunciationDictionary::parse(std::string_view content,
                                                       std::vector<DictionaryProblem>& problems) {
    std::vector<Rule> rules;
    for_each_line(content, [&](int number, std::string_view line) {
        if (trim(line).empty() || line.front() == '#')
            return;
        const auto refuse = [&](std::string reason) {
            problems.push_back({number, std::move(reason)});
        };
        // A line needs exactly one TAB, so neither the key nor the pronunciation can contain one.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            refuse("linha sem TAB entre a palavra e a pronúncia");
            return;
        }
        if (line.find('\t', tab + 1) != std::string_view::npos) {
            refuse("mais de um TAB na linha");
            return;
        }
        const std::string_view key = line.substr(0, tab);
        // The pronunciation is trimmed, so spaces around the TAB do not reach the spoken text.
        const QString said =
            QString::fromUtf8(line.data() + tab + 1, static_cast<qsizetype>(line.size() - tab - 1))
                .trimmed();
        if (said.isEmpty()) {
            refuse("pronúncia vazia");
            return;
        }
        Rule rule;
        rule.said = said;
        if (key.substr(0, kRegexPrefix.size()) == kRegexPrefix) {
            const std::string_view expression = key.substr(kRegexPrefix.size());
            if (expression.empty()) {
                refuse("expressão regular vazia");
                return;
            }
            rule.whole_word = false;
            // No case-insensitive option here, so an expression's case matters as the operator
            // wrote it.
            rule.pattern = QRegularExpression(
                QString::fromUtf8(expression.data(), static_cast<qsizetype>(expression.size())),
                QRegularExpression::UseUnicodePropertiesOption);
            if (!rule.pattern.isValid()) {
                // patternErrorOffset counts from 0; adding 1 reports the position counting from 1.
                refuse("expressão regular inválida (posição " +
                       std::to_string(rule.pattern.patternErrorOffset() + 1) +
                       "): " + rule.pattern.errorString().toStdString());
                return;
            }
        } else {
            const QString word =
                QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).trimmed();
            if (word.isEmpty()) {
                refuse("palavra vazia");
                return;
            }
            rule.whole_word = true;
            // For the word "sr", the lookarounds let it match in "o sr chegou" and "SR." but not
            // inside "srta"; escape makes characters such as "." literal.
            rule.pattern = QRegularExpression(QStringLiteral("(?<!") + kWordCharacter + ")" +
                                                  QRegularExpression::escape(word) + "(?!" +
                                                  kWordCharacter + ")",
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::UseUnicodePropertiesOption);
        }
        // Compiles the pattern now rather than on its first use in apply.
        rule.pattern.optimize();
        rules.push_back(std::move(rule));
    });
    PronunciationDictionary dictionary;
    // Held as shared const data, so copies of the dictionary reuse the compiled rules.
    dictionary._rules = std::make_shared<const std::vector<Rule>>(std::move(rules));
    return dictionary;
}

std::string PronunciationDictionary::apply(std::string_view text) const {
    // With no rules, the text is returned without converting it to a QString and back.
    if (empty())
        return std::string(text);
    QString current = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const Rule& rule : *_rules) {
        if (!rule.whole_word) {
            // QString::replace substitutes \1 and similar in `said` with the expression's groups.
            current.replace(rule.pattern, rule.said);
            continue;
        }
        // A word's pronunciation is taken as written: no back-references in it.
        auto matches = rule.pattern.globalMatch(current);
        if (!matches.hasNext())
            continue;
        QString out;
        qsizetype copied = 0;
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // For "o sr e o SR" and said "senhor", matches at 2–4 and 9–11 produce "o senhor e o
            // senhor"; copied ends at 11, so the tail is empty.
            out += QStringView(current).mid(copied, match.capturedStart() - copied);
            out += rule.said;
            copied = match.capturedEnd();
        }
        out += QStringView(current).mid(copied);
        current = std::move(out);
    }
    return current.toStdString();
}

}  // namespace vozelim
