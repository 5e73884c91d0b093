// RETR replies framed and ordered exactly, whatever way they go out: a small message read whole and
// sent with its dots in one write, one too odd for that encoded line by line, one read in several
// pieces, and the replies to many commands sent together, which go out in one write. A client that
// reads slowly still receives every byte, and a QUIT sent behind them still gets all the replies
// before the connection closes.
#include <QtTest>

#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// The message's lines by the line rule, worked out here on its own: cut at CR LF, lone CR and lone
// LF; a break at the very end starts no further line.
std::vector<std::string> LinesOf(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        lines.emplace_back(bytes.substr(start, end - start));
        if (end == bytes.size()) break;
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// A header, then body lines of about size bytes in all, every dotEvery-th beginning with "." (none
// when 0), each line ended by brk.
std::string Message(std::size_t size, std::size_t dotEvery, std::string_view brk = "\r\n")
{
    std::string text = "Subject: framing\r\nFrom: a@example.org\r\n\r\n";
    for (std::size_t i = 1; text.size() < size; ++i) {
        if (dotEvery && i % dotEvery == 0) text += '.';
        text += std::string(60 + i % 17, static_cast<char>('a' + i % 26));
        text += brk;
    }
    return text;
}

std::string Replaced(std::string text, std::string_view what, std::string_view with, std::size_t near)
{
    return text.replace(text.find(what, near), what.size(), with);
}

// Lines of every length from 0 to 47, every third beginning with ".": their breaks and dots fall
// at every place within a 16-byte block.
std::string EveryAlignment()
{
    std::string text = "Subject: alignment\r\n\r\n";
    for (std::size_t length = 0; length < 48; ++length)
        text += (length % 3 == 0 ? "." : "") + std::string(length, 'q') + "\r\n";
    return text;
}

// The text with the CR LF whose LF begins a 16-byte block from the text's start broken: its CR
// (or its LF) made an "x".
std::string BrokenAtABlockStart(std::string text, bool keepTheLf)
{
    for (std::size_t at = 16; at < text.size(); at += 16) {
        if (text[at] == '\n' && text[at - 1] == '\r') {
            text[keepTheLf ? at - 1 : at] = 'x';
            return text;
        }
    }
    throw std::logic_error("no CR LF across a block edge");
}

struct MessageCase {
    std::string bytes;
};

}  // namespace

Q_DECLARE_METATYPE(MessageCase)

class MessageReplyFramingTest : public QObject {
    Q_OBJECT

private slots:
    void retrSendsExactlyTheLinesOfAnyMessage_data();
    void retrSendsExactlyTheLinesOfAnyMessage();
    void repliesToCommandsSentTogetherArriveWholeAndInOrder();
    void aClientThatReadsSlowlyGetsEveryByteOfTheGatheredReplies();
};

void MessageReplyFramingTest::retrSendsExactlyTheLinesOfAnyMessage_data()
{
    QTest::addColumn<MessageCase>("message");
    const std::string small = Message(4 * KiB, 5);
    const std::string onePiece = Message(MiB - 300, 9);
    // Lone CR breaks, and a CR LF whose CR ends the first piece read and whose LF begins the next,
    // with a dot line right after it.
    std::string acrossTheEdge = Message(2 * MiB + 5, 4, "\r");
    acrossTheEdge.replace(MiB - 1, 3, "\r\n.");
    const QList<std::pair<const char*, std::string>> cases = {
        {"SmallWithoutDots", Message(4 * KiB, 0)},
        {"SmallWithDots", small},
        {"SmallDotOnTheFirstLine", "." + small},
        {"SmallEndingInADotLine", small + ".\r\n..\r\n. end\r\n"},
        {"SmallWithOneLoneLf", Replaced(small, "\r\n", "\n", 2 * KiB)},
        {"SmallWithOneLoneCr", Replaced(small, "\r\n", "\r", 2 * KiB)},
        {"SmallWithoutAFinalBreak", small.substr(0, small.size() - 2)},
        {"SmallEndingInALoneCr", small.substr(0, small.size() - 1)},
        {"SmallWithLfBreaksOnly", Message(4 * KiB, 3, "\n")},
        {"DotsAndBreaksAtEveryAlignment", EveryAlignment()},
        {"LoneLfAtABlockStart", BrokenAtABlockStart(EveryAlignment(), true)},
        {"LoneCrAtABlockEnd", BrokenAtABlockStart(EveryAlignment(), false)},
        // As many CRs as LFs, yet neither alone is a CR LF.
        {"LoneLfAtABlockStartAndALoneCr",
         Replaced(BrokenAtABlockStart(EveryAlignment(), true), "\r\n", "\ry", 200)},
        {"JustBelowTheFileSentItself", Message(64 * KiB - 100, 7).substr(0, 64 * KiB - 1)},
        {"OnePieceWithALoneLf", Replaced(onePiece, "\r\n", "\n", onePiece.size() / 2)},
        {"SeveralPiecesWithALoneLf", Replaced(Message(3 * MiB, 11), "\r\n", "\n", MiB)},
        {"SeveralPiecesBreakAcrossTheEdge", acrossTheEdge},
    };
    for (const auto& [name, bytes] : cases) QTest::newRow(name) << MessageCase{bytes};
}

