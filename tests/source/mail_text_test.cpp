// The text a mail file is sent as: its message (framing, byte-order mark, UTF-16) turned into
// wire lines, the whole way RETR and TOP take.
#include "source/message_text.h"
#include "source/mail_file.h"
#include "tests/source/crlf_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

// UTF-16 LE of an ASCII text, after its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
    // Each byte becomes one code unit with a zero high byte, so "a" gives 61 00. This suits ASCII
    // only; UTF-8 sequences would not be joined into their characters.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Decoded UTF-16 reaches the line rules in pieces of 64 KiB; these texts put a break, or a ".",
// exactly at the seam between two pieces.
constexpr std::size_t kPiece = 64 * 1024;
// One character short of a piece, so the first character appended ends its piece and the second
// opens the next. With "\r\nz" the seam parts CR from LF; with "\n.y" the "." starts a piece and a
// line at once.
const std::string kFillBeforeLastPieceChar(kPiece - 1, 'x');
// A whole piece, so a "." put after it comes first in its piece but is still in the middle of a
// line, where it must not be doubled.
const std::string kFullPiece(kPiece, 'x');

// One mail file and the reply it must give. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct RetrCase {
    std::string name;
    std::string bytes;
    std::string wire;
};

// The closing empty line comes on top of the message's own last break: "a" gives "a\r\n" and then
// "\r\n.\r\n", an empty file "\r\n.\r\n" alone. Texts holding a NUL need the s suffix, as a plain
// literal would end at the NUL when made into a string. Literals are split after a hex escape
// where the next letter, such as "a", would be read as one more hex digit.
std::vector<RetrCase> RetrCases() {
    // UTF-16 rows come out as UTF-8. The pair D83D DE00 is, in hex, 10000 + (3D << 10) + 200 =
    // 1F600, sent as F0 9F 98 80. A surrogate without its partner, or an odd byte at the end,
    // becomes EF BF BD, the replacement character. Without a UTF-16 mark, bytes that are not valid
    // UTF-8 pass unchanged.
    return {
        {"CrLfMessage", "From: a\r\nTo: b\r\n\r\nBody\r\n", "From: a\r\nTo: b\r\n\r\nBody\r\n\r\n.\r\n"},
        {"LfOnly", "a\nb\n", "a\r\nb\r\n\r\n.\r\n"},
        {"CrOnly", "a\rb\r", "a\r\nb\r\n\r\n.\r\n"},
        {"LoneCrInsideCrLfText", "a\r\nb\rc\r\n", "a\r\nb\r\nc\r\n\r\n.\r\n"},
        {"MixedBreaks", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n\r\n.\r\n"},
        {"LfThenCrAreTwoBreaks", "a\n\rb", "a\r\n\r\nb\r\n\r\n.\r\n"},
        {"NoFinalBreak", "a", "a\r\n\r\n.\r\n"},
        {"EndsWithEmptyLine", "a\n\n", "a\r\n\r\n\r\n.\r\n"},
        {"OnlyABreak", "\n", "\r\n\r\n.\r\n"},
        {"EmptyFile", "", "\r\n.\r\n"},
        {"DotLine", "x\n.\ny", "x\r\n..\r\ny\r\n\r\n.\r\n"},
        {"DotLineWithoutBreak", ".", "..\r\n\r\n.\r\n"},
        {"DotStartsLine", ".x\r\n..\r\n", "..x\r\n...\r\n\r\n.\r\n"},
        {"DotInsideLineKept", "a.b\n a.\n", "a.b\r\n a.\r\n\r\n.\r\n"},
        {"NulKept", "a\nb\0c\nd"s, "a\r\nb\0c\r\nd\r\n\r\n.\r\n"s},
        {"NulFirst", "\0abc"s, "\0abc\r\n\r\n.\r\n"s},
        {"NulRightAfterBreak", "a\r\n\0b"s, "a\r\n\0b\r\n\r\n.\r\n"s},
        {"Utf8MarkDropped", "\xEF\xBB\xBF" "caf\xC3\xA9\n", "caf\xC3\xA9\r\n\r\n.\r\n"},
        {"Utf8MarkInvalidSequenceKept", "\xEF\xBB\xBF" "a\xFF\xC3(b\n", "a\xFF\xC3(b\r\n\r\n.\r\n"},
        {"Utf8MarkOnly", "\xEF\xBB\xBF", "\r\n.\r\n"},
        {"Utf8MarkThenNul", "\xEF\xBB\xBF\0a"s, "\0a\r\n\r\n.\r\n"s},
        {"Utf8MarkNotAtStartKept", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF\r\n\r\n.\r\n"},
        {"EightBitLatin1Kept", "Gr\xFC\xDF \xE9t\xE9\n", "Gr\xFC\xDF \xE9t\xE9\r\n\r\n.\r\n"},
        {"HalfAUtf16MarkIsBytes", "\xFF", "\xFF\r\n\r\n.\r\n"},
        {"Utf16LeAscii", "\xFF\xFE" "a\0\r\0\n\0b\0"s, "a\r\nb\r\n\r\n.\r\n"},
        {"Utf16LeLatin", "\xFF\xFE" "\xE9\0\n\0"s, "\xC3\xA9\r\n\r\n.\r\n"},
        {"Utf16LeThreeByteChar", "\xFF\xFE" "\xAC\x20"s, "\xE2\x82\xAC\r\n\r\n.\r\n"},
        {"Utf16LeZeroByteInsideChar", "\xFF\xFE" "\x00\x01"s, "\xC4\x80\r\n\r\n.\r\n"},
        {"Utf16LeSurrogatePair", "\xFF\xFE" "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80\r\n\r\n.\r\n"},
        {"Utf16LeHighSurrogateThenChar", "\xFF\xFE" "\x3D\xD8" "a\0"s, "\xEF\xBF\xBD" "a\r\n\r\n.\r\n"},
        {"Utf16LeHighSurrogateAtEnd", "\xFF\xFE" "a\0\x3D\xD8"s, "a\xEF\xBF\xBD\r\n\r\n.\r\n"},
        {"Utf16LeLowSurrogateAlone", "\xFF\xFE" "\x00\xDE" "b\0"s, "\xEF\xBF\xBD" "b\r\n\r\n.\r\n"},
        {"Utf16LeTwoHighsThenLow", "\xFF\xFE" "\x3D\xD8\x3D\xD8\x00\xDE"s,
         "\xEF\xBF\xBD\xF0\x9F\x98\x80\r\n\r\n.\r\n"},
        {"Utf16LeOddTrailingByte", "\xFF\xFE" "a\0b"s, "a\xEF\xBF\xBD\r\n\r\n.\r\n"},
        {"Utf16LeNulKept", "\xFF\xFE" "a\0\0\0b\0"s, "a\0b\r\n\r\n.\r\n"s},
        {"Utf16LeDotLine", "\xFF\xFE" ".\0\n\0.\0x\0"s, "..\r\n..x\r\n\r\n.\r\n"},
        {"Utf16LeMarkOnly", "\xFF\xFE", "\r\n.\r\n"},
        {"Utf16BeAscii", "\xFE\xFF" "\0a\0\n\0b"s, "a\r\nb\r\n\r\n.\r\n"},
        {"Utf16BeSurrogatePair", "\xFE\xFF" "\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80\r\n\r\n.\r\n"},
        {"Utf16BeUnpairedSurrogates", "\xFE\xFF" "\xDE\x00\xD8\x3D"s, "\xEF\xBF\xBD\xEF\xBF\xBD\r\n\r\n.\r\n"},
        {"Utf16BeOddTrailingByte", "\xFE\xFF" "\0a\0"s, "a\xEF\xBF\xBD\r\n\r\n.\r\n"},
        {"Utf16CrLfAcrossPieces", Utf16Le(kFillBeforeLastPieceChar + "\r\nz"),
         kFillBeforeLastPieceChar + "\r\nz\r\n\r\n.\r\n"},
        {"Utf16DotMidLineAtPieceStart", Utf16Le(kFullPiece + ".y"), kFullPiece + ".y\r\n\r\n.\r\n"},
        {"Utf16DotLineAtPieceStart", Utf16Le(kFillBeforeLastPieceChar + "\n.y"),
         kFillBeforeLastPieceChar + "\r\n..y\r\n\r\n.\r\n"},
    };
}

void PrintTo(const RetrCase& c, std::ostream* os) { *os << c.name; }

// A large message goes out piece by piece: any break, mark, surrogate pair, NUL or count line may
// fall on a seam between the pieces the file is read in.
constexpr std::size_t kPieceSizes[] = {1, 2, 3, 5};

// The message comes back without framing and byte-order mark, and with UTF-16 already made UTF-8.
// What the tests below feed, cut into pieces and take offsets in is this result, not the file's
// bytes.
std::string MessageOf(std::string_view fileName, std::string_view bytes) {
    return source::MailFileMessage(fileName, bytes);
}

// The RETR text of message fed in pieces of pieceSize; unchanged, where given, filled in.
std::string FedInPieces(std::string_view message, std::size_t pieceSize,
                        source::UnchangedLines* unchanged = nullptr) {
    // One encoder has to take all the pieces, as it carries its state from one Feed to the next: a
    // CR that ends a piece and an LF that starts the next are still one break.
    source::MessageLineEncoder lines(std::nullopt, true, unchanged);
    std::string out;
    // pieceSize must not be 0, or the loop would never move on. The last piece may be shorter, as
    // substr stops at the end, and an empty message is only finished, never fed.
    for (std::size_t at = 0; at < message.size(); at += pieceSize)
        lines.Feed(message.substr(at, pieceSize), out);
    // A last line without a break can get its CR LF only once no more bytes can follow. The
    // closing "." is not the encoder's work and is added after it.
    lines.Finish(out);
    return out + std::string(source::kRetrEnd);
}

// Dots that dot-stuffing added: every stuffed line begins with "..", and no other line does.
std::int64_t StuffedDots(const std::string& wire) {
    // wire has to end in CR LF: the walk goes from line start to line start and stops when a break
    // is the last thing in the text, while a missing break would make npos + 2 wrap round to 1. In
    // "x\r\n..\r\ny\r\n\r\n.\r\n" the lines start at 0, 3, 7, 10 and 12, and only the one at 3
    // counts, as the closing "." is a single dot.
    std::int64_t dots = 0;
    for (std::size_t at = 0; at < wire.size(); at = wire.find("\r\n", at) + 2) {
        if (wire.compare(at, 2, "..") == 0) ++dots;
    }
    return dots;
}

class RetrTextTest : public ::testing::TestWithParam<RetrCase> {};

TEST_P(RetrTextTest, GivesTheWireLines) {
    EXPECT_EQ(source::RetrText(MessageOf("a.eml", GetParam().bytes)), GetParam().wire);
}

// Pieces of 1 part every CR from its LF and every "." from the break before it; sizes 2, 3 and 5
// move the cuts to other places.
TEST_P(RetrTextTest, GivesTheSameLinesFedInPieces) {
    const std::string message = MessageOf("a.eml", GetParam().bytes);
    for (const std::size_t pieceSize : kPieceSizes) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(FedInPieces(message, pieceSize), GetParam().wire);
    }
}

// The size LIST gives is what a client counts between "+OK" and the final ".".
TEST_P(RetrTextTest, CountsWhatAClientReceives) {
    const std::string message = MessageOf("a.eml", GetParam().bytes);
    source::MessageLineEncoder lines;
    std::string wire;
    lines.Feed(message, wire);
    // The count is read only after Finish, since the CR LF that Finish may add belongs to it.
    lines.Finish(wire);
    const std::string& full = GetParam().wire;
    // Takes off the 3 bytes of the closing ".\r\n" and the dots a client removes again. For
    // "x\n.\ny" that is 15 - 3 - 1 = 11: three lines of 3 octets and the empty line's 2, which
    // RetrMessageSize has to add to the encoder's 9.
    const auto received = static_cast<std::int64_t>(full.size() - 3) - StuffedDots(full);
    EXPECT_EQ(source::RetrMessageSize(lines.UnstuffedOctets()), received);
}

// Every break is CR LF: then, and only then, the lines are the bytes as they stand.
bool OnlyCrLfBreaks(std::string message) {
    // Takes every CR LF out of its own copy, so a CR or LF still there stood alone:
    // "a\r\nb\rc\r\n" leaves "ab\rc" and gives false.
    for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;) message.erase(at, 2);
    return message.find_first_of("\r\n") == std::string::npos;
}

