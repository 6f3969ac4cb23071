#pragma once
// Substring tests with the ASCII letters compared as upper case, without making an
// upper-cased copy of the text; scans that test sixteen bytes at a time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/text/text.h"

#if defined(__SSE2__) && !defined(FINDLARK_PLAIN_LANES)
#include <emmintrin.h>
#endif

namespace findlark {

// The first position at or after `from` where `upperPattern` (already upper case) occurs in
// the upper-cased text, or npos.
inline size_t FindUpper(std::string_view text, std::string_view upperPattern, size_t from = 0) {
    const size_t m = upperPattern.size();
    if (m == 0) return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < m) return std::string_view::npos;
    const char first = upperPattern[0];
    for (size_t i = from; i + m <= text.size(); ++i) {
        if (UpperAscii(text[i]) != first) continue;
        size_t k = 1;
        while (k < m && UpperAscii(text[i + k]) == upperPattern[k]) ++k;
        if (k == m) return i;
    }
    return std::string_view::npos;
}

inline bool ContainsUpper(std::string_view text, std::string_view upperPattern) {
    return FindUpper(text, upperPattern) != std::string_view::npos;
}

inline bool BeginsWithUpper(std::string_view text, std::string_view upperPattern) {
    if (text.size() < upperPattern.size()) return false;
    for (size_t k = 0; k < upperPattern.size(); ++k)
        if (UpperAscii(text[k]) != upperPattern[k]) return false;
    return true;
}

// Sixteen bytes compared at once; the compilers make vector instructions of it where the
// machine has them. A comparison sets every byte of the lanes where it holds.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(FINDLARK_PLAIN_LANES)
using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 Repeated16(char c) { return Bytes16{} + static_cast<unsigned char>(c); }
#else
// Compilers without vector types (and builds with FINDLARK_PLAIN_LANES) get the same lanes
// as an array, worked lane by lane.
struct Bytes16 {
    unsigned char lane[16];
    unsigned char& operator[](size_t k) { return lane[k]; }
};

inline Bytes16 Repeated16(char c) {
    Bytes16 r;
    std::memset(r.lane, static_cast<unsigned char>(c), 16);
    return r;
}

template <class Op>
Bytes16 EachLane(const Bytes16& a, const Bytes16& b, Op op) {
    Bytes16 r;
    for (size_t k = 0; k < 16; ++k)
        r.lane[k] = static_cast<unsigned char>(op(a.lane[k], b.lane[k]));
    return r;
}
inline Bytes16 operator|(const Bytes16& a, const Bytes16& b) {
    return EachLane(a, b, [](unsigned x, unsigned y) { return x | y; });
}
inline Bytes16 operator|(const Bytes16& a, int b) { return a | Repeated16(static_cast<char>(b)); }
inline Bytes16 operator&(const Bytes16& a, const Bytes16& b) {
    return EachLane(a, b, [](unsigned x, unsigned y) { return x & y; });
}
inline Bytes16 operator==(const Bytes16& a, const Bytes16& b) {
    return EachLane(a, b, [](unsigned x, unsigned y) { return x == y ? 0xFF : 0; });
}
inline Bytes16 operator!=(const Bytes16& a, const Bytes16& b) {
    return EachLane(a, b, [](unsigned x, unsigned y) { return x != y ? 0xFF : 0; });
}
inline Bytes16 operator<(const Bytes16& a, char c) {
    return EachLane(a, Repeated16(c), [](unsigned x, unsigned y) { return x < y ? 0xFF : 0; });
}
inline Bytes16 operator>(const Bytes16& a, char c) {
    return EachLane(a, Repeated16(c), [](unsigned x, unsigned y) { return x > y ? 0xFF : 0; });
}
#endif

inline Bytes16 Load16(const char* p) {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return v;
}

// The first lane that is set, or 16.
template <class Lanes>
size_t FirstLane(Lanes lanes) {
    static_assert(sizeof(Lanes) == 16);
    uint64_t half[2];
    std::memcpy(half, &lanes, 16);
    for (size_t h = 0; h < 2; ++h)
        if (half[h] != 0)
            return h * 8 + static_cast<size_t>(std::endian::native == std::endian::little
                                                   ? std::countr_zero(half[h])
                                                   : std::countl_zero(half[h])) /
                               8;
    return 16;
}

// One bit for each lane that is set, lane k giving bit k.
inline uint32_t LaneBits(Bytes16 lanes) {
#if defined(__SSE2__) && !defined(FINDLARK_PLAIN_LANES)
    return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
    uint32_t bits = 0;
    for (size_t k = 0; k < 16; ++k) bits |= uint32_t{lanes[k] != 0} << k;
    return bits;
#endif
}

// The first position at or after `from` where `pattern` (two bytes or more) occurs, or npos.
// Sixteen positions at a time are tested for its first two bytes: in hit lines the first byte
// alone ("<", a quote) stands often where the pattern does not.
inline size_t FindText(std::string_view text, std::string_view pattern, size_t from = 0) {
    const size_t m = pattern.size();
    const Bytes16 first = Repeated16(pattern[0]), second = Repeated16(pattern[1]);
    auto matchesAt = [&](size_t i) {
        if (text[i] != pattern[0] || text[i + 1] != pattern[1]) return false;
        for (size_t j = 2; j < m; ++j)
            if (text[i + j] != pattern[j]) return false;
        return true;
    };
    while (from + 17 <= text.size()) {
        const size_t k = FirstLane((Load16(text.data() + from) == first) &
                                   (Load16(text.data() + from + 1) == second));
        if (k == 16) {
            from += 16;
            continue;
        }
        from += k;
        if (from + m > text.size()) return std::string_view::npos;
        if (matchesAt(from)) return from;
        ++from;
    }
    for (; from + m <= text.size(); ++from)
        if (matchesAt(from)) return from;
    return std::string_view::npos;
}

inline std::string_view TrimLeftView(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && IsTrimmable(text[b])) ++b;
    return text.substr(b);
}

inline std::string_view TrimView(std::string_view text) {
    text = TrimLeftView(text);
    size_t e = text.size();
    while (e > 0 && IsTrimmable(text[e - 1])) --e;
    return text.substr(0, e);
}

}  // namespace findlark
