#include "core/results/html_stuff.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "core/publisher.h"
#include "core/results/collated_lines.h"
#include "core/results/text_scan.h"

namespace findlark {
namespace {

// Links into the engines', portals' and advertisers' own sites: home pages, help,
// directories, regional services, translation, partner shops, advertising, redirects.
constexpr const char* kAddressRows[] = {
    "http://www.altavista.com",
    "http://www.altavista.de",
    "http://www.lycos.com",
    "http://www.lycos.de",
    "http://www.excite.com",
    "http://www.excite.de",
    "http://www.hotbot.com",
    "http://www.infoseek.com",
    "http://www.infoseek.de",
    "http://www.yahoo.com",
    "http://www.yahoo.de",
    "http://www.webcrawler.com",
    "http://www.fireball.de",
    "http://www.metacrawler.com",
    "http://www.northernlight.com",
    "http://www.dino-online.de",
    "http://ad.doubleclick.net",
    "http://www.linkexchange.com",
    "http://babelfish.altavista.com/cgi-bin/translate?",
    "http://jump.altavista.com/cgi-bin/",
    "http://help.lycos.com/",
    "http://shop.lycos.de/partner/",
    "http://my.excite.com/channel/",
    "http://katalog.excite.de/",
    "http://help.hotbot.com/",
    "http://ultra.infoseek.com/Help?",
    "http://ultra.infoseek.com/Topic?",
    "http://rd.yahoo.com/",
    "http://de.dir.yahoo.com/Regional/",
    "http://suche.fireball.de/hilfe/",
    "http://web.de/katalog/",
    "http://www.webcrawler.com/select/",
    "http://www.amazon.com/exec/obidos/redirect?",
    "http://www.amazon.de/exec/obidos/",
    "http://www.barnesandnoble.com/affiliate/",
    "http://ads.lycos.com/ads/",
    "http://www.doubleclick.net/adi/",
    "http://www.looksmart.com/r?",
    // Redirect paths whose query carries the address of another such site.
    "/cgi-bin/redirect?url=http://www.amazon.de",
    "/go.cgi?to=http://ad.doubleclick.net",
};

constexpr const char* kTextRows[] = {
    "#NEWSEARCH",
    "/find?pg=advanced_www.html",
    "/Help/Advertising/Advertising.html",
    "/Help/BookmarkWC.html",
    "/Help/GetListed/AddURLS.html",
    "/Help/Shortcuts.html",
    "/Help?pg=",
    "/redirect?sv=IS",
    "/redirect?sv=IS&lk=ip-noframes&ak=tips&rl=tip-001-G111=&rd=/Facts?",
    "/redirect?sv=IS&lk=ip-noframes&ak=tips&rl=tip-001-G94=&rd=/Help?",
    "/relocate/co",
    "/seek.go?",
    "/seek.go?cmd=",
    "/suche_hilfe.html",
    "/werbung.html",
    "<a href=\"seek.alpha.go?",
    "<a name=\"skip",
    "<AHREF=",
    "bereinstimmungen benutzen Sie die Hilfe",
    "Click here to perform a search for documents like this one",
    "dictionary<BR></a>",
    "Die n\344chsten 20 Treffer",
    "Displaying first",
    "Edit this search",
    "FIND Related Books",
    "Find Related Web pages",
    "F\xFCr bessere",
    "Gesucht wurde nach",
    "Hide summaries",
    "HotBot Research Service",
    "HotBot's Research Service",
    "html/",
    "List by Web site",
    "Matches<BR></a>",
    "more like this",
    "Next &gt;&gt;",
    "Next Set from Thunderstone",
    "Optionen<BR></a>",
    "Personal Finance Channel",
    "Power Search",
    "Search more",
    "search.gw?lk=magellan&c=web",
    "search/news_de",
    "seek.go?cmd=more",
    "seek.go?cmd=tree",
    "seek.go?cmd=view",
    "Show Titles only",
    "Similar Pages",
    "TARGET=\"preview\"><BR></A>",
    "The query string sent was",
    "Tip:",
    "Titles?oq=site",
    "to add your URL to",
    "Um eine Seite von einem bestimmten Site zu suchen",
    "Ungroup these results",
    "Verwenden Sie nicht AND oder OR",
    "Visit the page",
    "Web Sites<BR>",
    "Web-Sites<BR></a>",
    "Weitere Suchmaschinen",
    "zu verwenden: +apple pie",
    "ZumSuchbegriff",
};

constexpr std::string_view kNoTitle = "Kein Titel";
constexpr std::string_view kNoDescription = "Keine Beschreibung verf\xFCgbar";

// Splits lines into tags and text runs; the last "<base href=" tag goes to `base`.
// A line (trimmed left) with more "<" than ">" gets the next line joined to it: its tokens
// up to the open one are the same either way, so the line is split at once while the two
// are counted, and only the open token is carried into the joined text, which goes to `made`.
class Tokenizer {
  public:
    // `expected` is a guess of the number of tokens.
    Tokenizer(size_t expected, std::deque<std::string>& made, std::string_view* base)
        : made_(made), base_(base) {
        out_.reserve(expected);
    }