// The wire lines rebuilt from the message's own bytes and the record: what RETR sends when it
// sends the file itself.
std::string FromTheBytes(std::string_view message, const source::UnchangedLines& record) {
    // DotsAt holds rising offsets into message, each naming a byte that gets a "." in front; the
    // byte itself is copied with the next stretch. For ".x\r\n..\r\n" they are 0 and 4, which
    // gives "..x\r\n...\r\n".
    std::string wire;
    std::size_t at = 0;
    for (const std::uint64_t dot : record.DotsAt) {
        wire.append(message.substr(at, dot - at)).append(".");
        at = dot;
    }
    wire.append(message.substr(at));
    if (record.BreakAdded) wire += "\r\n";
    return wire + std::string(source::kRetrEnd);
}

TEST_P(RetrTextTest, RecordsWhereTheLinesAreTheBytesAsTheyStand) {
    const std::string message = MessageOf("a.eml", GetParam().bytes);
    // size() + 1 hands the message over in one piece and is still 1, not 0, for an empty message.
    for (const std::size_t pieceSize :
         {message.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        SCOPED_TRACE(pieceSize);
        source::UnchangedLines record;
        FedInPieces(message, pieceSize, &record);
        ASSERT_EQ(record.Unchanged, OnlyCrLfBreaks(message));
        if (record.Unchanged) {
            EXPECT_EQ(FromTheBytes(message, record), GetParam().wire);
        } else {
            EXPECT_TRUE(record.DotsAt.empty());
        }
    }
}

// Measuring without writing the lines learns what feeding them does: the octets a client counts
// and the record of where the lines are the bytes as they stand.
TEST_P(RetrTextTest, MeasuresWhatFeedingLearns) {
    const std::string message = MessageOf("a.eml", GetParam().bytes);
    for (const std::size_t pieceSize :
         {message.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        SCOPED_TRACE(pieceSize);
        // Three encoders go through the same pieces side by side. The one that writes lines is the
        // standard for the other two, and the one without a record shows that the count does not
        // depend on asking for one.
        source::UnchangedLines fed;
        source::MessageLineEncoder feeding(std::nullopt, true, &fed);
        source::UnchangedLines measured;
        source::MessageLineEncoder measuring(std::nullopt, true, &measured);
        source::MessageLineEncoder measuringOctetsAlone;
        std::string wire;
        for (std::size_t at = 0; at < message.size(); at += pieceSize) {
            feeding.Feed(std::string_view(message).substr(at, pieceSize), wire);
            measuring.Measure(std::string_view(message).substr(at, pieceSize));
            measuringOctetsAlone.Measure(std::string_view(message).substr(at, pieceSize));
        }
        feeding.Finish(wire);
        measuring.FinishMeasure();
        measuringOctetsAlone.FinishMeasure();
        EXPECT_EQ(measuring.UnstuffedOctets(), feeding.UnstuffedOctets());
        EXPECT_EQ(measuringOctetsAlone.UnstuffedOctets(), feeding.UnstuffedOctets());
        EXPECT_EQ(measured.Unchanged, fed.Unchanged);
        EXPECT_EQ(measured.DotsAt, fed.DotsAt);
        EXPECT_EQ(measured.BreakAdded, fed.BreakAdded);
    }
}

// Long messages of every kind of break, many to a block of bytes the measuring counts at once,
// cut at pieces of several sizes: measuring counts what feeding writes.
TEST(MeasuredLinesTest, CountWhatFeedingWritesInLongMessages) {
    std::mt19937 random(2718);
    // Characters are drawn evenly, so each set gives its own mix: "ab\n" has no CR, "a\r" no LF,
    // and "\r\n" makes runs of paired and lone breaks. The last set needs its length given, or it
    // would end at the NUL.
    const std::string alphabets[] = {"ab\n", "ab\r\n", "\r\n", "a\r", ".\n\r\r\nx",
                                     std::string("a\0\n", 3)};
    for (const std::string& alphabet : alphabets) {
        std::string message;
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        while (message.size() < 20000) message += alphabet[pick(random)];
        // 17 and 4081 are odd, so the cuts keep shifting against blocks whose size is a power of
        // two.
        for (const std::size_t pieceSize :
             {message.size(), std::size_t{1}, std::size_t{17}, std::size_t{4081}}) {
            SCOPED_TRACE(testing::Message()
                         << testing::PrintToString(alphabet) << " in pieces of " << pieceSize);
            source::MessageLineEncoder feeding;
            source::MessageLineEncoder measuring;
            std::string wire;
            for (std::size_t at = 0; at < message.size(); at += pieceSize) {
                feeding.Feed(std::string_view(message).substr(at, pieceSize), wire);
                measuring.Measure(std::string_view(message).substr(at, pieceSize));
            }
            feeding.Finish(wire);
            measuring.FinishMeasure();
            EXPECT_EQ(measuring.UnstuffedOctets(), feeding.UnstuffedOctets());
            // Ties the count to the text itself and not just to the other encoder. The closing "."
            // was never added to wire, so only the stuffed dots come off.
            EXPECT_EQ(feeding.UnstuffedOctets(),
                      wire.size() - static_cast<std::size_t>(StuffedDots(wire)));
        }
    }
}

// A message dense with dot lines is not recorded dot by dot.
TEST(UnchangedLinesTest, TooManyDotsCountAsChanged) {
    // Both texts have CR LF breaks only, so the number of dots alone decides. This one has a dot
    // every 3 bytes, 21846 of them in 65538 bytes.
    std::string dense;
    while (dense.size() < 64 * 1024) dense += ".\r\n";
    std::string sparse;
    // Gives each dot in sparse more than twice kBytesPerDot bytes to itself, well away from the
    // limit.
    const std::string longLine(2 * source::UnchangedLines::kBytesPerDot, 'x');
    while (sparse.size() < 64 * 1024) sparse += ".\r\n" + longLine + "\r\n";
    for (const auto& [message, unchanged] : {std::pair{dense, false}, std::pair{sparse, true}}) {
        source::UnchangedLines record;
        const std::string wire = FedInPieces(message, message.size(), &record);
        EXPECT_EQ(record.Unchanged, unchanged);
        if (unchanged) {
            EXPECT_EQ(FromTheBytes(message, record), wire);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, RetrTextTest, ::testing::ValuesIn(RetrCases()),
                         [](const auto& info) { return info.param.name; });

struct TopCase {
    std::string name;
    std::string bytes;
    // Lines wanted after the empty line that ends the header; 0 and negative numbers both ask for
    // the header alone.
    std::int32_t bodyLines;
    std::string wire;
};

std::string Utf16LeLines(int count) {
    std::string text = "H: 1\n\n";
    // 20000 lines make 208896 characters, more than three pieces of 64 KiB, so a request for two
    // of them ends long before the text does.
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return Utf16Le(text);
}

// The empty line after the header is sent but not counted: "H\n\n\n\nb" with 2 gives "H", that
// line and two empty body lines. Unlike a RETR text, the reply gets no additional empty line
// before the closing ".".
std::vector<TopCase> TopCases() {
    const std::string message = "H: 1\nH: 2\n\nb1\nb2\n";
    return {
        {"HeaderOnlyForNoBodyLines", message, 0, "H: 1\r\nH: 2\r\n\r\n.\r\n"},
        {"OneBodyLine", message, 1, "H: 1\r\nH: 2\r\n\r\nb1\r\n.\r\n"},
        {"MoreLinesAskedThanBody", message, 9, "H: 1\r\nH: 2\r\n\r\nb1\r\nb2\r\n.\r\n"},
        {"NegativeCountReadsAsNone", message, -3, "H: 1\r\nH: 2\r\n\r\n.\r\n"},
        {"NoEmptyLineIsAllHeader", "H: 1\nH: 2", 5, "H: 1\r\nH: 2\r\n.\r\n"},
        {"EmptyMessage", "", 3, ".\r\n"},
        {"StartsWithEmptyLine", "\nb1\nb2", 1, "\r\nb1\r\n.\r\n"},
        {"CrLfIsOneBreak", "H\r\n\r\nb1\r\nb2", 0, "H\r\n\r\n.\r\n"},
        {"CrOnlyBreaks", "H\r\rb1\rb2", 1, "H\r\n\r\nb1\r\n.\r\n"},
        {"EmptyBodyLinesCount", "H\n\n\n\nb", 2, "H\r\n\r\n\r\n\r\n.\r\n"},
        {"DotLinesStuffed", ".H\n\n.\nx", 1, "..H\r\n\r\n..\r\n.\r\n"},
        {"LastBodyLineWithoutBreak", "H\n\nb1", 4, "H\r\n\r\nb1\r\n.\r\n"},
        {"NulKeptInTheHeader", "H\0x\n\nb"s, 2, "H\0x\r\n\r\nb\r\n.\r\n"s},
        {"Utf8MarkDropped", "\xEF\xBB\xBFH\n\nb1\nb2", 1, "H\r\n\r\nb1\r\n.\r\n"},
        {"Utf16Le", Utf16Le("H\r\n\r\nb1\r\nb2"), 1, "H\r\n\r\nb1\r\n.\r\n"},
        {"Utf16LongBodyStopsEarly", Utf16LeLines(20000), 2, "H: 1\r\n\r\nline 0\r\nline 1\r\n.\r\n"},
    };
}

void PrintTo(const TopCase& c, std::ostream* os) { *os << c.name; }

class TopTextTest : public ::testing::TestWithParam<TopCase> {};

TEST_P(TopTextTest, GivesHeaderAndBodyLines) {
    EXPECT_EQ(source::TopText(MessageOf("a.eml", GetParam().bytes), GetParam().bodyLines), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Messages, TopTextTest, ::testing::ValuesIn(TopCases()),
                         [](const auto& info) { return info.param.name; });

struct FramingCase {
    std::string name;
    std::string fileName;
    std::string bytes;
    std::string message;
};

// An .emlx file holds a byte count on its first line, then the message, then a property list. In
// the row with 5, the count covers "Hi\n\n!" and the list is left out. A first line that is no
// plain number, blanks around it aside, is no count, and the file is served whole.
std::vector<FramingCase> FramingCases() {
    const std::string plist = "<?xml version=\"1.0\"?><plist/>\n";
    // As Apple Mail ends a file.
    const std::string appleList =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
        "1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
        "version=\"1.0\">\n<dict>\n\t<key>flags</key>\n"
        "\t<integer>8590195713</integer>\n</dict>\n</plist>\n";
    // A count past the end of the file is replaced by a cut at the last property list or, without
    // one, the file is served whole. 18446744073709551616 is 2^64, which would wrap to 0 in 64
    // bits and give an empty message. In a .partial.emlx a count reaching into the list is cut
    // there too: 40 gives the 8 bytes before it, while 10 in a plain .emlx gives those 8 and "<?".
    return {
        {"EmlWithCountLineServedWhole", "/m/a.eml", "3\nabc", "3\nabc"},
        {"MsgServedWhole", "/m/a.MSG", "3\nabc", "3\nabc"},
        {"EmlxCountAndLf", "/m/1.emlx", "5\nHi\n\n!" + plist, "Hi\n\n!"},
        {"EmlxUpperCaseAndCrLf", "/m/1.EMLX", "3\r\nabc" + plist, "abc"},
        {"EmlxMixedCase", "1.EmLx", "2\nabc", "ab"},
        {"EmlxCountIsTheRest", "1.emlx", "3\nabc", "abc"},
        {"EmlxZeroCount", "1.emlx", "0\nabc", ""},
        {"EmlxLeadingZeros", "1.emlx", "003\nabcd", "abc"},
        {"EmlxCountBeyondTheRest", "1.emlx", "4\nabc", "4\nabc"},
        {"EmlxCountPast64Bits", "1.emlx", "18446744073709551616\nabc", "18446744073709551616\nabc"},
        {"EmlxHugeCount", "1.emlx", std::string(40, '9') + "\nabc", std::string(40, '9') + "\nabc"},
        {"EmlxLeadingSpace", "1.emlx", " 3\nabc", "abc"},
        {"EmlxTrailingSpace", "1.emlx", "3 \nabc", "abc"},
        {"EmlxPaddedAsAppleMailWrites", "1.emlx", "5     \nHi\n\n!" + plist, "Hi\n\n!"},
        {"EmlxBlanksAroundAndCrLf", "1.emlx", "\t 5 \t\r\nHi\n\n!" + plist, "Hi\n\n!"},
        {"EmlxBlanksAlone", "1.emlx", "  \nabc", "  \nabc"},
        {"EmlxBlankInsideTheCount", "1.emlx", "1 2\nabc", "1 2\nabc"},
        {"EmlxCountPastTheFileEndsAtItsPropertyList", "1.partial.emlx",
         "900  \nS: x\n\nbody\n" + appleList, "S: x\n\nbody\n"},
        {"EmlxCountPastTheFileWithoutDoctype", "1.emlx",
         "900\nS: x\n\nb\n<?xml version=\"1.0\"?>\n<plist>\n</plist>\n", "S: x\n\nb\n"},
        {"EmlxCountPastTheFileTakesTheLastPropertyList", "1.emlx",
         "900\nS: x\n\n<?xml a?>\n<plist>in body</plist>\n" + appleList,
         "S: x\n\n<?xml a?>\n<plist>in body</plist>\n"},
        {"PartialCountInsideItsPropertyList", "1.partial.emlx", "40  \nS: x\n\nb\n" + appleList,
         "S: x\n\nb\n"},
        {"PartialCountBeforeItsPropertyList", "1.partial.emlx", "4\nS: x\n\nb\n" + appleList,
         "S: x"},
        {"EmlxCountInsideThePropertyList", "1.emlx", "10\nS: x\n\nb\n" + appleList,
         "S: x\n\nb\n<?"},
        {"EmlxCountPastTheFileCrLf", "1.emlx",
         "900\r\nS: x\r\n\r\nb\r\n" + sourcetest::WithCrLf(appleList), "S: x\r\n\r\nb\r\n"},
        {"EmlxCountPastTheFileXmlWithoutPlist", "1.emlx", "900\nS: x\n\n<?xml a?>\n<html>\n",
         "900\nS: x\n\n<?xml a?>\n<html>\n"},
        {"EmlxPlusSign", "1.emlx", "+3\nabc", "+3\nabc"},
        {"EmlxMinusSign", "1.emlx", "-3\nabc", "-3\nabc"},
        {"EmlxEmptyCountLine", "1.emlx", "\nabc", "\nabc"},
        {"EmlxCountWithLoneCr", "1.emlx", "3\rabc", "3\rabc"},
        {"EmlxCountWithCrAtEnd", "1.emlx", "0\r", "0\r"},
        {"EmlxCountWithoutBreak", "1.emlx", "3", "3"},
        {"EmlxEmptyFile", "1.emlx", "", ""},
        {"EmlxWithoutHeaderLine", "1.emlx", "From: a\n\nb", "From: a\n\nb"},
        {"SuffixWithoutDot", "/m/xemlx", "1\nab", "1\nab"},
        {"SuffixNotAtEnd", "/m/1.emlx.bak", "1\nab", "1\nab"},
    };
}

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class MessageBytesTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(MessageBytesTest, TakesTheFramedMessage) {
    EXPECT_EQ(MessageOf(GetParam().fileName, GetParam().bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, MessageBytesTest, ::testing::ValuesIn(FramingCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
