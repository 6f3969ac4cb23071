#include "core/results/selector_extraction.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/net/uri_reference.h"
#include "core/results/text_scan.h"
#include "core/text/cp1252.h"

namespace findlark {
namespace {

// Messages libxml2 would print on its own; the reasons reach the user through the outcome.
void Quiet(void*, const char*, ...) {}

void InitLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The page is read alone: no DTD, no external entity, nothing from the network.
        xmlSetExternalEntityLoader([](const char*, const char*,
                                      xmlParserCtxtPtr) -> xmlParserInputPtr { return nullptr; });
    });
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsHtmlSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Hands the page to the parser as UTF-8, a piece at a time, so that no second copy of a big
// page exists. It follows tags as the parser does, closely enough to end the page at a tag of
// more attributes than kSelectorAttributeLimit and to leave scripts and style sheets alone.
class PageFeed {
  public:
    explicit PageFeed(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

    static int Read(void* self, char* out, int len) {
        return static_cast<PageFeed*>(self)->Fill(out, static_cast<size_t>(len));
    }
    // The page ended at a tag of too many attributes.
    bool Cut() const { return cut_; }

  private:
    enum class State {
        Text,
        TagOpen,
        TagName,
        InTag,
        AttrName,
        AfterAttrName,
        BeforeValue,
        Quoted,
        Unquoted,
        RawText
    };

    static size_t PutUtf8(char* out, char32_t cp) {
        if (cp < 0x80) {
            out[0] = static_cast<char>(cp);
            return 1;
        }
        if (cp < 0x800) {
            out[0] = static_cast<char>(0xC0 | (cp >> 6));
            out[1] = static_cast<char>(0x80 | (cp & 0x3F));
            return 2;
        }
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }

    int Fill(char* out, size_t len) {
        size_t n = 0;
        while (pos_ < text_.size() && n + 5 <= len) {
            n += PlainRun(out + n, len - n - 5);
            if (pos_ >= text_.size()) break;
            const auto c = static_cast<unsigned char>(text_[pos_++]);
            if (!Step(c)) {  // a tag of too many attributes: the page ends before it
                pos_ = text_.size();
                cut_ = true;
                break;
            }
            if (c == '&' && state_ != State::RawText) {
                if (const size_t put = NamedReference(out + n)) {
                    n += put;
                    continue;
                }
            }
            n += PutUtf8(out + n, Cp1252ToCodePoint(c));
        }
        return static_cast<int>(n);
    }

    // Copies, up to `room` bytes, the ASCII bytes that change no state: in text those other
    // than "<" and "&", in a quoted value those other than its quote and "&". Most of a page.
    size_t PlainRun(char* out, size_t room) {
        if (state_ != State::Text && state_ != State::Quoted) return 0;
        const char stop = state_ == State::Text ? '<' : static_cast<char>(quote_);
        const size_t end = pos_ + std::min(room, text_.size() - pos_);
        size_t i = pos_;
        while (i < end) {
            const char c = text_[i];
            if (c == stop || c == '&' || static_cast<unsigned char>(c) >= 0x80) break;
            ++i;
        }
        const size_t n = i - pos_;
        std::memcpy(out, text_.data() + pos_, n);
        pos_ = i;
        return n;
    }

    // The parser looks a named reference up in a list, one name after the other, so a page of
    // them would take long: a name of the list (other than those of the markup characters) is
    // put in as its character, any other name after a literal "&". Writes nothing (0) where
    // the parser is left to read it.
    size_t NamedReference(char* out) {
        size_t end = pos_;
        while (end < text_.size() && end - pos_ < 32 &&
               (IsAsciiLetter(text_[end]) || (text_[end] >= '0' && text_[end] <= '9')))
            ++end;
        if (end == pos_ || end >= text_.size() || text_[end] != ';') return 0;
        const std::string_view name = text_.substr(pos_, end - pos_);
        for (const std::string_view markup : {"amp", "lt", "gt", "quot", "apos"})
            if (name == markup) return 0;
        static const std::unordered_map<std::string_view, char32_t> known = [] {
            std::unordered_map<std::string_view, char32_t> m;
            for (char32_t cp = 1; cp < 0x10000; ++cp)
                if (const htmlEntityDesc* e = htmlEntityValueLookup(cp)) m.emplace(e->name, cp);
            return m;
        }();
        const auto it = known.find(name);
        if (it == known.end()) {
            std::memcpy(out, "&amp;", 5);
            return 5;
        }
        pos_ = end + 1;
        return PutUtf8(out, it->second);
    }

    // Moves on by one byte; false when it begins an attribute past the limit.
    bool Step(unsigned char c) {
        switch (state_) {
            case State::Text:
                if (c == '<') state_ = State::TagOpen;
                return true;
            case State::TagOpen:
                if (IsAsciiLetter(c)) {
                    state_ = State::TagName;
                    name_.assign(1, static_cast<char>(c | 0x20));
                    attributes_ = 0;
                } else if (c != '<') {
                    state_ = State::Text;
                }
                return true;
            case State::TagName:
                if (c == '>') return EndTag();
                if (IsHtmlSpace(c) || c == '/') {
                    state_ = State::InTag;
                } else if (name_.size() < 8) {
                    name_ += static_cast<char>(c | 0x20);
                }
                return true;
            case State::InTag:
            case State::AfterAttrName:
                if (c == '>') return EndTag();
                if (c == '=' && state_ == State::AfterAttrName) {
                    state_ = State::BeforeValue;
                } else if (!IsHtmlSpace(c) && c != '/') {
                    state_ = State::AttrName;
                    if (++attributes_ > kSelectorAttributeLimit) return false;
                }
                return true;
            case State::AttrName:
                if (c == '>') return EndTag();
                if (c == '=') state_ = State::BeforeValue;
                if (IsHtmlSpace(c) || c == '/') state_ = State::AfterAttrName;
                return true;
            case State::BeforeValue:
                if (c == '>') return EndTag();
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::Quoted;
                } else if (!IsHtmlSpace(c)) {
                    state_ = State::Unquoted;
                }
                return true;
            case State::Quoted:
                if (c == quote_) state_ = State::InTag;
                return true;
            case State::Unquoted:
                if (c == '>') return EndTag();
                if (IsHtmlSpace(c)) state_ = State::InTag;
                return true;
            case State::RawText: {
                // Up to "</" and the element's name, in any case.
                const size_t want = matched_ < 2 ? 0 : matched_ - 2;
                const bool next = matched_ == 0   ? c == '<'
                                  : matched_ == 1 ? c == '/'
                                                  : (c | 0x20) == name_[want];
                matched_ = next ? matched_ + 1 : (c == '<' ? 1 : 0);
                if (matched_ == name_.size() + 2) state_ = State::Text;
                return true;
            }
        }
        return true;
    }

