// The console speaks its own code page (850 in a German console, 65001 when set to UTF-8);
// arguments come in the ANSI code page, as the C runtime hands them to main.
#include <io.h>
#include <windows.h>

#include "core/platform/console.h"
#include "core/platform/wide_win.h"
#include "core/text/text.h"

namespace findlark {

namespace {

// The first call only measures, the second fills the string. The length is passed explicitly, so
// no terminator is counted or written. When measuring fails, the result is empty.
std::string Encode(const std::wstring& wide, UINT codePage) {
    // WideCharToMultiByte treats a length of zero as an error.
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

UINT OutputCodePage() {
    // Asked on each call, so a code page changed during the run is followed.
    const UINT codePage = GetConsoleOutputCP();
    return codePage != 0 ? codePage : GetACP();  // no console: output to a file or pipe
}

}  // namespace

std::string FromTerminal(std::string_view text) {
    const UINT codePage = GetACP();
    if (codePage == 1252 || text.empty()) return std::string(text);
    // The flag makes the call fail on bytes that do not decode, and the argument is then returned
    // unchanged. The second call can do without it, since the same bytes have just passed.
    const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return std::string(text);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return FromWide(wide);
}

std::string ToTerminal(std::string_view text) {
    const UINT codePage = OutputCodePage();
    if (codePage == 1252) return ShowControlBytes(text);
    // Control bytes are replaced first, while the text is still in the core's encoding.
    return Encode(ToWide(ShowControlBytes(text)), codePage);
}

std::string Utf8ToTerminal(std::string_view shown) {
    const std::string text = ShowControlBytes(shown);
    const UINT codePage = OutputCodePage();
    // An empty text must leave here, as a length of zero would make the conversion below fail.
    if (codePage == CP_UTF8 || text.empty()) return text;
    // Windows converts between code pages only by way of UTF-16, hence the detour through a wide
    // string.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return Encode(wide, codePage);
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace findlark
