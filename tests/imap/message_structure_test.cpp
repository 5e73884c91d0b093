// The MIME structure read from a message's text: every part lies inside the one that holds it,
// however the delimiter lines are laid out.
#include "imap/message_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Layout {
    const char* name;
    std::string text;
    std::vector<std::string> bodies;  // of the top part's children, in order
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

const std::string kHead = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";

std::vector<Layout> Layouts()
{
    return {
        {"TwoParts", kHead + "--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n--b--\r\n", {"one", "two"}},
        {"DelimiterRightAfterDelimiter", kHead + "--b\r\n--b\r\n\r\ntwo\r\n--b--\r\n", {"", "two"}},
        {"CloseRightAfterDelimiter", kHead + "--b\r\n--b--\r\n", {""}},
        {"NoCloseDelimiter", kHead + "--b\r\n\r\none", {"one"}},
        {"NestedRightAfterDelimiter",
         kHead + "--b\r\nContent-Type: multipart/mixed; "
                 "boundary=c\r\n\r\n--c\r\n--c\r\n--c--\r\n--b--\r\n",
         {"--c\r\n--c\r\n--c--"}},
    };
}

class MessageStructureLayout : public testing::TestWithParam<Layout> {};

void ExpectInside(const imap::MimePart& part, std::size_t start, std::size_t end)
{
    EXPECT_LE(start, part.Start);
    EXPECT_LE(part.Start, part.BodyStart);
    EXPECT_LE(part.BodyStart, part.End);
    EXPECT_LE(part.End, end);
    for (const imap::MimePart& child : part.Children) ExpectInside(child, part.BodyStart, part.End);
}

TEST_P(MessageStructureLayout, EveryPartLiesInsideItsParent)
{
    const std::string& text = GetParam().text;
    const imap::MessageStructure structure(text);
    ExpectInside(structure.Top(), 0, text.size());
    std::vector<std::string> bodies;
    for (const imap::MimePart& child : structure.Top().Children)
        bodies.push_back(text.substr(child.BodyStart, child.End - child.BodyStart));
    EXPECT_EQ(bodies, GetParam().bodies);
}

// Read in pieces of any size, the text gives the structure it gives read whole.
void ExpectSame(const imap::MimePart& a, const imap::MimePart& b)
{
    EXPECT_EQ(a.Start, b.Start);
    EXPECT_EQ(a.BodyStart, b.BodyStart);
    EXPECT_EQ(a.End, b.End);
    EXPECT_EQ(a.BodyLines, b.BodyLines);
    EXPECT_EQ(a.Header, b.Header);
    EXPECT_EQ(a.Type + "/" + a.Subtype, b.Type + "/" + b.Subtype);
    ASSERT_EQ(a.Children.size(), b.Children.size());
    for (std::size_t i = 0; i < a.Children.size(); ++i) ExpectSame(a.Children[i], b.Children[i]);
    ASSERT_EQ(a.IsMessage(), b.IsMessage());
    if (a.IsMessage()) ExpectSame(*a.Message, *b.Message);
}

TEST_P(MessageStructureLayout, ReadInPiecesAsReadWhole)
{
    const std::string& text = GetParam().text;
    const imap::MessageStructure whole(text);
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        imap::MessageStructure pieces;
        for (std::size_t at = 0; at < text.size(); at += piece)
            pieces.Feed(std::string_view(text).substr(at, piece));
        pieces.Finish();
        ExpectSame(whole.Top(), pieces.Top());
    }
}

INSTANTIATE_TEST_SUITE_P(Multiparts, MessageStructureLayout, testing::ValuesIn(Layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

// A text part's lines as BODYSTRUCTURE counts them: the CR LF before a delimiter is not the
// part's, and a last line without a line end counts.
TEST(MessageStructure, BodyLinesOfEachPart)
{
    const std::string text = kHead + "--b\r\n\r\none\r\ntwo\r\n--b\r\n\r\n\r\n\r\n--b\r\n\r\nlast";
    const imap::MessageStructure structure(text);
    ASSERT_EQ(structure.Top().Children.size(), 3u);
    EXPECT_EQ(structure.Top().Children[0].BodyLines, 2u);
    EXPECT_EQ(structure.Top().Children[1].BodyLines, 1u);
    EXPECT_EQ(structure.Top().Children[2].BodyLines, 1u);
}

// What a hostile message can make a structure hold is bounded, and its ranges stay exact.
TEST(MessageStructure, HugeHeaderIsKeptInPartWithItsRangeExact)
{
    const std::string field = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    std::string header;
    while (header.size() <= imap::MessageStructure::MaxKeptHeader) header += field;
    const std::string text = header + "Subject: late\r\n\r\nbody\r\n";
    const imap::MessageStructure structure(text);
    EXPECT_FALSE(structure.Top().HeaderKept);
    EXPECT_LE(structure.Top().Header.size(), imap::MessageStructure::MaxKeptHeader);
    EXPECT_EQ(structure.Top().BodyStart, text.size() - 6);
}

TEST(MessageStructure, PartsBeyondTheLimitAreText)
{
    std::string text = kHead;
    for (std::size_t i = 0; i < imap::MessageStructure::MaxParts + 10; ++i)
        text += "--b\r\n\r\nx\r\n";
    text += "--b--\r\n";
    const imap::MessageStructure structure(text);
    EXPECT_LT(structure.Top().Children.size(), imap::MessageStructure::MaxParts);
    EXPECT_EQ(structure.Top().Children.back().End, text.size() - 9);
}

}  // namespace
