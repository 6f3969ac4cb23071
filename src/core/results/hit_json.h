#pragma once
// The ranked hits as JSON, for scripts: one object per hit with its rank, title, link,
// snippet, engine and score. UTF-8, with the texts as a reader sees them: tags left out,
// character references decoded, runs of blanks made one.
#include <span>
#include <string>
#include <string_view>

#include "core/results/meta_merge.h"

namespace findlark {

// The text of a piece of a hit line as a browser shows it, in UTF-8: HtmlTextToUtf8 with its
// blanks joined.
std::string ReadableText(std::string_view cp1252Html);

// `engineNames[k]` names slot k + 1 (Windows-1252).
std::string HitsAsJson(const MergedHits& hits, std::span<const std::string> engineNames);

}  // namespace findlark