void MessageReplyFramingTest::retrSendsExactlyTheLinesOfAnyMessage()
{
    QFETCH(MessageCase, message);
    testsupport::TempDir folder;
    folder.Write("message.eml", message.bytes);
    BridgeWindow bridge(folder.Path());
    QCOMPARE(bridge.Listed().size(), 1u);
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    const std::string expected = ExpectedRetrReply(LinesOf(message.bytes));
    const std::string received = client.Retrieve(1);
    QVERIFY2(received == expected, qPrintable(QString::fromStdString(received.substr(0, 200))));
    // Sent a second time on the same connection, from the buffers the first reply left.
    QVERIFY(client.Retrieve(1) == expected);
    QCOMPARE(client.Command("NOOP"), "+OK\r\n");
    bridge.ClickStop();
}

namespace {

// A folder of small messages, one large one sent from the file itself among them (its reply does not
// fit among the gathered ones, which must go out before it), and the replies
// that a client sending every command at once must receive.
struct Crowd {
    testsupport::TempDir folder;
    std::vector<std::string> messages;

    Crowd()
    {
        for (int i = 0; i < 40; ++i) {
            const bool large = i == 17;
            messages.push_back(large ? Message(300 * KiB, 0)
                                     : Message(KiB + 97 * static_cast<std::size_t>(i), i % 4));
            folder.Write("m" + std::to_string(100 + i) + ".eml", messages.back());
        }
    }

    // RETR of every message, one of a number past the end, NOOP and QUIT, in one write, with what
    // they must get back.
    std::pair<std::string, std::string> CommandsAndReplies(const BridgeWindow& bridge) const
    {
        std::string commands;
        std::string replies;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const int number = bridge.NumberOf("m" + std::to_string(100 + i) + ".eml");
            commands += "RETR " + std::to_string(number) + "\r\n";
            replies += ExpectedRetrReply(LinesOf(messages[i]));
            if (i == 20) {
                commands += "RETR 99\r\n";
                replies += "-ERR List index out of bounds (98)\r\n";
            }
        }
        commands += "NOOP\r\nQUIT\r\n";
        replies += "+OK\r\n+OK OL POP3 bridge signing off (maildrop empty)\r\n";
        return {commands, replies};
    }
};

}  // namespace

void MessageReplyFramingTest::repliesToCommandsSentTogetherArriveWholeAndInOrder()
{
    Crowd crowd;
    BridgeWindow bridge(crowd.folder.Path());
    QCOMPARE(bridge.Listed().size(), crowd.messages.size());
    bridge.ClickStart();
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    const auto [commands, replies] = crowd.CommandsAndReplies(bridge);
    client.Client().Send(commands);
    const std::string received = client.Client().ReadUntilClosed();
    QCOMPARE(received.size(), replies.size());
    QVERIFY(received == replies);
    bridge.ClickStop();
}

void MessageReplyFramingTest::aClientThatReadsSlowlyGetsEveryByteOfTheGatheredReplies()
{
    Crowd crowd;
    BridgeWindow bridge(crowd.folder.Path());
    bridge.ClickStart();
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    // A small receive window, so that the bridge's writes fill it many times over.
    const int window = 4096;
    QVERIFY(::setsockopt(client.Client().Descriptor(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window) == 0);
    const auto [commands, replies] = crowd.CommandsAndReplies(bridge);
    client.Client().Send(commands);
    std::string received;
    while (received.size() < replies.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string piece = client.Client().ReadBytes(std::min<std::size_t>(1500, replies.size() - received.size()));
        received += piece;
    }
    QVERIFY(received == replies);
    QVERIFY(client.Client().WaitClosed());
    bridge.ClickStop();
}

QTEST_MAIN(MessageReplyFramingTest)
#include "message_reply_framing_test.moc"
