/*
 * Finds the charset of an answer page and rewrites the page as Windows-1252. FindPageCharset only
 * picks a name, which may be one ICU does not know; DecodeToCp1252 opens a converter for it and
 * returns the page unchanged when there is none. The conversion runs through UTF-16 in pieces,
 * with a callback for bad bytes and numeric references for characters Windows-1252 lacks.
 * DecodePage joins the two steps.
 */
#include "core/text/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <memory>

#include "core/text/cp1252.h"
#include "core/text/text.h"

namespace findlark {
namespace {

constexpr size_t kMetaWindow = 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Touches A to Z only, whatever the locale, so bytes from 0x80 up stay as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

// The value of "charset=" in `text` (lower case), unquoted; empty when there is none.
std::string CharsetParameter(std::string_view text) {
    // A "charset" without "=" or with an empty value does not end the search; the next one is
    // tried. From `text/html; charset="utf-8"` the opening quote is skipped and the closing one
    // ends the value, which gives utf-8.
    for (size_t at = text.find("charset"); at != std::string_view::npos;
         at = text.find("charset", at + 1)) {
        size_t i = at + 7;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i == text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '"' || text[i] == '\''))
            ++i;
        const size_t end = text.find_first_of(" \t\"';>/", i);
        const std::string_view value =
            text.substr(i, end == std::string_view::npos ? end : end - i);
        if (!value.empty()) return std::string(value);
    }
    return {};
}

// The charset a meta tag in the first bytes of the page declares: <meta charset=...> or
// <meta http-equiv="Content-Type" content="...; charset=...">.
std::string MetaCharset(std::string_view page) {
    const std::string head = Lower(page.substr(0, kMetaWindow));
    for (size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        const size_t end = head.find('>', at);
        // The window may cut a tag in two. Without a ">" in the rest of it no later tag can be
        // complete either, so the search ends.
        if (end == std::string::npos) break;
        std::string value = CharsetParameter(std::string_view(head).substr(at, end - at));
        if (!value.empty()) return value;
    }
    return {};
}

bool HasHighBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// A charset name as pages write them. ICU reads more into a name (options after ",", a file
// path), which a page must not get to choose.
bool IsCharsetName(std::string_view name) {
    return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == ':';
    });
}

Converter Open(std::string_view name) {
    if (!IsCharsetName(name)) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // ICU wants a null-terminated name, which a string_view does not promise, hence the copy.
    Converter c(ucnv_open(std::string(name).c_str(), &status));
    if (U_FAILURE(status)) c.reset();
    return c;
}

// ICU's own name of a charset; empty when ICU does not know it.
std::string IcuName(std::string_view name) {
    const Converter c = Open(name);
    if (!c) return {};
    UErrorCode status = U_ZERO_ERROR;
    const char* n = ucnv_getName(c.get(), &status);
    // The name belongs to the converter, so it is copied into the returned string before the
    // converter closes.
    return U_SUCCESS(status) && n != nullptr ? n : "";
}

// The charsets whose bytes are Windows-1252 text as they stand.
bool PassesAsItStands(const std::string& icuName) {
    // Compared by ICU's own names, so that an alias such as "latin1" matches too. The list is
    // built once, on first use.
    static const std::string names[] = {IcuName("windows-1252"), IcuName("ISO-8859-1"),
                                        IcuName("US-ASCII")};
    return icuName.empty() ||
           std::find(std::begin(names), std::end(names), icuName) != std::end(names);
}

// Invalid or unmapped bytes become the Windows-1252 characters of the same bytes.
void TakeBadBytesAsCp1252(const void*, UConverterToUnicodeArgs* args, const char* units,
                          int32_t length, UConverterCallbackReason reason, UErrorCode* err) {
    // The reasons up to UCNV_IRREGULAR report bad input. For these the error is cleared, since ICU
    // would otherwise stop the conversion at the first bad byte.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    *err = U_ZERO_ERROR;
    // Each byte of a bad sequence gives one character of its own, so no byte of the page is lost.
    for (int32_t i = 0; i < length; ++i) {
        const auto u = static_cast<UChar>(Cp1252ToCodePoint(static_cast<unsigned char>(units[i])));
        ucnv_cbToUWriteUChars(args, &u, 1, 0, err);
    }
}

void AppendCp1252(std::string& out, char32_t cp) {
    // "?" also stands for "no such character", so only a real question mark may pass as one.
    // U+20AC becomes the byte 0x80, while U+03A9 becomes "&#937;".
    const char byte = CodePointToCp1252(cp);
    if (byte != '?' || cp == '?')
        out += byte;
    else
        out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
}

}  // namespace