    // Splits the line `rest` begins with: all of `rest`, or with kBreaks the part in front of
    // its first CR or LF. Gives the length of the line.
    template <bool kBreaks>
    size_t Line(std::string_view rest) {
        if (waiting_) {
            waiting_ = false;
            const std::string_view line = rest.substr(0, kBreaks ? LineEnd(rest) : rest.size());
            std::string& joined = made_.emplace_back(open_);
            joined += line;
            const std::string_view s = joined;
            size_t start = 0;
            Split<false>(s, s.size() - line.size(), start);
            if (start < s.size()) out_.push_back(s.substr(start));
            return line.size();
        }
        size_t trimmed = 0;
        while (trimmed < rest.size() && IsTrimmable(rest[trimmed]) &&
               !(kBreaks && IsLineBreak(rest[trimmed])))
            ++trimmed;
        const std::string_view s = rest.substr(trimmed);
        size_t start = 0;
        const auto [end, balance] = Split<kBreaks>(s, 0, start);
        if (balance > 0) {
            open_ = s.substr(start, end - start);
            waiting_ = true;
        } else if (start < end) {
            out_.push_back(s.substr(start, end - start));
        }
        return trimmed + end;
    }

    // The tokens; the last line of all has none to wait for and keeps what it left open.
    TokenViews Finish() {
        if (waiting_ && !open_.empty()) out_.push_back(open_);
        return std::move(out_);
    }

  private:
    static bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
    static size_t LineEnd(std::string_view rest) {
        return std::min(rest.find_first_of("\r\n"), rest.size());
    }

    // Splits s from `pos` on, the current token starting at `start`, up to the end of s or
    // (kBreaks) its first line break; gives where it stopped and the count of "<" less ">"
    // from `pos` on, and leaves `start` at the token still open there. The brackets and
    // breaks of sixteen bytes are found at once and then taken one after the other.
    template <bool kBreaks>
    std::pair<size_t, long> Split(std::string_view s, size_t pos, size_t& start) {
        long balance = 0;
        auto stop = [&](size_t i) {  // true at a line break
            if (s[i] == '<') {
                ++balance;
                if (i > start) out_.push_back(s.substr(start, i - start));
                start = i;
            } else if (s[i] == '>') {
                --balance;
                const std::string_view token = s.substr(start, i + 1 - start);
                out_.push_back(token);
                // A token holds a "<" at its start only, so it contains the tag when it
                // begins with it.
                if (base_ && BeginsWith(token, "<base href=")) *base_ = token;
                start = i + 1;
            } else {
                return true;
            }
            return false;
        };
        for (; pos + 16 <= s.size(); pos += 16) {
            // "<" and ">" are the only bytes that give ">" when bit 1 is set.
            const Bytes16 v = Load16(s.data() + pos);
            Bytes16 stops = (v | 2) == Repeated16('>');
            if constexpr (kBreaks)
                stops = stops | (v == Repeated16('\r')) | (v == Repeated16('\n'));
            for (uint32_t lanes = LaneBits(stops); lanes != 0; lanes &= lanes - 1)
                if (const size_t i = pos + static_cast<size_t>(std::countr_zero(lanes)); stop(i))
                    return {i, balance};
        }
        for (; pos < s.size(); ++pos)
            if (((s[pos] | 2) == '>' || (kBreaks && IsLineBreak(s[pos]))) && stop(pos))
                return {pos, balance};
        return {s.size(), balance};
    }

