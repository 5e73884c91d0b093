// The MIME structure read from a message's text: every part lies inside the one that holds it,
// however the delimiter lines are laid out.
#include "imap/message_structure.h"

#include "imap/response_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One message text and the bodies expected from it. The name becomes part of the test's name, so
// it must be unique in its table and hold only letters, digits or underscores.
struct Layout {
    const char* name;
    std::string text;
    std::vector<std::string> bodies;  // of the top part's children, in order
};

// GoogleTest finds this by argument type and prints the name on a failure instead of the raw bytes
// of the struct.
void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

// Ends with the empty line that closes the header, so whatever is appended starts the multipart's
// body.
const std::string kHead = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";

// An alternative inside a mixed multipart whose boundary extends the outer one.
const std::string kPrefixBoundaries =
    "Content-Type: multipart/mixed; boundary=\"X\"\r\n\r\n"
    "--X\r\n"
    "Content-Type: multipart/alternative; boundary=\"X-alt\"\r\n\r\n"
    "--X-alt\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n\r\n"
    "plain\r\n"
    "--X-alt \t\r\n"
    "Content-Type: text/html; charset=us-ascii\r\n\r\n"
    "<p>html</p>\r\n"
    "--X-alt--\r\n"
    "--X--alt\r\n"
    "--Xalt\r\n"
    "--X\t\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n\r\n"
    "note\r\n"
    "--X-- \r\n"
    "epilogue\r\n";

// The alternative's body runs to the outer delimiter; lines that only begin with it are its own.
const std::string kAlternative = kPrefixBoundaries.substr(
    kPrefixBoundaries.find("--X-alt\r\n"),
    kPrefixBoundaries.find("\r\n--X\t") - kPrefixBoundaries.find("--X-alt\r\n"));

const std::string kInnerMultipart =
    "Subject: inner\r\nContent-Type: multipart/mixed; boundary=i\r\n\r\n"
    "--i\r\n\r\nfirst\r\n--i\r\n\r\nsecond\r\n--i--\r\n";
const std::string kInnerSingle = "Subject: inner\r\n\r\ninner text\r\n";
// Ends with its empty line, so the attached message starts at the very next octet.
const std::string kRfc822Head = "Content-Type: message/rfc822\r\n\r\n";
const std::string kSinglePart = "Subject: single\r\n\r\nbody\r\n";
// The CR LF before a delimiter line is the delimiter's, not the attached message's.
const std::string kAttachedInner = "Subject: inner\r\n\r\ninner text";
// Built from the constants above it. Objects in one source file are initialised in the order they
// are written, so this has to stay below them.
const std::string kAttached =
    kHead + "--b\r\n\r\nintro\r\n--b\r\n" + kRfc822Head + kAttachedInner + "\r\n--b--\r\n";

// Both layout tests run over each row. In DelimiterRightAfterDelimiter kHead takes 45 octets and
// the first delimiter line ends at 50, where the second begins. The CR LF before the second starts
// at 48, so taking it off the part would put its end before its start; the expected body is empty
// instead. NoCloseDelimiter ends its part at the end of the text, and in the nested row the outer
// delimiter bounds the inner multipart's body.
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
        {"BoundaryExtendedByInnerOne", kPrefixBoundaries, {kAlternative, "note"}},
        {"AttachedMessage", kAttached, {"intro", kAttachedInner}},
    };
}

class MessageStructureLayout : public testing::TestWithParam<Layout> {};

// Checks start <= Start <= BodyStart <= End <= end, then holds each child to its parent's body, so
// a child reaching into the parent's header fails too. Equal values pass, which allows empty
// parts. It follows Children only, not the message inside a message/rfc822 part.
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
    // Comparing whole vectors also catches a part too many or too few, which the range checks
    // would let through.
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
    // The loop indexes both lists by a's size, so unequal sizes must stop this call. ASSERT
    // returns from this call only; the callers carry on with the remaining parts.
    ASSERT_EQ(a.Children.size(), b.Children.size());
    for (std::size_t i = 0; i < a.Children.size(); ++i) ExpectSame(a.Children[i], b.Children[i]);
    // Message is dereferenced on both sides, so both must be messages first.
    ASSERT_EQ(a.IsMessage(), b.IsMessage());
    if (a.IsMessage()) ExpectSame(*a.Message, *b.Message);
}

