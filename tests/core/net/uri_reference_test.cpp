/*
 * Runs tables of a reference and the address expected for it through ResolveReference, each table
 * against one fixed base. The first covers many shapes of references; the second uses the address
 * of a result page, whose path is a single segment with a query. The loops use EXPECT_EQ and print
 * the reference, so a wrong row is named and the later rows still run.
 */
#include "core/net/uri_reference.h"

#include <gtest/gtest.h>

namespace findlark {
namespace {

// The examples of resolving references against one base, normal and abnormal ones.
TEST(ResolveReference, FollowsTheStandardsExamples) {
    // The base has two directories, a last segment with ";p" and a query, so a row shows which of
    // them survive: "?y" keeps "d;p" and swaps "q" for "y", while "g" replaces "d;p?q" as a whole.
    // Going up stops at the root: from /b/c/ two ".." reach "/", and the further ones in
    // "../../../../g" change nothing.
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [ref, want] : cases) EXPECT_EQ(ResolveReference(base, ref), want) << ref;
}

TEST(ResolveReference, TakesTheLinksOfResultPages) {
    // The last segment "search" is dropped with its query, so "result/7" lands directly below the
    // host.
    const std::string page = "https://www.example.org/search?q=haus&p=2";
    const std::pair<const char*, const char*> cases[] = {
        {"/wiki/Haus", "https://www.example.org/wiki/Haus"},
        {"//cdn.example.net/x?y=1", "https://cdn.example.net/x?y=1"},
        {"http://other.example/a", "http://other.example/a"},
        {"?q=haus&p=3", "https://www.example.org/search?q=haus&p=3"},
        {"result/7", "https://www.example.org/result/7"},
        {"1:2", "https://www.example.org/1:2"},  // no scheme begins with a digit
    };
    for (const auto& [ref, want] : cases) EXPECT_EQ(ResolveReference(page, ref), want) << ref;
    // A site address without a path gets one.
    EXPECT_EQ(ResolveReference("https://wiby.me", "x"), "https://wiby.me/x");
}

}  // namespace
}  // namespace findlark
