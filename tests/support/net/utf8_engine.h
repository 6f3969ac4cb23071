#pragma once
// An engine of today for the end-to-end tests: https, a UTF-8 page whose pager links come
// before the hit that holds the search words "Käse Müller & Söhne".
#include <cstdint>
#include <string>

namespace findlark::test {

// The search words as a user types them (UTF-8), and the request line they must become.
inline constexpr char kUtf8Words[] = "K\xC3\xA4se M\xC3\xBCller & S\xC3\xB6hne";
inline constexpr char kUtf8EngineRequestLine[] =
    "GET /suche?q=K%C3%A4se+M%C3%BCller+%26+S%C3%B6hne&hl=de HTTP/1.0";

inline const std::string kUtf8EngineAnswer =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
    "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Suche</title>"
    "</head><body>\n<ol class=\"treffer\">\n"
    "<li><a href=\"https://heute.example/suche?p=2\">n\xC3\xA4"
    "chste 20</a></li>\n"
    "<li><a href=\"https://heute.example/suche?n=100\">100</a></li>\n"
    "<li><a href=\"https://kaese.example/mueller\">K\xC3\xA4se von M\xC3\xBCller &amp; "
    "S\xC3\xB6hne</a> Bergk\xC3\xA4se aus dem Allg\xC3\xA4u \xE2\x9C\x93</li>\n"
    "<li><a href=\"https://wetter.example/\">Wetter heute</a> Sonne</li>\n"
    "</ol>\n</body></html>\n";

// The first hit line of the meta page (Windows-1252).
inline constexpr char kUtf8EngineFirstHit[] =
    "<P><a href=\"https://kaese.example/mueller\">K\xE4se von M\xFCller &amp; S\xF6hne<BR></a> "
    "Bergk\xE4se aus dem Allg\xE4u &#10003;";

// The ENGINES.CFG block of the engine on 127.0.0.1:port, lines ended by CR LF.
inline std::string Utf8EngineBlock(uint16_t port) {
    return "Heute\r\nFALSE\r\nTRUE\r\nhttps://localhost:" + std::to_string(port) +
           "/suche?q=\r\n&hl=de\r\n<ol class=\"treffer\">\r\n</ol>\r\n1\r\n1\r\n\r\n\r\n\r\n--\r\n";
}

}  // namespace findlark::test