    TokenViews out_;
    std::deque<std::string>& made_;
    std::string_view* base_;
    // What is left open of a line with more "<" than ">" (the last token, or nothing when the
    // line ends in ">"), waiting for the next line to be joined to it.
    std::string_view open_;
    bool waiting_ = false;
};

// The tokens of the lines of a string list, one after the other.
TokenViews TokensOfLines(const StringList& lines, std::deque<std::string>& made,
                         std::string_view* base) {
    Tokenizer tokenizer(lines.size() * 8, made, base);
    for (const std::string& line : lines) tokenizer.Line<false>(line);
    return tokenizer.Finish();
}

// The tokens of the lines of a text, split as SplitLines does, in one pass over the text:
// each line is split into tokens up to its break.
TokenViews TokensOfText(std::string_view text, std::deque<std::string>& made,
                        std::string_view* base) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    // A token of a result page is rarely shorter than 16 bytes.
    Tokenizer tokenizer(text.size() / 16 + 16, made, base);
    for (size_t at = 0; at < text.size();) {
        at += tokenizer.Line<true>(text.substr(at));
        if (at < text.size())
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    return tokenizer.Finish();
}

// A link that begins with a scheme ("http:", "mailto:", ...) is absolute already; a base link
// in front of it would only break it.
bool HasScheme(std::string_view link) {
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (link.empty() || !isAlpha(link[0])) return false;
    for (size_t i = 1; i < link.size(); ++i) {
        const char c = link[i];
        if (c == ':') return true;
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

bool OpensAnchor(std::string_view token) { return BeginsWithUpper(TrimLeftView(token), "<A"); }
bool ClosesAnchor(std::string_view token) { return BeginsWithUpper(TrimLeftView(token), "</A>"); }

}  // namespace

JunkList::JunkList(StringList rows) : rows_(std::move(rows)), set_(rows_) {}

std::string PageLabelText() { return "ZEB-98 " + std::string(PublisherNotice); }

const StringList& BuiltInJunkRows() {
    static const StringList rows = [] {
        StringList r(std::begin(kTextRows), std::end(kTextRows));
        r.insert(r.end(), std::begin(kAddressRows), std::end(kAddressRows));
        r.push_back(PageLabelText());
        return r;
    }();
    return rows;
}

JunkList LoadJunkList() { return JunkList(BuiltInJunkRows()); }

bool IsJunkHit(std::string_view hit, const JunkList& junk) {
    const std::string_view s = TrimView(hit);
    // Present-day engines link over https only; their hits must not all count as junk.
    return (!ContainsUpper(s, "HTTP://") && !ContainsUpper(s, "HTTPS://")) || junk.Matches(s);
}

size_t CountChar(std::string_view text, char ch) {
    size_t n = 0;
    for (const char c : text) n += (c == ch);
    return n;
}

StringList SplitIntoTags(const StringList& lines) {
    std::deque<std::string> made;
    const TokenViews tokens = TokensOfLines(lines, made, nullptr);
    return StringList(tokens.begin(), tokens.end());
}

namespace {

// `tokensOf(made, base)` splits the lines.
template <class TokensOf>
PageTokens SplitTagViewsOf(const TokensOf& tokensOf) {
    PageTokens page;
    std::string_view base;
    page.tokens = tokensOf(page.made, &base);
    if (const size_t q = base.find('"'); q != std::string_view::npos) base.remove_prefix(q + 1);
    if (const size_t q = base.find('"'); q != std::string_view::npos) base = base.substr(0, q);
    if (base.empty()) return page;
    // An anchor without a double quote has no place for the base link and stays as it is.
    // The anchors that get it are found first, so that all of them go into one made string
    // of their length: no allocation per anchor, and the views stay put.
    struct Anchor {
        size_t token, quote;
    };
    std::vector<Anchor> anchors;
    size_t size = 0;
    for (size_t i = 0; i < page.tokens.size(); ++i) {
        const std::string_view t = page.tokens[i];
        if (BeginsWithUpper(t, "<A HREF"))  // the only "<" of a token is its first byte
            if (const size_t q = t.find('"');
                q != std::string_view::npos && !HasScheme(t.substr(q + 1))) {
                anchors.push_back({i, q});
                size += t.size() + base.size();
            }
    }
    if (anchors.empty()) return page;
    std::string& linked = page.made.emplace_back();
    linked.reserve(size);
    for (const auto& [i, q] : anchors) {
        std::string_view& t = page.tokens[i];
        const size_t at = linked.size();
        linked.append(t.substr(0, q + 1)).append(base).append(t.substr(q + 1));
        t = std::string_view(linked).substr(at);
    }
    return page;
}

}  // namespace

PageTokens SplitTagViews(const StringList& lines) {
    return SplitTagViewsOf(
        [&lines](auto& made, auto* base) { return TokensOfLines(lines, made, base); });
}

PageTokens SplitTagViews(std::string_view text) {
    // The lines are taken as they are found, without a list of them.
    return SplitTagViewsOf(
        [text](auto& made, auto* base) { return TokensOfText(text, made, base); });
}

void SplitTags(StringList& list) {
    const PageTokens page = SplitTagViews(list);
    StringList tokens(page.tokens.begin(), page.tokens.end());
    list = std::move(tokens);
}

namespace {

// The operations on token lists, for either form of the list.
template <class Tokens>
StringList HitsIn(const Tokens& list, const JunkList& junk) {
    StringList hits;
    std::string hit;
    size_t pos = 0;
    const size_t n = list.size();
    while (pos < n) {
        const std::string_view t = TrimLeftView(list[pos]);
        if (!ContainsUpper(t, "<A") && !ContainsUpper(t, "A>") &&
            t.find('<') != std::string_view::npos) {
            ++pos;
            continue;
        }
        hit.clear();
        bool opens = OpensAnchor(t);
        do {
            const std::string_view token = list[pos];
            if (opens)
                hit += "<P>";
            else if (ClosesAnchor(token))
                hit += "<BR>";
            hit += token;
            ++pos;
        } while (pos < n && !(opens = OpensAnchor(std::string_view(list[pos]))));
        if (!IsJunkHit(hit, junk)) hits.push_back(hit);
    }
    return hits;
}

template <class Tokens>
void DeleteMarkerBlockIn(Tokens& list, std::string_view marker, unsigned before, unsigned after) {
    // The tokens before the test position are final except for the last `before` of them,
    // which a match removes with its block; so one pass compacting the list in place does it.
    size_t kept = 0;  // list[0, kept) is the list in front of the test position
    size_t pos = 0;
    while (pos < list.size()) {
        const std::string_view t = TrimLeftView(list[pos]);
        if (kept >= before && (marker.empty() || (!t.empty() && t[0] == marker[0])) &&
            BeginsWith(t, marker)) {
            kept -= before;
            pos += std::min<size_t>(size_t{after} + 1, list.size() - pos);
        } else {
            if (kept != pos) list[kept] = std::move(list[pos]);
            ++kept;
            ++pos;
        }
    }
    list.resize(kept);
}

}  // namespace

bool IsAnchorOrText(std::string_view t) {
    // "<A" or "</A" (A in any case), or no "<" at all; one pass over the token.
    bool tag = false;
    for (size_t lt = 0; lt < t.size(); ++lt) {
        if (t[lt] != '<') continue;
        tag = true;
        const size_t a = lt + 1 < t.size() && t[lt + 1] == '/' ? lt + 2 : lt + 1;
        if (a < t.size() && UpperAscii(t[a]) == 'A') return true;
    }
    return !tag;
}

void KeepAnchorsAndText(StringList& list) { std::erase_if(list, std::not_fn(IsAnchorOrText)); }

void BuildHits(StringList& list, const JunkList& junk) { list = HitsIn(list, junk); }
StringList BuildHits(const TokenViews& list, const JunkList& junk) { return HitsIn(list, junk); }

void SortUnique(StringList& list, const Collator& collator) {
    list = SortedUniqueLines(std::move(list), collator);
}

std::string_view LinkKeyView(std::string_view hit) {
    // The key is the link of the first "HREF=". Quoted, it runs to the next quote; taking the
    // first two quotes of the hit instead would key every anchor with a quoted attribute
    // before its link (<A CLASS="r" HREF="...">) by that attribute, and fold all of an
    // engine's hits into one. Without quotes it ends at the first blank, control character
    // or ">"; otherwise the whole rest of such a hit would be its key. A hit without "HREF="
    // is keyed by its first two quotes.
    const std::string_view whole = hit;
    // Hits mostly begin as BuildHits makes them; "<P><A " holds no start of "HREF=".
    const size_t href = hit.starts_with("<P><A HREF=") ? 6 : FindUpper(hit, "HREF=");
    if (href != std::string_view::npos && href + 5 < hit.size() && hit[href + 5] == '"') {
        hit.remove_prefix(href + 6);
        if (const size_t q = hit.find('"'); q != std::string_view::npos) hit = hit.substr(0, q);
    } else if (href != std::string_view::npos) {
        hit.remove_prefix(href + 5);
        size_t end = 0;
        while (end < hit.size() && static_cast<unsigned char>(hit[end]) > ' ' && hit[end] != '>')
            ++end;
        hit = hit.substr(0, end);
    } else {
        if (const size_t q = hit.find('"'); q != std::string_view::npos) hit.remove_prefix(q + 1);
        if (const size_t q = hit.find('"'); q != std::string_view::npos) hit = hit.substr(0, q);
    }
    // The search goes on a little past the key, so that it can test sixteen positions at a time
    // up to the key's end; only a match inside the key counts (it would be the first).
    const size_t at = static_cast<size_t>(hit.data() - whole.data());
    if (const size_t htm = FindText(whole.substr(at, hit.size() + 16), ".htm");
        htm != std::string_view::npos && htm + 4 <= hit.size())
        while (!hit.empty() && hit.back() != '/') hit.remove_suffix(1);
    return hit;
}

std::string LinkKey(std::string_view hit) { return std::string(LinkKeyView(hit)); }

namespace {

// CompleteHit, telling whether it changed the line.
bool CompleteHitChanged(std::string& hit) {
    bool changed = false;
    // A run of "&nbsp;" after a ">" goes whole; removing one cannot form a new match in
    // front of it, so one pass from the first match on does what repeated removal does.
    // Most hits hold no "&" at all, and "&" is much rarer than ">".
    if (const size_t first =
            hit.find('&') == std::string::npos ? hit.npos : FindText(hit, ">&nbsp;");
        first != std::string::npos && first > 0) {
        std::string out(hit, 0, first + 1);
        for (size_t i = first + 1; i < hit.size();) {
            if (out.back() == '>' && hit.compare(i, 6, "&nbsp;") == 0) {
                i += 6;
            } else {
                out += hit[i++];
            }
        }
        hit = std::move(out);
        changed = true;
    }

    const size_t quote = FindText(hit, "\">");
    const size_t p = quote == std::string::npos ? 0 : quote + 1;  // 1-based, 0 for none
    const size_t titleAt = p + 1;                                 // 0-based index of position p + 2
    size_t blanks = 0;
    while (titleAt + blanks < hit.size() && hit[titleAt + blanks] == ' ') ++blanks;
    if (blanks > 0) {
        hit.erase(titleAt, blanks);
        changed = true;
    }

    const size_t close = FindText(hit, "</");
    const size_t q = close == std::string::npos ? 0 : close + 1;
    const bool noTitle = q <= p + 8;
    if (noTitle) {
        const size_t br = FindText(hit, "<BR");
        hit.insert(br == std::string::npos ? 0 : br, kNoTitle);
        changed = true;
    }

    const size_t close2 = noTitle ? FindText(hit, "</") : close;
    const size_t q2 = close2 == std::string::npos ? 0 : close2 + 1;
    if (hit.size() <= q2 + 5) {
        while (!hit.empty() && hit.back() != '>') hit.pop_back();
        hit += kNoDescription;
        changed = true;
    }
    return changed;
}

}  // namespace

void CompleteHit(std::string& hit) { CompleteHitChanged(hit); }

namespace {

// A kept line's link key, as its position in the line (which stays right when the line is
// moved), and what completion did to the line.
struct KeptLine {
    size_t keyAt, keySize;
    bool unchanged;  // completion left it as it was
    // The last completion left it as it was, so another one would too.
    bool settled;
};

KeptLine KeyOf(const std::string& line) {
    const std::string_view k = LinkKeyView(line);
    return {static_cast<size_t>(k.data() - line.data()), k.size(), true, false};
}

std::string_view KeyIn(const std::string& line, const KeptLine& k) {
    return std::string_view(line).substr(k.keyAt, k.keySize);
}

// The walk of RemoveDuplicateLinks without its final sort. The lines before the current
// index form a stack, the lines after it are still unread, so each removal costs O(1).
// Each line's key is found once, and again only when completion changed the line.
StringList DropDuplicateLinks(StringList& in, std::vector<KeptLine>& kept) {
    StringList out;
    out.reserve(in.size());
    kept.clear();
    kept.reserve(in.size());
    if (in.empty()) return out;
    auto complete = [&]() {
        KeptLine& k = kept.back();
        if (k.settled) return;
        if (CompleteHitChanged(out.back())) {
            k = KeyOf(out.back());
            k.unchanged = false;
        } else {
            k.settled = true;
        }
    };
    size_t next = 0;
    KeptLine nextKey = KeyOf(in[0]);
    auto keepNext = [&]() {
        out.push_back(std::move(in[next++]));
        kept.push_back(nextKey);
        PrefetchLine(in, next + kLinesAhead);
        if (next < in.size()) nextKey = KeyOf(in[next]);
    };
    keepNext();
    while (next < in.size()) {
        complete();
        if (KeyIn(out.back(), kept.back()) != KeyIn(in[next], nextKey)) {
            keepNext();
        } else if (out.back().size() > in[next].size()) {
            if (++next < in.size()) nextKey = KeyOf(in[next]);  // the next line goes
        } else {
            out.pop_back();  // this line goes; step back to the one before, if any
            kept.pop_back();
            if (out.empty()) keepNext();
        }
    }
    complete();
    return out;
}

// Hits with one key that the walk left apart, because other hits sort between them: of each
// group the longest line stays, of equally long ones the later. An empty key is no link.
void DropRepeatedKeys(StringList& lines, std::vector<KeptLine>& kept) {
    // Key -> the line that stays so far, in a hash table with open addressing (linear probing,
    // a power of two of slots, at most half full): no allocation per key. Its plain reference,
    // the walk with removals in place, is RemoveDuplicateLinksReference in
    // tests/core/results/html_stuff_test.cpp.
    size_t slots = 16;
    while (slots < 2 * lines.size()) slots *= 2;
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> best(slots, kFree);
    std::vector<bool> drop(lines.size(), false);
    bool any = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i + kLinesAhead < lines.size())
            PrefetchLine(lines, i + kLinesAhead, kept[i + kLinesAhead].keyAt);
        const std::string_view key = KeyIn(lines[i], kept[i]);
        if (key.empty()) continue;
        size_t at = std::hash<std::string_view>()(key) & (slots - 1);
        while (best[at] != kFree && KeyIn(lines[best[at]], kept[best[at]]) != key)
            at = (at + 1) & (slots - 1);
        uint32_t& stays = best[at];
        if (stays == kFree) {
            stays = static_cast<uint32_t>(i);
            continue;
        }
        any = true;
        if (lines[i].size() >= lines[stays].size()) {
            drop[stays] = true;
            stays = static_cast<uint32_t>(i);
        } else {
            drop[i] = true;
        }
    }
    if (!any) return;
    size_t k = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (drop[i]) continue;
        if (k != i) {
            lines[k] = std::move(lines[i]);
            kept[k] = kept[i];
        }
        ++k;
    }
    lines.resize(k);
    kept.resize(k);
}

}  // namespace

