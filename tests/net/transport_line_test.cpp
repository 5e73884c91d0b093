// The line reader and the writers, seen from a client on a real loopback connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/text_encoding.h"
#include "tests/net/transport_fixture.h"

namespace transporttest {
namespace {

const std::string Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct LineCase {
    const char* name;
    std::string sent;
    std::vector<std::string> lines;  // as the command handler receives them
    std::string replies;             // as the client receives them
};

// GoogleTest builds a new fixture object for each case, so every case has a server, port and event
// log of its own, and ReceivedLines sees the lines of that case alone.
class LineReader : public ::testing::TestWithParam<LineCase>, public ActiveServer {};

TEST_P(LineReader, HandsLinesToTheHandlerAndAnswersInOrder)
{
    const LineCase& c = GetParam();
    testsupport::LoopbackClient client = Connect();
    client.Send(c.sent);
    // Exactly as many bytes are read as the case expects. A surplus reply is not lost: it would
    // stand before the farewell and fail the ReadUntilClosed comparison below.
    EXPECT_EQ(client.ReadBytes(c.replies.size()), c.replies);
    client.Send("QUIT\r\n");
    EXPECT_EQ(client.ReadUntilClosed(), "+OK bye\r\n");
    ASSERT_TRUE(server.log.WaitFor("disconnect"));

    // QUIT passes through the command handler like any other line, so it is logged last in every
    // case.
    std::vector<std::string> expected = c.lines;
    expected.push_back("QUIT");
    EXPECT_EQ(ReceivedLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, LineReader,
    ::testing::Values(
        LineCase{"LfAlone", "NOOP\n", {"NOOP"}, "+OK NOOP\r\n"},
        LineCase{"CrLf", "NOOP\r\n", {"NOOP"}, "+OK NOOP\r\n"},
        LineCase{"CrInsideLineStays", "A\rB\r\n", {"A\rB"}, "+OK A\rB\r\n"},
        LineCase{"OnlyTheCrBeforeLfDropped", "A\r\r\n", {"A\r"}, "+OK A\r\r\n"},
        LineCase{"HighBytesReadAsReplacement", "X\xE9\x80Y\r\n",
                 {"X" + Replacement + Replacement + "Y"}, "+OK X??Y\r\n"},
        LineCase{"SeveralCommandsInOneWrite", "A\r\nB\nC\r\n", {"A", "B", "C"},
                 "+OK A\r\n+OK B\r\n+OK C\r\n"},
        LineCase{"EmptyLinesPassedOver", "\r\n\nA\r\n\r\nB\n", {"A", "B"}, "+OK A\r\n+OK B\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::size_t length;      // bytes before the line end
    std::string terminator;  // "" sends no LF at all
    bool accepted;
};

class LongLine : public ::testing::TestWithParam<LimitCase>, public ActiveServer {};

TEST_P(LongLine, AcceptsUpToTheLimitAndRefusesBeyondIt)
{
    const LimitCase& c = GetParam();
    const std::string body(c.length, 'a');
    testsupport::LoopbackClient client = Connect();
    client.Send(body + c.terminator);

    if (c.accepted) {
        EXPECT_EQ(client.ReadLine(), "+OK " + body + "\r\n");
        client.Send("QUIT\r\n");
        EXPECT_EQ(client.ReadUntilClosed(), "+OK bye\r\n");
        return;
    }
    // No reply, and the server closes without waiting for the rest of the line.
    EXPECT_EQ(client.ReadUntilClosed(), "");
    // The exception is the last event logged, so after this wait the log can be compared as a
    // whole. It holds no "line:" entry, which shows that the overlong line never reached the
    // command handler. The "|open" suffix says that the server's socket was still open when the
    // exception was reported, unlike after a timeout.
    ASSERT_TRUE(server.log.WaitFor("exception:Max line length exceeded.|open"));
    EXPECT_EQ(server.log.Events(),
              (std::vector<std::string>{"connect", "greeting", "disconnect",
                                        "exception:Max line length exceeded.|open"}));
}

// The limit counts the bytes before the LF, a CR included: 16383 bytes and a CR make 16384 and
// pass, while 16384 bytes and a CR make 16385 and are refused, though the same body with a bare LF
// is accepted. Without an LF, byte 16385 is enough for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Transport, LongLine,
    ::testing::Values(LimitCase{"Lf16384", 16384, "\n", true},
                      LimitCase{"Lf16385", 16385, "\n", false},
                      LimitCase{"CrLf16384CountingTheCr", 16383, "\r\n", true},
                      LimitCase{"CrLf16385CountingTheCr", 16384, "\r\n", false},
                      LimitCase{"NoLf16385", 16385, "", false},
                      LimitCase{"NoLf16385Then64KiB", 65536, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// 16384 bytes without an LF are not yet too long: the reader waits for the LF.
TEST(LongLineAtTheLimit, SentApartFromItsLfIsAccepted)
{
    // A plain TEST has no fixture, so the server is a local object, declared before the client and
    // therefore destroyed after it.
    ActiveServer active;
    testsupport::LoopbackClient client = active.Connect();
    const std::string body(16384, 'b');
    client.Send(body);
    client.Send("\n");
    EXPECT_EQ(client.ReadLine(), "+OK " + body + "\r\n");
}

struct WriterCase {
    const char* command;
    std::string reply;
};

class Writer : public ::testing::TestWithParam<WriterCase>, public ActiveServer {};

TEST_P(Writer, SendsTheExpectedBytes)
{
    testsupport::LoopbackClient client = Connect();
    client.Send(std::string(GetParam().command) + "\r\n");
    // Replies here span several lines, so they are read by size. Anything sent beyond the expected
    // bytes would turn up in front of "+OK bye" below.
    EXPECT_EQ(client.ReadBytes(GetParam().reply.size()), GetParam().reply);
    client.Send("QUIT\r\n");
    EXPECT_EQ(client.ReadUntilClosed(), "+OK bye\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Transport, Writer,
    ::testing::Values(
        // Every character above 0x7F becomes "?", one per UTF-16 unit.
        WriterCase{"WIDE", "caf? ??\r\n?\r\n"},
        // Message content goes out byte for byte.
        WriterCase{"EXACT", "caf\xC3\xA9 \xF0\x9F\x98\x80\r\n"},
        // A response list: "." doubled at a line start, then the closing ".".
        WriterCase{"LIST", "+OK list follows\r\n..hidden\r\nplain\r\n\r\n..\r\ncaf?\r\n.\r\n"}),
    [](const auto& info) { return std::string(info.param.command); });

struct EncodingCase {
    const char* name;
    std::string text;
    std::string encoded;
};

class Ascii7Writer : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Ascii7Writer, ReplacesEachUtf16UnitAbove0x7F)
{
    EXPECT_EQ(net::EncodeAscii7(GetParam().text), GetParam().encoded);
}

// 0x7F is the highest value kept. A stray 0x80, which is not valid UTF-8 by itself, still gives
// one "?". The literals in Mixed are split because "b" and "c" are hex digits and would otherwise
// be read as part of the escape before them.
INSTANTIATE_TEST_SUITE_P(
    Transport, Ascii7Writer,
    ::testing::Values(EncodingCase{"Ascii", "abc \x7F", "abc \x7F"},
                      EncodingCase{"TwoByteCharacter", "\xC3\xA9", "?"},
                      EncodingCase{"ThreeByteCharacter", "\xE2\x82\xAC", "?"},
                      EncodingCase{"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", "??"},
                      EncodingCase{"Mixed", "a\xC3\xA9" "b\xF0\x9F\x98\x80" "c", "a?b??c"},
                      EncodingCase{"LoneContinuationByte", "\x80x", "?x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ascii7Reader, KeepsAsciiAndReadsHigherBytesAsReplacement)
{
    // Decoding goes byte by byte, without joining bytes into UTF-8 characters: 0x80 and 0xFF
    // become three bytes each, so the four bytes given make eight.
    EXPECT_EQ(net::DecodeAscii7(std::string("a\x7F\x80\xFF", 4)),
              "a\x7F" + Replacement + Replacement);
}

}  // namespace
}  // namespace transporttest