    bool EndTag() {
        matched_ = 0;
        state_ = name_ == "script" || name_ == "style" ? State::RawText : State::Text;
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    State state_ = State::Text;
    std::string name_;
    size_t attributes_ = 0;
    bool cut_ = false;
    unsigned char quote_ = 0;
    size_t matched_ = 0;
};

// Counts what the parser builds (elements, attributes, comments, pieces of text) and stops it
// at kSelectorNodeLimit; the tree keeps what was read up to there.
struct NodeBudget {
    startElementSAXFunc startElement = nullptr;
    endElementSAXFunc endElement = nullptr;
    commentSAXFunc comment = nullptr;
    processingInstructionSAXFunc processingInstruction = nullptr;
    charactersSAXFunc characters = nullptr, whitespace = nullptr, cdata = nullptr;
    size_t nodes = 0;
    bool stopped = false;

    static NodeBudget& Of(void* ctx) {
        return *static_cast<NodeBudget*>(static_cast<htmlParserCtxtPtr>(ctx)->_private);
    }
    bool Take(void* ctx, size_t n) {
        if (stopped) return false;
        nodes += n;
        if (nodes <= kSelectorNodeLimit) return true;
        stopped = true;
        xmlStopParser(static_cast<htmlParserCtxtPtr>(ctx));
        return false;
    }
    void Install(htmlParserCtxtPtr ctxt) {
        ctxt->_private = this;
        xmlSAXHandler& sax = *ctxt->sax;
        startElement = sax.startElement;
        endElement = sax.endElement;
        comment = sax.comment;
        processingInstruction = sax.processingInstruction;
        characters = sax.characters;
        whitespace = sax.ignorableWhitespace;
        cdata = sax.cdataBlock;
        sax.startElement = [](void* ctx, const xmlChar* name, const xmlChar** atts) {
            size_t n = 1;
            for (const xmlChar** a = atts; a && *a; a += 2) ++n;
            if (Of(ctx).Take(ctx, n)) Of(ctx).startElement(ctx, name, atts);
        };
        // After a stop the parser still closes the elements it has open; the tree has none of
        // them past the stop.
        sax.endElement = [](void* ctx, const xmlChar* name) {
            if (!Of(ctx).stopped) Of(ctx).endElement(ctx, name);
        };
        sax.comment = [](void* ctx, const xmlChar* value) {
            if (Of(ctx).Take(ctx, 1)) Of(ctx).comment(ctx, value);
        };
        sax.processingInstruction = [](void* ctx, const xmlChar* target, const xmlChar* data) {
            if (Of(ctx).Take(ctx, 1)) Of(ctx).processingInstruction(ctx, target, data);
        };
        // Each piece of text the parser hands over (a run, a reference) costs a call and a
        // text node or its growth.
        sax.characters = [](void* ctx, const xmlChar* ch, int len) {
            if (Of(ctx).Take(ctx, 1)) Of(ctx).characters(ctx, ch, len);
        };
        if (whitespace)
            sax.ignorableWhitespace = [](void* ctx, const xmlChar* ch, int len) {
                if (Of(ctx).Take(ctx, 1)) Of(ctx).whitespace(ctx, ch, len);
            };
        if (cdata)
            sax.cdataBlock = [](void* ctx, const xmlChar* ch, int len) {
                if (Of(ctx).Take(ctx, 1)) Of(ctx).cdata(ctx, ch, len);
            };
    }
};

struct DocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct XPathContextFree {
    void operator()(xmlXPathContextPtr c) const { xmlXPathFreeContext(c); }
};
struct CompiledFree {
    void operator()(xmlXPathCompExprPtr c) const { xmlXPathFreeCompExpr(c); }
};
struct ObjectFree {
    void operator()(xmlXPathObjectPtr o) const { xmlXPathFreeObject(o); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;
using Compiled = std::unique_ptr<xmlXPathCompExpr, CompiledFree>;
using Object = std::unique_ptr<xmlXPathObject, ObjectFree>;

struct Parsed {
    Doc doc;
    std::string cut;  // why the parser stopped before the end of the page
};

Parsed ParsePage(std::string_view pageText) {
    InitLibxml();
    xmlSetGenericErrorFunc(nullptr, &Quiet);
    Parsed parsed;
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) return parsed;
    NodeBudget budget;
    budget.Install(ctxt);
    PageFeed feed(pageText);
    // libxml2's limits stay on (no huge-document option); the page is read as the UTF-8 the
    // feed makes of it, whatever its own meta tags say.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC |
                        HTML_PARSE_COMPACT;
    parsed.doc.reset(
        htmlCtxtReadIO(ctxt, &PageFeed::Read, nullptr, &feed, nullptr, "UTF-8", options));
    if (feed.Cut())
        parsed.cut = "Seite vor einem Tag mit mehr als " + std::to_string(kSelectorAttributeLimit) +
                     " Attributen nicht weiter gelesen";
    else if (budget.stopped)
        parsed.cut =
            "Seite nach " + std::to_string(kSelectorNodeLimit) + " Knoten nicht weiter gelesen";
    else if (ctxt->disableSAX)  // libxml2's own limits: its depth of nesting, its longest text
        parsed.cut = ctxt->errNo == XML_ERR_INTERNAL_ERROR
                         ? "Seite nach zu tiefer Verschachtelung nicht weiter gelesen"
                     : ctxt->errNo == XML_ERR_NO_MEMORY
                         ? "Seite nach einem zu langen Text nicht weiter gelesen"
                         : "Seite nach Fehler " + std::to_string(ctxt->errNo) +
                               " von libxml2 nicht weiter gelesen";
    htmlFreeParserCtxt(ctxt);
    return parsed;
}

// What went wrong in an XPath expression, by libxml2's error number.
struct XPathErrors {
    std::string message;
    static void Collect(void* self, xmlErrorPtr error) {
        static constexpr const char* kTexts[] = {
            "",
            "Zahl fehlerhaft",
            "Zeichenkette nicht geschlossen",
            "Zeichenkette erwartet",
            "Variable erwartet",
            "unbekannte Variable",
            "Bedingung fehlerhaft",
            "Ausdruck fehlerhaft",
            "Klammer nicht geschlossen",
            "unbekannte Funktion",
            "Operand fehlerhaft",
            "falscher Typ",
            "falsche Zahl von Argumenten",
            "Kontextgr\xF6\xDF"
            "e fehlerhaft",
            "Kontextposition fehlerhaft",
            "kein Speicher",
            "Syntaxfehler",
            "Ressourcenfehler",
            "Ressourcenfehler",
            "unbekanntes Namensraum-Pr\xE4"
            "fix",
            "Kodierungsfehler",
            "Zeichen au\xDF"
            "erhalb von XML",
            "Kontext fehlerhaft",
            "Stapelfehler",
            "Variable nicht erlaubt",
            "zu viele Schritte",
            "zu tief verschachtelt",
        };
        const int i = error ? error->code - XML_XPATH_EXPRESSION_OK : 0;
        auto& m = static_cast<XPathErrors*>(self)->message;
        m = i > 0 && i < static_cast<int>(std::size(kTexts)) ? kTexts[i] : "Fehler";
    }
};

using XPathContext = std::unique_ptr<xmlXPathContext, XPathContextFree>;

XPathContext NewContext(xmlDocPtr doc, XPathErrors& errors) {
    xmlSetGenericErrorFunc(nullptr, &Quiet);
    XPathContext ctxt(xmlXPathNewContext(doc));
    if (ctxt) {
        xmlXPathContextSetCache(ctxt.get(), 1, -1, 0);  // objects reused, not made per result
        ctxt->error = &XPathErrors::Collect;
        ctxt->userData = &errors;
        ctxt->opLimit = kSelectorStepLimit;
    }
    return ctxt;
}

struct Expression {
    std::string_view key;  // "r", "l", "t", "s"
    std::string_view text;
    Compiled compiled;
};

// The four expressions, compiled; an error names the first that does not compile.
struct Expressions {
    Expression results{"r", {}, nullptr}, link{"l", {}, nullptr}, title{"t", {}, nullptr},
        snippet{"s", {}, nullptr};
    std::string error;

