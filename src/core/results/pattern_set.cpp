#include "core/results/pattern_set.h"

#include <deque>

#include "core/text/text.h"

namespace findlark {

PatternSet::PatternSet(const StringList& patterns) {
    for (const auto& p : patterns)
        for (const char c : p) {
            uint8_t& cls = class_[static_cast<unsigned char>(UpperAscii(c))];
            if (cls == 0) cls = static_cast<uint8_t>(classes_++);
        }
    for (int b = 0; b < 256; ++b)
        class_[b] = class_[static_cast<unsigned char>(UpperAscii(static_cast<char>(b)))];

    // Aho-Corasick: a trie first (0 = no edge yet), then the failure links fill the missing edges.
    next_.assign(classes_, 0);
    std::vector<uint8_t> accept(1, 0);  // a pattern ends in the state or in one of its suffixes
    for (const auto& p : patterns) {
        if (p.empty()) continue;
        uint32_t state = 0;
        for (const char c : p) {
            const uint32_t cls = class_[static_cast<unsigned char>(c)];
            uint32_t& edge = next_[state * classes_ + cls];
            if (edge == 0) {
                edge = static_cast<uint32_t>(accept.size());
                accept.push_back(0);
                next_.resize(next_.size() + classes_, 0);
            }
            state = next_[state * classes_ + cls];
        }
        accept[state] = 1;
    }

    std::vector<uint32_t> fail(accept.size(), 0);
    std::vector<uint32_t> depth(accept.size(), 0);
    std::deque<uint32_t> queue;
    for (uint32_t cls = 0; cls < classes_; ++cls)
        if (const uint32_t s = next_[cls]; s != 0) {
            depth[s] = 1;
            queue.push_back(s);
        }
    while (!queue.empty()) {
        const uint32_t state = queue.front();
        queue.pop_front();
        accept[state] |= accept[fail[state]];
        for (uint32_t cls = 0; cls < classes_; ++cls) {
            uint32_t& edge = next_[state * classes_ + cls];
            const uint32_t viaFail = next_[fail[state] * classes_ + cls];
            if (edge != 0) {
                fail[edge] = viaFail;
                depth[edge] = depth[state] + 1;
                queue.push_back(edge);
            } else {
                edge = viaFail;
            }
        }
    }
    // Rows instead of state numbers save a multiplication per byte when matching.
    depth_.assign(next_.size(), 0);
    for (uint32_t s = 0; s < accept.size(); ++s) depth_[s * classes_] = depth[s];
    for (auto& edge : next_) edge *= classes_;
    // Once a pattern is found the walk is over: every edge into a state where one ends leads
    // to one more state instead, which is never left, and the walks look for it at the end.
    found_ = static_cast<uint32_t>(next_.size());
    for (auto& edge : next_)
        if (accept[edge / classes_]) edge = found_;
    next_.resize(next_.size() + classes_, found_);
    depth_.resize(next_.size(), 0);
}

bool PatternSet::FoundIn(std::string_view text) const {
    // Each step of the automaton waits for the table load of the one before, so the text is
    // cut into parts that are walked side by side, each from the start state: a walk finds
    // every pattern that begins in its part. At the end of its part, a walk goes on while the
    // pattern start it has matched began in its part; the last walk goes on to the end of the
    // text. A short text is walked by the last one alone.
    constexpr size_t kParts = 4;
    const size_t n = text.size();
    const size_t part = n >= 16 * kParts ? n / kParts : 0;
    auto classAt = [&](size_t i) { return class_[static_cast<unsigned char>(text[i])]; };
    uint32_t r0 = 0, r1 = 0, r2 = 0, r3 = 0;  // in registers, not in an array in memory
    for (size_t k = 0; k < part; ++k) {
        r0 = next_[r0 + classAt(k)];
        r1 = next_[r1 + classAt(part + k)];
        r2 = next_[r2 + classAt(2 * part + k)];
        r3 = next_[r3 + classAt(3 * part + k)];
    }
    uint32_t row[kParts] = {r0, r1, r2, r3};
    for (size_t p = 0; p < kParts; ++p) {
        const size_t end = (p + 1) * part;
        for (size_t j = end;
             j < n && row[p] != found_ && (p + 1 == kParts || depth_[row[p]] > j - end); ++j)
            row[p] = next_[row[p] + classAt(j)];
        if (row[p] == found_) return true;
    }
    return false;
}

}  // namespace findlark
