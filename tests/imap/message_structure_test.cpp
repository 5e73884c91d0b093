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

INSTANTIATE_TEST_SUITE_P(Multiparts, MessageStructureLayout, testing::ValuesIn(Layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
