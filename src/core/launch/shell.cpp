/*
 * Splits a command line into words by shell quoting rules and quotes a single word for the
 * opposite direction. Only quotes, backslashes and blanks are interpreted; variables and wildcards
 * stay as plain text.
 */
#include "core/launch/shell.h"

namespace findlark {

std::optional<std::vector<std::string>> SplitShellWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
    // empty.
    bool inWord = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // After the move the string's content is unspecified, so it is cleared before the next
            // word is collected.
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            // An unclosed quote makes the whole text invalid, and the words found so far are
            // dropped.
            if (close == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, close - i - 1));
            // Closing a quote does not end the word, so a'b c'd becomes the single word ab cd.
            i = close + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return std::nullopt;
                const char d = text[i];
                if (d == '"') {
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < text.size()) {
                    const char e = text[i + 1];
                    if (e == '$' || e == '`' || e == '"' || e == '\\') {
                        word += e;
                        i += 2;
                        continue;
                    }
                    if (e == '\n') {
                        // A backslash before a line break joins the two lines, so neither
                        // character is kept.
                        i += 2;
                        continue;
                    }
                }
                // Inside double quotes a backslash before any other character stays, so "\x" keeps
                // both characters.
                word += d;
                ++i;
            }
        } else if (c == '\\') {
            if (i + 1 < text.size()) {
                if (text[i + 1] != '\n') word += text[i + 1];
                i += 2;
            } else {
                ++i;  // a lone backslash at the very end: a shell would wait for more
            }
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string QuoteShellWord(std::string_view word) {
    // An empty word needs quotes, otherwise it would vanish from the command line.
    bool plain = !word.empty();
    for (const char c : word) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '/' ||
                          c == ':' || c == '@' || c == '%' || c == '+' || c == '=' || c == ',';
        if (!safe) {
            plain = false;
            break;
        }
    }
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new one opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace findlark