    Expressions(const ResultSelectors& s, xmlXPathContextPtr ctxt, XPathErrors& errors) {
        results.text = s.Results;
        link.text = s.Link.empty() ? kDefaultLinkSelector : std::string_view(s.Link);
        title.text = s.Title.empty() ? kDefaultTitleSelector : std::string_view(s.Title);
        snippet.text = s.Snippet;
        for (Expression* e : {&results, &link, &title, &snippet}) {
            if (e->text.empty()) continue;
            errors.message.clear();
            const std::string text(e->text);
            e->compiled.reset(xmlXPathCtxtCompile(ctxt, BAD_CAST text.c_str()));
            if (!e->compiled && error.empty())
                error = std::string(e->key) + "= ist kein g\xFCltiger XPath-Ausdruck (" +
                        errors.message + "): " + text;
        }
    }
};

std::string Describe(const Expression& e, std::string_view what) {
    return std::string(e.key) + "= " + std::string(what) + ": " + std::string(e.text);
}

// Evaluates `e` at `node`; an error is the reason it failed.
Object Evaluate(const Expression& e, xmlXPathContextPtr ctxt, xmlNodePtr node, XPathErrors& errors,
                std::string& error) {
    ctxt->node = node;
    errors.message.clear();
    Object o(xmlXPathCompiledEval(e.compiled.get(), ctxt));
    if (!o) {
        error = Describe(e, "lie\xDF sich nicht auswerten (" +
                                (errors.message.empty() ? std::string("?") : errors.message) + ")");
    } else if (o->type != XPATH_NODESET && o->type != XPATH_STRING) {
        error = Describe(e, "liefert weder Knoten noch Text");
        o.reset();
    }
    return o;
}

// Characters of a text as a browser shows them: runs of white space, no-break spaces
// included, become one blank between words.
class ShownText {
  public:
    void Blank() { blank_ = !out_.empty(); }
    void Add(const xmlChar* utf8) {
        if (!utf8) return;
        for (const xmlChar* p = utf8; *p; ++p) {
            if (IsHtmlSpace(*p) || (p[0] == 0xC2 && p[1] == 0xA0)) {
                if (*p == 0xC2) ++p;
                Blank();
                continue;
            }
            if (blank_) out_ += ' ';
            blank_ = false;
            out_ += static_cast<char>(*p);
        }
    }
    void AddNode(xmlNodePtr node) {
        switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                Add(node->content);
                break;
            case XML_ATTRIBUTE_NODE:
                for (xmlNodePtr c = node->children; c; c = c->next) AddNode(c);
                break;
            case XML_ELEMENT_NODE:
            case XML_DOCUMENT_NODE:
            case XML_HTML_DOCUMENT_NODE: {
                const bool block = node->type == XML_ELEMENT_NODE && IsBlock(node->name);
                if (block) Blank();
                for (xmlNodePtr c = node->children; c; c = c->next)
                    if (c->type != XML_ELEMENT_NODE || !IsHidden(c->name)) AddNode(c);
                if (block) Blank();
                break;
            }
            default:
                break;
        }
    }
    const std::string& Utf8() const { return out_; }