PageCharset FindPageCharset(std::string_view page, const AnswerFacts& facts) {
    if (!facts.EngineCharset.empty())
        return {std::string(facts.EngineCharset), CharsetSource::Engine};
    // CharsetParameter searches for lower-case text, so the header is lowered first.
    if (std::string cs = CharsetParameter(Lower(facts.ContentType)); !cs.empty())
        return {std::move(cs), CharsetSource::Header};
    if (std::string cs = MetaCharset(page); !cs.empty())
        return {std::move(cs), CharsetSource::Meta};
    if (BeginsWith(page, kUtf8Bom)) return {"utf-8", CharsetSource::ByteOrderMark};
    // The guess needs high bytes, because a pure ASCII page reads the same in both charsets.
    if (facts.Https && HasHighBytes(page) && IsUtf8(page)) return {"utf-8", CharsetSource::Guess};
    return {"windows-1252", CharsetSource::Default};
}

std::string DecodeToCp1252(std::string page, std::string_view charset) {
    const Converter conv = Open(charset);
    if (!conv) return page;
    UErrorCode status = U_ZERO_ERROR;
    const std::string icuName = ucnv_getName(conv.get(), &status);
    if (PassesAsItStands(icuName)) return page;
    static const std::string kUtf8 = IcuName("UTF-8");
    const bool utf8 = icuName == kUtf8;
    // This shortcut holds for UTF-8 only: in charsets such as ISO-2022-JP, bytes below 0x80 can
    // also encode other characters.
    if (utf8 && !HasHighBytes(page)) return page;
    std::string_view in(page);
    // Left in place, the mark would turn into "&#65279;" at the top of the page.
    if (utf8 && BeginsWith(in, kUtf8Bom)) in.remove_prefix(kUtf8Bom.size());

    ucnv_setToUCallBack(conv.get(), TakeBadBytesAsCp1252, nullptr, nullptr, nullptr, &status);
    std::string out;
    out.reserve(in.size());
    // In pieces, so a big page is never held as UTF-16 whole; a surrogate pair cut by the end
    // of a piece waits for the next one.
    UChar buffer[16 * 1024];
    char16_t high = 0;
    const char* source = in.data();
    const char* const sourceEnd = in.data() + in.size();
    for (bool more = true; more;) {
        UChar* target = buffer;
        // ICU calls do nothing when handed a failed status, so the overflow of the last round must
        // be cleared first.
        status = U_ZERO_ERROR;
        // ICU moves `source` and `target` forward itself, and the next round goes on from there.
        // The flush flag is true each time because the whole input is on offer, so a sequence cut
        // off at the end of the page reaches the callback as well.
        ucnv_toUnicode(conv.get(), &target, buffer + std::size(buffer), &source, sourceEnd, nullptr,
                       true, &status);
        // A full buffer is no failure but the sign that another round is due.
        more = status == U_BUFFER_OVERFLOW_ERROR;
        if (U_FAILURE(status) && !more) break;
        for (const UChar* p = buffer; p < target; ++p) {
            const char16_t u = *p;
            if (high != 0) {
                const char16_t h = high;
                high = 0;
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
                    // "&#128512;".
                    AppendCp1252(out, 0x10000 + ((char32_t(h) - 0xD800) << 10) + (u - 0xDC00));
                    continue;
                }
                // The high surrogate had no partner. It is written alone, and `u` is then handled
                // as a fresh unit, which may itself be a high surrogate.
                AppendCp1252(out, h);
            }
            if (u >= 0xD800 && u <= 0xDBFF)
                high = u;
            else
                AppendCp1252(out, u);
        }
    }
    // The text ended on a high surrogate, so no later unit can complete it.
    if (high != 0) AppendCp1252(out, high);
    return out;
}

std::string DecodePage(std::string page, const AnswerFacts& facts, PageCharset* found) {
    PageCharset charset = FindPageCharset(page, facts);
    // The charset must be found before this move empties `page`. The name is a string of its own
    // and outlives it.
    std::string text = DecodeToCp1252(std::move(page), charset.Name);
    if (found != nullptr) *found = std::move(charset);
    return text;
}

const char* CharsetSourceText(CharsetSource source) {
    switch (source) {
        case CharsetSource::Engine:
            return "the engine's cs= option";
        case CharsetSource::Header:
            return "Content-Type header";
        case CharsetSource::Meta:
            return "meta tag";
        case CharsetSource::ByteOrderMark:
            return "byte order mark";
        case CharsetSource::Guess:
            return "guess: valid UTF-8 from an https engine";
        case CharsetSource::Default:
            break;
    }
    return "nothing declared";
}

}  // namespace findlark
