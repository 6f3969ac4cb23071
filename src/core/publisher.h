#pragma once
// The publisher's fixed texts: written into generated pages and used as launcher defaults.

namespace findlark {

// The application title: window captions, the pages' headers and the overview page.
inline constexpr char ApplicationTitle[] = "Findlark";

inline constexpr char PublisherNotice[] = "Findlark - Metasuche im Netz";
inline constexpr char PublisherHomePage[] = "http://www.findlark.example/";
inline constexpr char PublisherMailAddress[] = "info@findlark.example";

}  // namespace findlark