TEST_P(MessageStructureLayout, ReadInPiecesAsReadWhole)
{
    const std::string& text = GetParam().text;
    const imap::MessageStructure whole(text);
    // Pieces of one octet split each CR LF and each delimiter line; the larger sizes move the cuts
    // to other places in them.
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        imap::MessageStructure pieces;
        for (std::size_t at = 0; at < text.size(); at += piece)
            pieces.Feed(std::string_view(text).substr(at, piece));
        // Tells the parser that no more text comes. NoCloseDelimiter depends on it, as its last
        // line has neither a line end nor a delimiter after it.
        pieces.Finish();
        ExpectSame(whole.Top(), pieces.Top());
    }
}

INSTANTIATE_TEST_SUITE_P(Multiparts, MessageStructureLayout, testing::ValuesIn(Layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

// What a section names, as RFC 3501 numbers parts: a message's part 1 is its body unless that is
// multipart, a message/rfc822 part's parts are its message's, and a part that does not exist is
// empty (nothing here).
enum class Of { PartBody, PartMime, MessageHeader, MessageText };

// One section asked of one text. The text is held by pointer, so it must outlive the running
// tests. Empty numbers mean the message itself, and {1, 2} the second part of the first part.
// Without a value, bytes says that the section does not exist, which differs from an empty one.
struct SectionCase {
    const char* name;
    const std::string* text;
    std::vector<std::uint32_t> numbers;
    Of of;
    std::optional<std::string> bytes;
};

void PrintTo(const SectionCase& section, std::ostream* out)
{
    *out << section.name;
}

// Finds the part by number, then cuts one of its two ranges: Start to BodyStart is the header with
// its empty line, BodyStart to End the body. In kSinglePart the header is octets 0 to 19 and the
// body 19 to 25.
std::optional<std::string> SectionBytes(const imap::MessageStructure& structure,
                                        const std::string& text, const SectionCase& section)
{
    // Header and text sections exist only for messages, so they are looked up with MessageAt; a
    // number naming any other part finds nothing there.
    const bool ofPart = section.of == Of::PartBody || section.of == Of::PartMime;
    const imap::MimePart* part =
        ofPart ? structure.PartAt(section.numbers) : structure.MessageAt(section.numbers);
    if (!part) return std::nullopt;
    const bool header = section.of == Of::PartMime || section.of == Of::MessageHeader;
    const std::uint64_t start = header ? part->Start : part->BodyStart;
    const std::uint64_t end = header ? part->BodyStart : part->End;
    return text.substr(start, end - start);
}

// Numbers start at 1, so {0} names nothing. In the single-part message {1} is the message's own
// body, but {1, 1} goes no deeper. {1} in the prefix text is a multipart and no message, so asking
// for its message header gives nothing.
std::vector<SectionCase> SectionCases()
{
    return {
        {"PrefixAlternative", &kPrefixBoundaries, {1}, Of::PartBody, kAlternative},
        {"PrefixPlain", &kPrefixBoundaries, {1, 1}, Of::PartBody, "plain"},
        {"PrefixHtml", &kPrefixBoundaries, {1, 2}, Of::PartBody, "<p>html</p>"},
        {"PrefixHtmlMime",
         &kPrefixBoundaries,
         {1, 2},
         Of::PartMime,
         "Content-Type: text/html; charset=us-ascii\r\n\r\n"},
        {"PrefixNoThirdAlternative", &kPrefixBoundaries, {1, 3}, Of::PartBody, std::nullopt},
        {"PrefixOuterSecond", &kPrefixBoundaries, {2}, Of::PartBody, "note"},
        {"PrefixNoOuterThird", &kPrefixBoundaries, {3}, Of::PartBody, std::nullopt},
        {"PrefixTextHasNoParts", &kPrefixBoundaries, {2, 1}, Of::PartBody, std::nullopt},
        {"PrefixPartHasNoHeaderSection", &kPrefixBoundaries, {1}, Of::MessageHeader, std::nullopt},

        {"SingleWhole", &kSinglePart, {}, Of::PartBody, "body\r\n"},
        {"SingleOne", &kSinglePart, {1}, Of::PartBody, "body\r\n"},
        {"SingleOneMime", &kSinglePart, {1}, Of::PartMime, "Subject: single\r\n\r\n"},
        {"SingleNoOneOne", &kSinglePart, {1, 1}, Of::PartBody, std::nullopt},
        {"SingleNoTwo", &kSinglePart, {2}, Of::PartBody, std::nullopt},
        {"SingleNoZero", &kSinglePart, {0}, Of::PartBody, std::nullopt},
        {"SingleHeader", &kSinglePart, {}, Of::MessageHeader, "Subject: single\r\n\r\n"},
        {"SingleOneIsNoMessage", &kSinglePart, {1}, Of::MessageText, std::nullopt},
    };
}

std::vector<SectionCase> EncapsulatedCases()
{
    // Static because the returned cases keep pointers to these two strings; as plain locals they
    // would be gone before the tests run.
    static const std::string topMultipart = kRfc822Head + kInnerMultipart;
    static const std::string topSingle = kRfc822Head + kInnerSingle;
    // Everything before the first delimiter line, the empty line included. A copy goes into the
    // cases, so this one can be a local.
    const std::string innerMultipartHeader = kInnerMultipart.substr(0, kInnerMultipart.find("--i"));
    // Below a message/rfc822 part the numbers go on with the attached message. When that is a
    // multipart, {1, 1} is its first part; when it is single, {1, 1} is its body and {1, 1, 1}
    // does not exist. For {2} of the attached row, PartMime gives the header of the part that
    // holds the message, and MessageHeader the header of the message itself.
    return {
        {"TopMessageOne", &topMultipart, {1}, Of::PartBody, kInnerMultipart},
        {"TopMessageOneHeader", &topMultipart, {1}, Of::MessageHeader, innerMultipartHeader},
        {"TopMessageOneText",
         &topMultipart,
         {1},
         Of::MessageText,
         kInnerMultipart.substr(innerMultipartHeader.size())},
        {"TopMessageFirstInnerPart", &topMultipart, {1, 1}, Of::PartBody, "first"},
        {"TopMessageSecondInnerPart", &topMultipart, {1, 2}, Of::PartBody, "second"},
        {"TopMessageNoThirdInnerPart", &topMultipart, {1, 3}, Of::PartBody, std::nullopt},
        {"TopMessageTextWhole", &topMultipart, {}, Of::MessageText, kInnerMultipart},
        {"TopSingleInnerBody", &topSingle, {1, 1}, Of::PartBody, "inner text\r\n"},
        {"TopSingleInnerBodyMime", &topSingle, {1, 1}, Of::PartMime, "Subject: inner\r\n\r\n"},
        {"TopSingleNothingBelowInnerBody", &topSingle, {1, 1, 1}, Of::PartBody, std::nullopt},
        {"AttachedWhole", &kAttached, {2}, Of::PartBody, kAttachedInner},
        {"AttachedMime", &kAttached, {2}, Of::PartMime, kRfc822Head},
        {"AttachedHeader", &kAttached, {2}, Of::MessageHeader, "Subject: inner\r\n\r\n"},
        {"AttachedText", &kAttached, {2}, Of::MessageText, "inner text"},
        {"AttachedBody", &kAttached, {2, 1}, Of::PartBody, "inner text"},
        {"AttachedNoSecond", &kAttached, {2, 2}, Of::PartBody, std::nullopt},
        {"IntroIsNoMessage", &kAttached, {1}, Of::MessageHeader, std::nullopt},
    };
}

class MessageSection : public testing::TestWithParam<SectionCase> {};

TEST_P(MessageSection, NamesThePartRfc3501Numbers)
{
    const std::string& text = *GetParam().text;
    const imap::MessageStructure structure(text);
    // Two optionals are equal only if both or neither hold a value, so an empty body returned for
    // a missing part fails here.
    EXPECT_EQ(SectionBytes(structure, text, GetParam()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MessageSection, testing::ValuesIn(SectionCases()),
                         [](const auto& info) { return std::string(info.param.name); });
// The prefix keeps these tests apart from the Shapes ones, so both tables may use the same case
// name.
INSTANTIATE_TEST_SUITE_P(Encapsulated, MessageSection, testing::ValuesIn(EncapsulatedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageStructure, InnerBoundaryExtendingOuterOneKeepsTheTreeInBodystructure)
{
    const imap::MessageStructure structure(kPrefixBoundaries);
    std::string out;
    imap::AppendBodyStructure(out, structure, structure.Top(), false);
    // The octet counts are those of "plain" (5), "<p>html</p>" (11) and "note" (4), without the CR
    // LF before the delimiter, and each is one line. None of these parts names a transfer
    // encoding, so 7BIT is the default. The alternative must be nested in the first place of the
    // mixed part, not flattened into three parts.
    EXPECT_EQ(
        out,
        "(((\"text\" \"plain\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 5 1)"
        "(\"text\" \"html\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 11 1) \"alternative\")"
        "(\"text\" \"plain\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 4 1) \"mixed\")");
}

// A text part's lines as BODYSTRUCTURE counts them: the CR LF before a delimiter is not the
// part's, and a last line without a line end counts.
TEST(MessageStructure, BodyLinesOfEachPart)
{
    // The first body is "one\r\ntwo", two lines. After the second delimiter line come three CR
    // LFs: one ends the empty header, one is the body and one belongs to the next delimiter, which
    // leaves one line. The third body is "last", ended by the text itself.
    const std::string text = kHead + "--b\r\n\r\none\r\ntwo\r\n--b\r\n\r\n\r\n\r\n--b\r\n\r\nlast";
    const imap::MessageStructure structure(text);
    // Stops the test before the indexes below could run past the list.
    ASSERT_EQ(structure.Top().Children.size(), 3u);
    EXPECT_EQ(structure.Top().Children[0].BodyLines, 2u);
    EXPECT_EQ(structure.Top().Children[1].BodyLines, 1u);
    EXPECT_EQ(structure.Top().Children[2].BodyLines, 1u);
}

// What a hostile message can make a structure hold is bounded, and its ranges stay exact.
TEST(MessageStructure, HugeHeaderIsKeptInPartWithItsRangeExact)
{
    // Each field takes 1012 octets, so the loop ends soon after the header passes the limit, and
    // Subject lies beyond what may be kept.
    const std::string field = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    std::string header;
    while (header.size() <= imap::MessageStructure::MaxKeptHeader) header += field;
    const std::string text = header + "Subject: late\r\n\r\nbody\r\n";
    const imap::MessageStructure structure(text);
    EXPECT_FALSE(structure.Top().HeaderKept);
    EXPECT_LE(structure.Top().Header.size(), imap::MessageStructure::MaxKeptHeader);
    // "body\r\n" is 6 octets. The offset must count the header as it stands in the text, not the
    // shorter kept copy.
    EXPECT_EQ(structure.Top().BodyStart, text.size() - 6);
}

TEST(MessageStructure, PartsBeyondTheLimitAreText)
{
    std::string text = kHead;
    // Each round adds a complete part of 10 octets, ten parts more than the limit.
    for (std::size_t i = 0; i < imap::MessageStructure::MaxParts + 10; ++i)
        text += "--b\r\n\r\nx\r\n";
    text += "--b--\r\n";
    const imap::MessageStructure structure(text);
    EXPECT_LT(structure.Top().Children.size(), imap::MessageStructure::MaxParts);
    // The close delimiter line is 7 octets and the CR LF before it 2, hence 9. The last child kept
    // must reach that point, so the text of the surplus parts falls inside it and is not lost.
    EXPECT_EQ(structure.Top().Children.back().End, text.size() - 9);
}

}  // namespace
