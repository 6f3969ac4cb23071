#pragma once
// Helpers of the result-processing tests.
#include <string>

#include "core/text/collation.h"

namespace findlark::test {

// The collator of the German locale, which the merge's fixtures are written for.
inline const Collator& German() {
    static const Collator de("de_DE");
    return de;
}

// A hit line of the usual shape.
inline std::string Hit(const std::string& link, const std::string& title,
                       const std::string& description) {
    return "<P><A HREF=\"" + link + "\">" + title + "<BR></A>" + description;
}

}  // namespace findlark::test