  private:
    static bool In(const xmlChar* name, std::initializer_list<std::string_view> names) {
        const std::string_view n(reinterpret_cast<const char*>(name));
        return std::find(names.begin(), names.end(), n) != names.end();
    }
    // Elements whose end is a line break or the end of a box.
    static bool IsBlock(const xmlChar* name) {
        return In(name, {"address",  "article",    "aside",   "blockquote", "br",   "caption",
                         "dd",       "details",    "dialog",  "div",        "dl",   "dt",
                         "fieldset", "figcaption", "figure",  "footer",     "form", "h1",
                         "h2",       "h3",         "h4",      "h5",         "h6",   "header",
                         "hr",       "li",         "main",    "nav",        "ol",   "p",
                         "pre",      "section",    "summary", "table",      "td",   "th",
                         "tr",       "ul"});
    }
    static bool IsHidden(const xmlChar* name) {
        return In(name, {"script", "style", "template", "noscript", "head"});
    }

    std::string out_;
    bool blank_ = false;
};

// UTF-8 text as it goes into a page of Windows-1252: markup characters and those the code
// page lacks as references, control characters left out.
std::string ToPageText(const std::string& utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    int left = static_cast<int>(utf8.size());
    out.reserve(utf8.size());
    while (left > 0) {
        if (*p < 0x80 && *p >= 0x20 && *p != '&' && *p != '<' && *p != '>' && *p != '"' &&
            *p != 0x7F) {
            out += static_cast<char>(*p++);
            --left;
            continue;
        }
        int len = left;
        const int cp = xmlGetUTF8Char(p, &len);
        if (cp < 0 || len <= 0) break;
        p += len;
        left -= len;
        switch (cp) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            default:
                break;
        }
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;
        const char b = CodePointToCp1252(static_cast<char32_t>(cp));
        if (b == '?' && cp != '?')
            out += "&#" + std::to_string(cp) + ";";
        else
            out += b;
    }
    return out;
}

