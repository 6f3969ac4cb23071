/*
 * Resolves a link in three steps: Split cuts both addresses into parts, ResolveReference picks
 * each part from the reference or the base, and the result is joined again. The parts are views
 * into the caller's strings, so only the path, which may be merged and rewritten, is built as a
 * string of its own. Nothing is rejected or decoded; every input gives some result.
 */
#include "core/net/uri_reference.h"

namespace findlark {
namespace {

// The flags tell an absent part from an empty one: "p?" has an empty query and keeps its "?", "p"
// has none.
struct Reference {
    std::string_view scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Reference Split(std::string_view s) {
    Reference r;
    size_t i = 0;
    // A scheme is a letter and then letters, digits, "+", "-" or "." up to a ":"; anything
    // else before a ":" belongs to the path.
    if (!s.empty() && IsAlpha(s[0])) {
        size_t j = 1;
        while (j < s.size() && (IsAlpha(s[j]) || (s[j] >= '0' && s[j] <= '9') || s[j] == '+' ||
                                s[j] == '-' || s[j] == '.'))
            ++j;
        if (j < s.size() && s[j] == ':') {
            r.scheme = s.substr(0, j);
            r.hasScheme = true;
            i = j + 1;
        }
    }
    if (s.substr(i).starts_with("//")) {
        const size_t end = std::min(s.find_first_of("/?#", i + 2), s.size());
        r.authority = s.substr(i + 2, end - i - 2);
        r.hasAuthority = true;
        i = end;
    }
    const size_t pathEnd = std::min(s.find_first_of("?#", i), s.size());
    r.path = s.substr(i, pathEnd - i);
    i = pathEnd;
    if (i < s.size() && s[i] == '?') {
        const size_t end = std::min(s.find('#', i), s.size());
        r.query = s.substr(i + 1, end - i - 1);
        r.hasQuery = true;
        i = end;
    }
    if (i < s.size() && s[i] == '#') {
        r.fragment = s.substr(i + 1);
        r.hasFragment = true;
    }
    return r;
}

// Takes the slash along: "/a/b" becomes "/a". An empty path stays empty, so surplus ".." segments
// at the root vanish.
void DropLastSegment(std::string& out) {
    const size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
}

// Moves segments from in to out, each with its leading slash. A final "/." or "/.." turns into
// "/", so the result still ends as a folder: "/a/b/.." gives "/a/".
std::string RemoveDotSegments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./") || in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../")) {
            in.remove_prefix(3);
            DropLastSegment(out);
        } else if (in == "/..") {
            in = "/";
            DropLastSegment(out);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // The search starts at 1 to pass over the segment's own leading slash.
            const size_t end = std::min(in.find('/', 1), in.size());
            out.append(in.substr(0, end));
            in.remove_prefix(end);
        }
    }
    return out;
}

}  // namespace

std::string ResolveReference(std::string_view base, std::string_view reference) {
    const Reference b = Split(base);
    const Reference r = Split(reference);
    Reference t;
    std::string path;
    if (r.hasScheme) {
        t = r;
        path = RemoveDotSegments(r.path);
    } else {
        if (r.hasAuthority) {
            t = r;
            path = RemoveDotSegments(r.path);
        } else {
            if (r.path.empty()) {
                // A bare "#top" or "?x" stays on the base's page; the base's query is kept only
                // when the reference brings none.
                path = b.path;
                t.query = r.hasQuery ? r.query : b.query;
                t.hasQuery = r.hasQuery || b.hasQuery;
            } else {
                if (r.path.starts_with('/')) {
                    path = RemoveDotSegments(r.path);
                } else if (b.hasAuthority && b.path.empty()) {
                    path = RemoveDotSegments(std::string("/").append(r.path));
                } else {
                    // The last segment of the base gives way to the reference: "../d.png" against
                    // "/a/b/c.html" merges to "/a/b/../d.png" and ends as "/a/d.png".
                    const size_t slash = b.path.rfind('/');
                    std::string merged(slash == std::string_view::npos
                                           ? std::string_view()
                                           : b.path.substr(0, slash + 1));
                    merged += r.path;
                    path = RemoveDotSegments(merged);
                }
                t.query = r.query;
                t.hasQuery = r.hasQuery;
            }
            t.authority = b.authority;
            t.hasAuthority = b.hasAuthority;
        }
        t.scheme = b.scheme;
        t.hasScheme = b.hasScheme;
    }
    std::string out;
    if (t.hasScheme) out.append(t.scheme).append(":");
    if (t.hasAuthority) out.append("//").append(t.authority);
    out += path;
    if (t.hasQuery) out.append("?").append(t.query);
    // The fragment comes from the reference alone; the base's is dropped in every case.
    if (r.hasFragment) out.append("#").append(r.fragment);
    return out;
}

}  // namespace findlark
