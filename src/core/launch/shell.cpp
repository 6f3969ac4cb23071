/*
 * Splits a parameter string into words and quotes a single word, so that splitting a quoted word
 * gives the same word back. The splitter walks the text with one index and hands each quote or
 * backslash to a helper, which appends to the word being built and moves the index past its piece.
 * One unclosed quote fails the whole split, with no partial list.
 */
#include "core/launch/shell.h"

#include <utility>

namespace findlark {

namespace {

// Each takes the quoted or escaped piece that starts at text[i] into word and moves i past it;
// false when its quote is never closed.
bool TakeSingleQuoted(std::string_view text, size_t& i, std::string& word) {
    const size_t close = text.find('\'', i + 1);
    if (close == std::string_view::npos) return false;
    word.append(text.substr(i + 1, close - i - 1));
    i = close + 1;
    return true;
}

bool TakeDoubleQuoted(std::string_view text, size_t& i, std::string& word) {
    constexpr std::string_view kEscapable = "$`\"\\";
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\n') {  // a continued line
                ++i;
                continue;
            }
            // Before any other character the backslash itself stays in the word: "a\"b\c" gives
            // a"b\c.
            if (kEscapable.find(next) != std::string_view::npos) {
                word += next;
                ++i;
                continue;
            }
        }
        word += c;
    }
    return false;
}

void TakeEscaped(std::string_view text, size_t& i, std::string& word) {
    // A lone backslash at the very end gives nothing: a shell would wait for more.
    if (i + 1 < text.size() && text[i + 1] != '\n') word += text[i + 1];
    // After a final backslash i ends one past the end, which the caller's loop test allows for.
    i += 2;
}

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty word from no word: '' sets it without adding a character, so an empty
    // argument is still pushed.
    bool inWord = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
            ++i;
            continue;
        }
        // Pieces with no blank between them join: a'b c'd is the one word ab cd.
        inWord = true;
        bool closed = true;
        switch (c) {
            case '\'':
                closed = TakeSingleQuoted(text, i, word);
                break;
            case '"':
                closed = TakeDoubleQuoted(text, i, word);
                break;
            case '\\':
                TakeEscaped(text, i, word);
                break;
            default:
                word += c;
                ++i;
        }
        if (!closed) return std::nullopt;
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string QuoteShellWord(std::string_view word) {
    // An empty word must be quoted, or splitting would lose it.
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
            // Closes the quotes, adds an escaped quote and opens them again: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace findlark
