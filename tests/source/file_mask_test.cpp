/*
 * Checks source::MatchesFileMask against tables of a name, a mask and the expected answer. One
 * parameterised body makes the call, and every table below feeds it a family of cases: file types,
 * wildcards, sets, raw bytes and very long names. A new rule of the matcher needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "source/folder_scan.h"

namespace {

struct MaskCase {
    std::string name;
    std::string mask;
    bool matches;
};

// Google Test finds this operator by the argument's namespace and uses it to print the parameter
// of a failed case; otherwise it would dump the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const MaskCase& c)
{
    return out << '"' << c.name << "\" against \"" << c.mask << '"';
}

class FileMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(FileMaskTest, MatchesWholeNameAgainstWholeMask)
{
    EXPECT_EQ(source::MatchesFileMask(GetParam().name, GetParam().mask), GetParam().matches);
}

// The star may take nothing, as in ".eml", or take dots, as in "a.b.eml", where it covers "a.b".
// The mask must reach the name's end, so "a.emlx" fails, and "eml" fails for want of the dot.
INSTANTIATE_TEST_SUITE_P(FileTypes, FileMaskTest, testing::Values(
    MaskCase{"a.eml", "*.EML", true},
    MaskCase{"B.Eml", "*.EML", true},
    MaskCase{".eml", "*.EML", true},
    MaskCase{"A.EML", "*.eml", true},
    MaskCase{"a.b.eml", "*.EML", true},
    MaskCase{"a.emlx", "*.EML", false},
    MaskCase{"a.eml.bak", "*.EML", false},
    MaskCase{"eml", "*.EML", false},
    MaskCase{"a.EmLx", "*.EMLX", true},
    MaskCase{"a.eml", "*.EMLX", false},
    MaskCase{"x.MsG", "*.MSG", true},
    MaskCase{"x.msg~", "*.MSG", false}));

// Several rows need a star to give up its first try. For "abcabd" against "*abd" the match at
// "abc" breaks on the third byte, and the star must widen to "abc". In "mississippi" against
// "m*iss*ppi" the first star takes nothing and the second takes "issi".
INSTANTIATE_TEST_SUITE_P(Wildcards, FileMaskTest, testing::Values(
    MaskCase{"", "*", true},
    MaskCase{"", "", true},
    MaskCase{"a", "", false},
    MaskCase{"", "?", false},
    MaskCase{"abc", "a?c", true},
    MaskCase{"ac", "a?c", false},
    MaskCase{"abc", "?", false},
    MaskCase{"abc", "***", true},
    MaskCase{"abc", "a*b*c", true},
    MaskCase{"abc", "a*b*c*d", false},
    MaskCase{"abcabd", "*abd", true},
    MaskCase{"aaab", "*ab", true},
    MaskCase{"mississippi", "m*iss*ppi", true},
    MaskCase{"mississippi", "m*iss*x", false},
    MaskCase{"abc", "abc*", true},
    MaskCase{"abcd", "abc", false}));

// Pins the odd corners of sets: "-" before the closing bracket and "]" right after the opening one
// are plain members, a reversed range such as "[z-a]" holds nothing, and a "[" that is not closed
// stands for itself. Case folds before a set is negated, so "B" fails "[!a-c]".
INSTANTIATE_TEST_SUITE_P(Sets, FileMaskTest, testing::Values(
    MaskCase{"b", "[a-c]", true},
    MaskCase{"B", "[a-c]", true},
    MaskCase{"b", "[A-C]", true},
    MaskCase{"d", "[a-c]", false},
    MaskCase{"d", "[!a-c]", true},
    MaskCase{"b", "[!a-c]", false},
    MaskCase{"B", "[!a-c]", false},
    MaskCase{"x.eml", "[wx].eml", true},
    MaskCase{"y.eml", "[wx].eml", false},
    MaskCase{"m5.eml", "m[0-9].eml", true},
    MaskCase{"mx.eml", "m[0-9].eml", false},
    MaskCase{"-", "[a-]", true},
    MaskCase{"]", "[]a]", true},
    MaskCase{"a", "[]a]", true},
    MaskCase{"!", "[!!]", false},
    MaskCase{"c", "[z-a]", false},
    MaskCase{"[", "[", true},
    MaskCase{"[a", "[a", true},
    MaskCase{"ab", "[a", false}));

// Only ASCII letters fold; everything else, the bytes of UTF-8 characters included, must be equal,
// and "?" takes one byte.
INSTANTIATE_TEST_SUITE_P(Bytes, FileMaskTest, testing::Values(
    MaskCase{"a@b", "a`b", false},
    MaskCase{"x[", "x{", false},
    MaskCase{"a_b", "a\x7F" "b", false},
    MaskCase{"\xC3\xA9", "\xC3\x89", false},
    MaskCase{"\xC3\xA9.eml", "\xC3\xA9.EML", true},
    MaskCase{"\xC3\xA9.eml", "?.eml", false},
    MaskCase{"\xC3\xA9.eml", "??.eml", true},
    MaskCase{"\xFF\xFE.eml", "*.EML", true},
    MaskCase{"\xE9", "[\xE0-\xEF]", true},
    MaskCase{"\xC9", "[\xE0-\xEF]", false}));

// A backtracking matcher would take exponential time on these and never finish within the
// test's limit.
INSTANTIATE_TEST_SUITE_P(LongNames, FileMaskTest, testing::Values(
    MaskCase{std::string(5000, 'a'), "*a*a*a*a*a*b", false},
    MaskCase{std::string(5000, 'a') + "b", "*a*a*a*a*a*b", true},
    MaskCase{std::string(5000, 'a'), "*?*?*?*?*?*?*?*b", false},
    MaskCase{std::string(5000, 'a') + ".eml", "*.EML", true}));

}  // namespace