// The text of an expression's value: of all its nodes (`all`) or of the first.
std::string ValueText(const xmlXPathObject& o, bool all) {
    if (o.type == XPATH_STRING) {
        ShownText shown;
        shown.Add(o.stringval);
        return shown.Utf8();
    }
    ShownText shown;
    const xmlNodeSetPtr set = o.nodesetval;
    const int n = set ? set->nodeNr : 0;
    for (int i = 0; i < (all ? n : std::min(n, 1)); ++i) {
        shown.Blank();
        shown.AddNode(set->nodeTab[i]);
    }
    return shown.Utf8();
}

// The link an expression's value names: an attribute's value, an element's href (or its
// text), a text node or a string; without white space at the ends, tabs or line breaks.
std::string ValueLink(const xmlXPathObject& o) {
    std::string link;
    auto take = [&](xmlChar* s) {
        if (s) link = reinterpret_cast<const char*>(s);
        xmlFree(s);
    };
    if (o.type == XPATH_STRING) {
        if (o.stringval) link = reinterpret_cast<const char*>(o.stringval);
    } else if (o.nodesetval && o.nodesetval->nodeNr > 0) {
        const xmlNodePtr node = o.nodesetval->nodeTab[0];
        xmlChar* href =
            node->type == XML_ELEMENT_NODE ? xmlGetProp(node, BAD_CAST "href") : nullptr;
        take(href ? href : xmlNodeGetContent(node));
    }
    std::erase_if(link, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    const size_t from = link.find_first_not_of(" \f");
    if (from == std::string::npos) return {};
    return link.substr(from, link.find_last_not_of(" \f") + 1 - from);
}

bool IsWebLink(std::string_view link) {
    return BeginsWithUpper(link, "HTTP://") || BeginsWithUpper(link, "HTTPS://");
}

// An absolute http or https link as it goes into an anchor, or nothing for any other.
std::string PageLink(std::string_view base, std::string_view reference) {
    if (reference.empty()) return {};  // the page itself is no result
    std::string link = ResolveReference(base, reference);
    if (!IsWebLink(link)) return {};
    const size_t colon = link.find(':');  // the scheme is written in lower case
    std::transform(link.begin(), link.begin() + static_cast<long>(colon), link.begin(),
                   [](char c) { return static_cast<char>(c | 0x20); });
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : link) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += ch;
        }
    }
    return out;
}