void RemoveDuplicateLinks(StringList& list, const Collator& collator) {
    RemoveDuplicateLinks(list, collator, nullptr);
}

void RemoveDuplicateLinks(StringList& list, const Collator& collator,
                          std::vector<bool>* sameAsPrevious) {
    std::vector<KeptLine> state;
    StringList kept = DropDuplicateLinks(list, state);
    DropRepeatedKeys(kept, state);
    std::vector<bool> unchanged(state.size());
    for (size_t i = 0; i < state.size(); ++i) unchanged[i] = state[i].unchanged;
    StableSortLines(kept, collator, &unchanged, sameAsPrevious);
    list = std::move(kept);
}

void DeleteMarkerBlock(StringList& list, std::string_view marker, unsigned before, unsigned after) {
    DeleteMarkerBlockIn(list, marker, before, after);
}
void DeleteMarkerBlock(TokenViews& list, std::string_view marker, unsigned before, unsigned after) {
    DeleteMarkerBlockIn(list, marker, before, after);
}

void StripPrefix(StringList& list, std::string_view prefix) {
    for (auto& t : list)
        if (BeginsWith(t, prefix)) t.erase(0, prefix.size());
}

HitParts SplitHit(std::string_view hit) {
    HitParts parts;
    const size_t anchorEnd = hit.find('>', 3);
    if (anchorEnd == std::string_view::npos) return parts;
    const std::string_view anchor = hit.substr(3, anchorEnd - 2);
    if (const size_t h = UpperAscii(anchor).find("HREF="); h != std::string::npos) {
        const size_t at = h + 5;
        const bool quoted = at < anchor.size() && anchor[at] == '"';
        const size_t from = quoted ? at + 1 : at;
        const size_t to = anchor.find_first_of(quoted ? "\"" : " >", from);
        parts.link = anchor.substr(from, to == std::string_view::npos ? to : to - from);
    }
    const size_t br = hit.find("<BR>", anchorEnd);
    parts.title = hit.substr(anchorEnd + 1, br == std::string_view::npos ? br : br - anchorEnd - 1);
    if (br != std::string_view::npos) {
        const size_t closeEnd = hit.find('>', br + 4);
        if (closeEnd != std::string_view::npos) parts.description = hit.substr(closeEnd + 1);
    }
    return parts;
}

