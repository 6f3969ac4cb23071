#pragma once
// The User-Agent names a search can announce itself with, in the order the Options dialog
// lists them; the settings store the position in this list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace findlark {

inline constexpr size_t kUserAgentCount = 51;

// Taken exactly as they have always been offered, odd spacing and the unclosed bracket
// included: engines may have seen them byte for byte. The last entry, out of the sorted
// order so that stored positions keep their meaning, is a browser of today, for engines that
// turn the old ones away.
inline constexpr std::array<std::string_view, kUserAgentCount> kUserAgents = {
    "Mozilla/2.0",
    "Mozilla/2.x (Mac68k)",
    "Mozilla/2.x (Macintosh; I PPC)",
    "Mozilla/2.x (MacPPC)",
    "Mozilla/2.x (OS/2)",
    "Mozilla/2.x (OS/2)/4.2",
    "Mozilla/2.x (Win16)",
    "Mozilla/2.x (Win95)",
    "Mozilla/2.x (WinNT)",
    "Mozilla/2.x (X11)",
    "Mozilla/3.0",
    "Mozilla/3.x",
    "Mozilla/3.x (Mac68k)",
    "Mozilla/3.x (Macintosh; I PPC)",
    "Mozilla/3.x (MacPPC)",
    "Mozilla/3.x (NeXTOS; PPC)",
    "Mozilla/3.x (OS/2)",
    "Mozilla/3.x (OS/2)/4.2",
    "Mozilla/3.x (Win16)",
    "Mozilla/3.x (Win95)",
    "Mozilla/3.x (Win95)/Lamina",
    "Mozilla/3.x (WinNT)",
    "Mozilla/3.x (WinNT)/Lamina",
    "Mozilla/3.x (X11)",
    "Mozilla/4.0",
    "Mozilla/4.0 (OS/2)",
    "Mozilla/4.0 (Win32: I)",
    "Mozilla/4.0 (Win95)",
    "Mozilla/4.0 (WinNT)",
    "Mozilla/4.01 [de] (Win95; I)",
    "MSIE 4.01 ( Windows 97)",
    "MSIE 4.70.1169 (Win95)",
    "MSIE/2.x ( Mac_68K)",
    "MSIE/2.x ( Mac_PPC)",
    "MSIE/2.x (Mac68k)",
    "MSIE/2.x (MacPPC)",
    "MSIE/2.x (WebTV)",
    "MSIE/2.x (Win31)",
    "MSIE/2.x (Win95)",
    "MSIE/2.x (WinNT)",
    "MSIE/3.01 MSIE/3.01",
    "MSIE/3.x ( 1024,768)",
    "MSIE/3.x (1024,768)",
    "MSIE/3.x (800,600",
    "MSIE/3.x (Mac68k)",
    "MSIE/3.x (MacPPC)",
    "MSIE/3.x (Win31)",
    "MSIE/3.x (Win32)",
    "MSIE/3.x (Win95)",
    "MSIE/3.x (WinNT)",
    "Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0",
};

// True when `index` names an entry of the list.
inline bool IsUserAgentIndex(int index) {
    return index >= 0 && static_cast<size_t>(index) < kUserAgentCount;
}

// The entry at `index`; an index beyond the list (only a foreign settings file can hold one)
// gives the first entry, so a search always sends a name from the list.
inline std::string_view UserAgentEntry(int index) {
    return kUserAgents[IsUserAgentIndex(index) ? static_cast<size_t>(index) : 0];
}

}  // namespace findlark