// The page's own base element, resolved against its address, or the address.
std::string BaseOf(xmlXPathContextPtr ctxt, xmlDocPtr doc, std::string_view pageAddress) {
    std::string base(pageAddress);
    ctxt->node = reinterpret_cast<xmlNodePtr>(doc);
    Object o(xmlXPathEvalExpression(BAD_CAST "(//base[@href])[1]/@href", ctxt));
    if (o && o->type == XPATH_NODESET && o->nodesetval && o->nodesetval->nodeNr > 0) {
        const std::string own = ResolveReference(base, ValueLink(*o));
        if (IsWebLink(own)) base = own;
    }
    return base;
}

}  // namespace

SelectorOutcome SelectResults(std::string_view pageText, std::string_view pageAddress,
                              const ResultSelectors& selectors) {
    SelectorOutcome outcome;
    Parsed parsed = ParsePage(pageText);
    outcome.note = parsed.cut;
    if (!parsed.doc) parsed.doc.reset(htmlNewDocNoDtD(nullptr, nullptr));
    XPathErrors errors;
    const XPathContext ctxt = NewContext(parsed.doc.get(), errors);
    if (!ctxt) {
        outcome.error = "kein Speicher f\xFCr die Auswahl";
        return outcome;
    }
    const Expressions e(selectors, ctxt.get(), errors);
    if (!e.error.empty()) {
        outcome.error = e.error;
        return outcome;
    }
    if (!e.results.compiled) {
        outcome.error = "r= fehlt";
        return outcome;
    }
    const std::string base = BaseOf(ctxt.get(), parsed.doc.get(), pageAddress);

    const Object found =
        Evaluate(e.results, ctxt.get(), reinterpret_cast<xmlNodePtr>(parsed.doc.get()), errors,
                 outcome.error);
    if (!found) return outcome;
    if (found->type != XPATH_NODESET) {
        outcome.error = Describe(e.results, "liefert Text statt Elementen");
        return outcome;
    }
    const xmlNodeSetPtr set = found->nodesetval;
    outcome.found = set ? static_cast<size_t>(set->nodeNr) : 0;
    if (outcome.found == 0) {
        outcome.error = Describe(e.results, "fand nichts");
        return outcome;
    }
    for (size_t i = 0; i < outcome.found; ++i) {
        const xmlNodePtr node = set->nodeTab[i];
        if (node->type != XML_ELEMENT_NODE) {
            outcome.error = Describe(e.results, "liefert andere Knoten als Elemente");
            outcome.results.clear();
            return outcome;
        }
        SelectedResult r;
        if (const Object o = Evaluate(e.link, ctxt.get(), node, errors, outcome.error))
            r.Link = PageLink(base, ValueLink(*o));
        if (const Object o = Evaluate(e.title, ctxt.get(), node, errors, outcome.error))
            r.Title = ToPageText(ValueText(*o, false));
        if (e.snippet.compiled)
            if (const Object o = Evaluate(e.snippet, ctxt.get(), node, errors, outcome.error))
                r.Snippet = ToPageText(ValueText(*o, true));
        if (!outcome.error.empty()) {
            outcome.results.clear();
            return outcome;
        }
        outcome.results.push_back(std::move(r));
    }
    return outcome;
}