namespace {

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A link value as a browser takes its scheme: character references decoded, tabs and line
// breaks gone, blanks and control characters in front dropped, lower case.
std::string SchemeView(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size() && out.size() < 16;) {
        char c = value[i++];
        if (c == '&') {
            const size_t semi = value.find(';', i);
            const std::string name = LowerAscii(value.substr(i, std::min(semi, value.size()) - i));
            unsigned long code = 0;
            bool known = true;
            if (!name.empty() && name[0] == '#') {
                const bool hex = name.size() > 1 && name[1] == 'x';
                const size_t digits = hex ? 2 : 1;
                known = name.size() > digits &&
                        name.find_first_not_of(hex ? "0123456789abcdef" : "0123456789", digits) ==
                            std::string::npos &&
                        name.size() - digits < 8;
                if (known) code = std::stoul(name.substr(digits), nullptr, hex ? 16 : 10);
            } else if (name == "colon") {
                code = ':';
            } else if (name == "tab" || name == "newline") {
                code = ' ';
            } else {
                known = false;
            }
            if (known && semi != std::string_view::npos) {
                i = semi + 1;
                c = code < 0x80 ? static_cast<char>(code) : '?';
            }
        }
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) continue;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

bool RunsScript(std::string_view name, std::string_view value) {
    const std::string n = LowerAscii(name);
    if (n.size() > 2 && n.compare(0, 2, "on") == 0) return true;
    if (n != "href" && n != "src" && n != "action" && n != "formaction") return false;
    const std::string scheme = SchemeView(value);
    for (const char* bad : {"javascript:", "vbscript:", "data:"}) {
        if (scheme.compare(0, std::strlen(bad), bad) == 0) return true;
    }
    return false;
}

}  // namespace

