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

    // A trie first (0 = no edge yet), then the failure links fill the missing edges.
    next_.assign(classes_, 0);
    accept_.assign(1, 0);
    for (const auto& p : patterns) {
        if (p.empty()) continue;
        uint32_t state = 0;
        for (const char c : p) {
            const uint32_t cls = class_[static_cast<unsigned char>(c)];
            uint32_t& edge = next_[state * classes_ + cls];
            if (edge == 0) {
                edge = static_cast<uint32_t>(accept_.size());
                accept_.push_back(0);
                next_.resize(next_.size() + classes_, 0);
            }
            state = next_[state * classes_ + cls];
        }
        accept_[state] = 1;
    }

    std::vector<uint32_t> fail(accept_.size(), 0);
    std::deque<uint32_t> queue;
    for (uint32_t cls = 0; cls < classes_; ++cls)
        if (const uint32_t s = next_[cls]; s != 0) queue.push_back(s);
    while (!queue.empty()) {
        const uint32_t state = queue.front();
        queue.pop_front();
        accept_[state] |= accept_[fail[state]];
        for (uint32_t cls = 0; cls < classes_; ++cls) {
            uint32_t& edge = next_[state * classes_ + cls];
            const uint32_t viaFail = next_[fail[state] * classes_ + cls];
            if (edge != 0) {
                fail[edge] = viaFail;
                queue.push_back(edge);
            } else {
                edge = viaFail;
            }
        }
    }
    // Rows instead of state numbers save a multiplication per byte when matching.
    std::vector<uint8_t> acceptByRow(next_.size(), 0);
    for (uint32_t s = 0; s < accept_.size(); ++s) acceptByRow[s * classes_] = accept_[s];
    for (auto& edge : next_) edge *= classes_;
    accept_ = std::move(acceptByRow);
}

bool PatternSet::FoundIn(std::string_view text) const {
    uint32_t row = 0;
    for (const char c : text) {
        row = next_[row + class_[static_cast<unsigned char>(c)]];
        if (accept_[row]) return true;
    }
    return false;
}

}  // namespace findlark