std::string CheckSelectors(const ResultSelectors& selectors) {
    InitLibxml();
    const Doc doc(htmlNewDocNoDtD(nullptr, nullptr));
    XPathErrors errors;
    const XPathContext ctxt = NewContext(doc.get(), errors);
    if (!ctxt) return "kein Speicher f\xFCr die Auswahl";
    const Expressions e(selectors, ctxt.get(), errors);
    if (!e.error.empty()) return e.error;
    std::string error;
    for (const Expression* x : {&e.results, &e.link, &e.title, &e.snippet}) {
        if (!x->compiled) continue;
        const Object o =
            Evaluate(*x, ctxt.get(), reinterpret_cast<xmlNodePtr>(doc.get()), errors, error);
        if (!error.empty()) return error;
        if (x == &e.results && o->type != XPATH_NODESET)
            return Describe(*x, "liefert Text statt Elementen");
    }
    return {};
}

namespace {

// A text that begins with a digit or "%" would lose that beginning to the merge, which
// takes rank numbers and percentages off the front of texts; as a reference it stays.
std::string KeptByMerge(std::string text) {
    if (!text.empty() && ((text[0] >= '1' && text[0] <= '9') || text[0] == '%'))
        text.replace(0, 1, "&#" + std::to_string(static_cast<int>(text[0])) + ";");
    return text;
}

}  // namespace

std::string HitLine(const SelectedResult& result) {
    if (result.Link.empty()) return {};
    return "<P><A HREF=\"" + result.Link + "\">" +
           KeptByMerge(result.Title.empty() ? result.Link : result.Title) + "<BR></A>" +
           KeptByMerge(result.Snippet);
}

StringList HitLines(const SelectorOutcome& outcome) {
    StringList lines;
    for (const SelectedResult& r : outcome.results)
        if (std::string line = HitLine(r); !line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace findlark
