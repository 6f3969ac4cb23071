#pragma once
// Windows only: the core's Windows-1252 texts as the UTF-16 of the wide API calls, and the
// system's words for an error code.
#include <windows.h>

#include <string>
#include <string_view>

#include "core/text/cp1252.h"

namespace findlark {

inline std::wstring ToWide(std::string_view text) {
    const std::u16string u = Cp1252ToUtf16(text);
    return std::wstring(u.begin(), u.end());
}

inline std::string FromWide(std::wstring_view text) {
    return Utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

inline std::string SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", n);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : FromWide(message);
}

}  // namespace findlark
