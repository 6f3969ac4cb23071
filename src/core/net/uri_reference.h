#pragma once
// Links of a page made absolute the way browsers and RFC 3986 do: a reference resolved
// against the address of the page it stands on.
#include <string>
#include <string_view>

namespace findlark {

// The target of `reference` seen from `base`: the reference itself when it has a scheme,
// otherwise its parts merged with those of the base and "." and ".." segments removed.
std::string ResolveReference(std::string_view base, std::string_view reference);

}  // namespace findlark
