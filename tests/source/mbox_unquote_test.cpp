/*
 * Checks that a line starting with a run of ">" and then "From " loses exactly one ">", and that
 * other text passes through unchanged. Each row of the table goes through two parameterized tests,
 * one splitting the input in two at every position and one feeding single bytes, so the result may
 * not depend on where pieces end. A last test uses one unquoter for two messages in a row.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "source/mbox_unquote.h"

namespace {

struct UnquoteCase {
    const char* name;
    std::string_view in;
    std::string_view out;
};

// A line start is the start of the message or the place after LF. Input that stops inside a
// possible match, such as ">>Fro", must come out with its quotes intact.
const UnquoteCase kCases[] = {
    {"plain lines pass", "Subject: x\n\nbody\n", "Subject: x\n\nbody\n"},
    {"one level", ">From me\n", "From me\n"},
    {"two levels", ">>From me\n", ">From me\n"},
    {"many levels", ">>>>From me\r\n", ">>>From me\r\n"},
    {"first line of the message", ">From a\nb\n", "From a\nb\n"},
    {"From needs its space", ">Fromage\n>From\n", ">Fromage\n>From\n"},
    {"quote not at the line start", "a >From b\n", "a >From b\n"},
    {"space before From", "> From b\n", "> From b\n"},
    {"quote inside the run", ">F>From x\n", ">F>From x\n"},
    {"unquoted From stays", "From x\n", "From x\n"},
    {"after CR LF", "a\r\n>From b\r\n>>From c\r\n", "a\r\nFrom b\r\n>From c\r\n"},
    {"lone CR ends no line", "a\r>From b\n", "a\r>From b\n"},
    {"cut short at the end", "x\n>>Fro", "x\n>>Fro"},
    {"only a quote at the end", "x\n>", "x\n>"},
    {"empty", "", ""},
    {"empty lines", "\n\n>From x\n\n", "\n\nFrom x\n\n"},
};

class MboxUnquoteTest : public testing::TestWithParam<UnquoteCase> {};

std::string Unquote(std::string_view in, std::size_t cut)
{
    source::MboxUnquoter unquoter;
    std::string out;
    unquoter.Feed(in.substr(0, cut), out);
    unquoter.Feed(in.substr(cut), out);
    unquoter.Finish(out);
    return out;
}

TEST_P(MboxUnquoteTest, SameResultWherePiecesAreCut)
{
    const UnquoteCase& c = GetParam();
    // The cut runs up to the size itself, so either piece can be empty, and the empty row still
    // gets one pass.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(Unquote(c.in, cut), c.out);
    }
}

TEST_P(MboxUnquoteTest, ByteByByte)
{
    const UnquoteCase& c = GetParam();
    source::MboxUnquoter unquoter;
    std::string out;
    // The view points at the loop's own copy of the byte, so whatever is held back between calls
    // has to live in the unquoter.
    for (const char byte : c.in) unquoter.Feed(std::string_view(&byte, 1), out);
    unquoter.Finish(out);
    EXPECT_EQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Lines, MboxUnquoteTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UnquoteCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // GoogleTest does not accept spaces in these names, so "one
                                 // level" becomes "onelevel"; row names must still differ after
                                 // this.
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

// Finish starts over: a message's held-back ">" must not leak into the next one.
TEST(MboxUnquoter, FinishStartsTheNextMessageAtALineStart)
{
    source::MboxUnquoter unquoter;
    std::string out;
    unquoter.Feed("a\n>", out);
    unquoter.Finish(out);
    // This piece counts as a new line start, so its quote is dropped; taken as mid-line text it
    // would stay and give ">>From b".
    unquoter.Feed(">From b\n", out);
    unquoter.Finish(out);
    EXPECT_EQ(out, "a\n>From b\n");
}

}  // namespace