std::string WithoutScript(std::string_view hit) {
    std::string out;
    size_t copied = 0;  // hit[copied..] is not in out yet
    for (size_t at = hit.find('<'); at != std::string_view::npos; at = hit.find('<', at)) {
        size_t i = at + 1;
        if (i >= hit.size() || !IsAsciiLetter(hit[i])) {
            at = i;
            continue;
        }
        while (i < hit.size() && !IsTagSpace(hit[i]) && hit[i] != '/' && hit[i] != '>') ++i;
        // The attributes as a browser reads them: a quoted value may hold ">".
        for (;;) {
            const size_t before = i;
            while (i < hit.size() && (IsTagSpace(hit[i]) || hit[i] == '/')) ++i;
            if (i >= hit.size() || hit[i] == '>') break;
            const size_t nameStart = i;
            ++i;  // a name may begin with "="
            while (i < hit.size() && !IsTagSpace(hit[i]) && hit[i] != '/' && hit[i] != '>' &&
                   hit[i] != '=')
                ++i;
            const std::string_view name = hit.substr(nameStart, i - nameStart);
            size_t j = i;
            while (j < hit.size() && IsTagSpace(hit[j])) ++j;
            std::string_view value;
            if (j < hit.size() && hit[j] == '=') {
                ++j;
                while (j < hit.size() && IsTagSpace(hit[j])) ++j;
                if (j < hit.size() && (hit[j] == '"' || hit[j] == '\'')) {
                    const size_t close = hit.find(hit[j], j + 1);
                    const size_t end = close == std::string_view::npos ? hit.size() : close;
                    value = hit.substr(j + 1, end - j - 1);
                    j = close == std::string_view::npos ? hit.size() : close + 1;
                } else {
                    const size_t start = j;
                    while (j < hit.size() && !IsTagSpace(hit[j]) && hit[j] != '>') ++j;
                    value = hit.substr(start, j - start);
                }
                i = j;
            }
            if (RunsScript(name, value)) {
                out.append(hit.substr(copied, before - copied));
                copied = i;
            }
        }
        at = i;
    }
    if (copied == 0) return std::string(hit);
    out.append(hit.substr(copied));
    return out;
}

}  // namespace findlark
