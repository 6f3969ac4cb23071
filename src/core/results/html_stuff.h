#pragma once
// HTMLStuff: turns the lines of engine result pages into hit lines of one shape
// ("<P>", opening anchor, title, "<BR>", closing anchor, description), filters junk hits and
// removes hits whose links repeat.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/results/pattern_set.h"
#include "core/text/collation.h"
#include "core/text/lines.h"

namespace findlark {

// The patterns that mark links into the engines' own sites and their navigation texts.
class JunkList {
  public:
    explicit JunkList(StringList rows);
    const StringList& Rows() const { return rows_; }
    // The text, upper-cased, contains one of the rows, upper-cased.
    bool Matches(std::string_view text) const { return set_.FoundIn(text); }

  private:
    StringList rows_;
    PatternSet set_;
};

// The label text of every engine result page; also one of the junk rows.
std::string PageLabelText();

// The 103 built-in rows.
const StringList& BuiltInJunkRows();
JunkList LoadJunkList();

// Junk: no "HTTP://" in any case, or a junk row occurs in the (trimmed) hit.
bool IsJunkHit(std::string_view hit, const JunkList& junk);

size_t CountChar(std::string_view text, char ch);

// The merge works on tokens as views into the text they come from. Every operation on a token
// list takes both forms.
using TokenViews = std::vector<std::string_view>;

// The tokens of SplitTags as views: into the page lines, or into `made` for what splitting
// makes (a line with the next one joined, an anchor link with the base link in front).
struct PageTokens {
    TokenViews tokens;
    std::deque<std::string> made;
};
PageTokens SplitTagViews(const StringList& lines);
// The same for the lines of a text (SplitLines), as views into the text.
PageTokens SplitTagViews(std::string_view text);

// Page lines to tokens (tags and text runs); anchors get the page's base link in front of
// their link.
void SplitTags(StringList& list);
// The tokenizer of SplitTags alone, without the base link.
StringList SplitIntoTags(const StringList& lines);

// Keeps anchors, other tags whose name begins with A, and text: the tokens that IsAnchorOrText.
void KeepAnchorsAndText(StringList& list);
bool IsAnchorOrText(std::string_view token);

// Tokens to hit lines; a hit runs from an opening anchor to the next one or to the end of
// the list. Junk hits are left out.
void BuildHits(StringList& list, const JunkList& junk);
StringList BuildHits(const TokenViews& list, const JunkList& junk);

// Sorted case-insensitively under the locale; of lines that compare equal the first stays.
void SortUnique(StringList& list, const Collator& collator = UserCollator());

// The link of the first "HREF=" (to the next quote when quoted, else up to a blank, control
// character or ">"), or without "HREF=" the text between the first two double quotes; cut back
// to its directory when it holds ".htm".
std::string LinkKey(std::string_view hit);
std::string_view LinkKeyView(std::string_view hit);  // the same, within the hit

// Drops "&nbsp;" after tags and blanks before the title; supplies a missing title or
// description.
void CompleteHit(std::string& hit);

// On a sorted list of hits: completes every hit and, of neighbours with the same link key,
// keeps the longer line; then, of hits with one key that stand apart, the longest (of equally
// long ones the later). The result is sorted again.
void RemoveDuplicateLinks(StringList& list, const Collator& collator = UserCollator());
// The same, telling for each line of the result whether it compares equal to the one before.
void RemoveDuplicateLinks(StringList& list, const Collator& collator,
                          std::vector<bool>* sameAsPrevious);

// Removes each token that (trimmed left) begins with the marker, with `before` tokens in
// front of it and `after` tokens behind it.
void DeleteMarkerBlock(StringList& list, std::string_view marker, unsigned before, unsigned after);
void DeleteMarkerBlock(TokenViews& list, std::string_view marker, unsigned before, unsigned after);

// Removes the prefix from every token that begins with it.
void StripPrefix(StringList& list, std::string_view prefix);

// The hit line as the meta page may show it among the hits of all engines: its tags
// without "on..." event attributes and without links (href, src, action, formaction) to
// javascript:, vbscript: or data:; everything else stays byte for byte. A hit that needs no
// cleaning comes back unchanged.
std::string WithoutScript(std::string_view hit);

// The pieces of a hit line: "<P>", the opening anchor, the title, "<BR>", the closing anchor,
// the description. The link is the value of HREF, whatever attributes stand before it.
struct HitParts {
    std::string title, link, description;
};
HitParts SplitHit(std::string_view hit);

}  // namespace findlark
