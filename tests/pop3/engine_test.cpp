// The session engine and the command dispatch over real loopback connections: exact bytes on the
// wire, and what the event handlers of a small test maildrop see.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <regex>

#include "base/ascii.h"
#include "base/host_name.h"
#include "pop3/apop.h"
#include "net/errors.h"
#include "net/text_encoding.h"
#include "tests/pop3/test_maildrop.h"

namespace enginetest {
namespace {

using pop3::TIdCommand;
using testsupport::LoopbackClient;
using Events = std::vector<std::string>;

// Each test gets a fresh maildrop, replaces or unbinds event handlers where its case needs that,
// then connects, sends command lines and compares the replies byte for byte. Handlers record what
// they are called with, and the tests read that record by prefix or as a whole to see which events
// ran, in what order and with which arguments. Connecting starts the server if need be and keeps
// the greeting, from which the APOP tests work out their digests. Tests that check the end of a
// session deactivate the server first, so that the closing events are already recorded.
class Engine : public testing::Test {
protected:
    TestMaildrop maildrop;
};

// The challenge taken from a greeting, in parts; text is the whole of it with its angle brackets,
// the form the digest is computed over.
struct Challenge {
    std::string processId, clock, host, text;
};

// Accepts only a greeting that matches from the first byte to the last. On a mismatch it records a
// failure and returns empty fields, so the calling test runs on.
Challenge ParseGreeting(const std::string& greeting)
{
    // The outer group is number 1 and holds the whole challenge; process, clock and host are
    // groups 2 to 4.
    static const std::regex form(R"(\+OK POP3 Server Ready (<(\d+)\.(\d+)@([^>]*)>)\r\n)");
    std::smatch match;
    if (!std::regex_match(greeting, match, form)) {
        ADD_FAILURE() << "greeting " << testing::PrintToString(greeting);
        return {};
    }
    // The struct keeps the whole challenge last, so group 1 goes last: "<12.34@h>" gives "12",
    // "34", "h" and "<12.34@h>".
    return {match[2], match[3], match[4], match[1]};
}

TEST_F(Engine, GreetingCarriesProcessClockAndHost)
{
    LoopbackClient first = maildrop.Connect();
    // The next Connect replaces maildrop.greeting, so the first one must be parsed before the
    // second client connects.
    const Challenge one = ParseGreeting(maildrop.greeting);
    LoopbackClient second = maildrop.Connect();
    const Challenge two = ParseGreeting(maildrop.greeting);

    // The server runs inside the test process, so its process number is the test's own.
    EXPECT_EQ(one.processId, std::to_string(getpid()));
    EXPECT_EQ(two.processId, one.processId);
    // The greeting goes out as 7-bit text, so a host name with other characters has to be encoded
    // the same way before it is compared.
    EXPECT_EQ(one.host, net::EncodeAscii7(base::LocalHostName()));
    EXPECT_EQ(two.host, one.host);
    // Process and host are the same for both connections; the clock alone makes their challenges
    // differ.
    EXPECT_NE(two.clock, one.clock);
}

TEST_F(Engine, GreetingFollowsTheGreetingSetting)
{
    // With APOP bound, the challenge ends the first line and further lines of the text are
    // dropped; an empty text becomes "Welcome". Without APOP, both lines go out, and the hyphen in
    // "+OK-first" marks that another line follows.
    const struct {
        std::string code, text;
        bool apop;
        std::string expectedPattern;
    } cases[] = {
        {"+OK", "POP3 Server Ready", false, R"(\+OK POP3 Server Ready\r\n)"},
        {"+OK", "", true, R"(\+OK Welcome <\d+\.\d+@[^>]*>\r\n)"},
        {"+OK", "first\r\nsecond", true, R"(\+OK first <\d+\.\d+@[^>]*>\r\n)"},
        {"+OK", "first\r\nsecond", false, R"(\+OK-first\r\n\+OK second\r\n)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.apop ? " with APOP" : ""));
        TestMaildrop drop;
        drop.server.Greeting.SetReply(c.code, c.text);
        // The challenge is offered only while OnAPOP is bound.
        if (!c.apop) drop.server.OnAPOP = nullptr;
        LoopbackClient client = drop.Connect();
        // Connect has read just one line, so the second line of the two-line greeting is fetched
        // here; with APOP there is none, and reading would wait in vain.
        if (!c.apop && c.text.find('\n') != std::string::npos) drop.greeting += client.ReadLine();
        EXPECT_TRUE(std::regex_match(drop.greeting, std::regex(c.expectedPattern)))
            << testing::PrintToString(drop.greeting);
    }
}

TEST_F(Engine, NoGreetingWithoutAGreetingCode)
{
    maildrop.server.Greeting.Clear();
    maildrop.Activate();
    // The client is built directly, without the maildrop's Connect, as there is no greeting to
    // collect. The first line it reads is then the answer to NOOP, which shows that nothing was
    // sent before it.
    LoopbackClient client(maildrop.port);
    EXPECT_EQ(Ask(client, "NOOP"), "+OK\r\n");
}

TEST_F(Engine, HelpListsEveryEntryInNameOrder)
{
    LoopbackClient client = maildrop.Connect();
    // Each entry is its name, an indented description if it has one, and an empty line; a lone dot
    // ends the list.
    const std::string expected =
        "+OK\r\nAPOP\r\n\r\nCAPA\r\n\r\nDELE\r\n\r\nHelp\r\n"
        "  Displays commands that the servers supports.\r\n\r\nLIST\r\n\r\nNOOP\r\n\r\n"
        "PASS\r\n\r\nQUIT\r\n\r\nRETR\r\n\r\nRSET\r\n\r\nSTAT\r\n\r\nSTLS\r\n\r\nTOP\r\n\r\n"
        "UIDL\r\n\r\nUSER\r\n\r\n.\r\n";
    client.Send("HELP\r\n");
    EXPECT_EQ(client.ReadMultiLine(), expected);
    // Lower case and extra words change nothing.
    client.Send("help me\r\n");
    EXPECT_EQ(client.ReadMultiLine(), expected);
}

TEST_F(Engine, CommandTableHasItsFifteenEntriesInOrder)
{
    maildrop.Activate();
    std::vector<std::string> names;
    for (const auto& handler : maildrop.server.CommandHandlers()) names.push_back(handler.Command);
    // This is the table's own order; HELP sorts by name only for its output.
    EXPECT_EQ(names, (std::vector<std::string>{"USER", "PASS", "LIST", "RETR", "DELE", "UIDL",
                                               "STAT", "TOP", "NOOP", "APOP", "RSET", "QUIT",
                                               "STLS", "CAPA", "Help"}));
    // Kept across a restart, never built twice.
    maildrop.Deactivate();
    // Entries appended again on this second start would make 30.
    maildrop.Activate();
    EXPECT_EQ(maildrop.server.CommandHandlers().size(), 15u);
}

TEST_F(Engine, WithoutAHelpCodeThereIsNoHelpEntry)
{
    // Cleared before the server starts, because the table is built at activation. One entry fewer
    // leaves 14, and HELP then falls through to the reply for unknown commands.
    maildrop.server.HelpReply.Clear();
    LoopbackClient client = maildrop.Connect();
    EXPECT_EQ(maildrop.server.CommandHandlers().size(), 14u);
    EXPECT_EQ(Ask(client, "HELP"), "-ERR Sorry, Unknown Command: HELP\r\n");
}

TEST_F(Engine, CapaListsWhatIsBoundAndNeverSTLS)
{
    LoopbackClient client = maildrop.Connect();
    client.Send("CAPA\r\n");
    EXPECT_EQ(client.ReadMultiLine(), "+OK Capability list follows\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n");
    // The recorded 3 agrees with the three names sent: TOP, UIDL and USER. STLS has an entry in
    // the command table but is not announced.
    EXPECT_EQ(maildrop.EventsStartingWith("capa"), Events{"capa 3"});
}

TEST_F(Engine, CapaWithoutOptionalEventsAndWithAnExtendingHandler)
{
    // TOP and UIDL are announced only while their events are bound; USER stays without them.
    maildrop.server.OnTop = nullptr;
    maildrop.server.OnUIDL = nullptr;
    maildrop.server.OnCAPA = [](pop3::TIdPOP3ServerContext&, std::vector<std::string>& list) {
        // A line that begins with a dot is sent with a second one, so that a client can't take it
        // for the end of the list.
        list.push_back(".X-DOT");
    };
    LoopbackClient client = maildrop.Connect();
    client.Send("CAPA\r\n");
    EXPECT_EQ(client.ReadMultiLine(), "+OK Capability list follows\r\nUSER\r\n..X-DOT\r\n.\r\n");
}

TEST_F(Engine, FailingCapaHandlerGetsItsErrorWithoutAList)
{
    maildrop.server.OnCAPA = [](pop3::TIdPOP3ServerContext&, std::vector<std::string>&) {
        // The handler runs before the first line of the list is sent, so its failure can still
        // replace the whole reply. The NOOP after it shows that no stray list lines follow.
        throw net::EIdException("no capabilities");
    };
    LoopbackClient client = maildrop.Connect();
    ExpectExchanges(client, {{"CAPA", "-ERR no capabilities\r\n"}, {"NOOP", "+OK\r\n"}});
}

TEST_F(Engine, UserAndPassLogIn)
{
    LoopbackClient client = maildrop.Connect();
    // USER without a name is accepted but doesn't erase a name given earlier: the first PASS is
    // checked with an empty name, the one after the second bare USER still with "alice". PASS
    // takes its first word only, so "secret and more" is checked as "secret".
    ExpectExchanges(client, {
        {"USER", "+OK Password required\r\n"},
        {"PASS secret", "-ERR Wrong user or password\r\n"},
        {"USER alice", "+OK Password required\r\n"},
        {"USER", "+OK Password required\r\n"},
        {"PASS wrong", "-ERR Wrong user or password\r\n"},
        {"STAT", "-ERR Please login first\r\n"},
        {"PASS secret and more", "+OK Login OK\r\n"},
        {"STAT", "+OK 2 60\r\n"},
        // In the logged-in state PASS checks again; a failure keeps the login.
        {"PASS wrong", "-ERR Wrong user or password\r\n"},
        {"STAT", "+OK 2 60\r\n"},
    });
    // Two spaces in the first event: the user name between them is empty.
    EXPECT_EQ(maildrop.EventsStartingWith("check"),
              (Events{"check  secret", "check alice wrong", "check alice secret",
                      "check alice wrong"}));
    // Two events for three STAT commands, since the one before the login never reached the
    // handler. Both counts arrive as zero for the handler to fill in.
    EXPECT_EQ(maildrop.EventsStartingWith("stat"), (Events{"stat 0 0", "stat 0 0"}));
}

TEST_F(Engine, PassWithoutALoginCheckLogsNobodyIn)
{
    // With no handler to check the password, PASS is refused as not handled, and STAT confirms
    // that the session stays logged out.
    maildrop.server.OnCheckUser = nullptr;
    LoopbackClient client = maildrop.Connect();
    ExpectExchanges(client, {{"USER alice", "+OK Password required\r\n"},
                             {"PASS secret", "-ERR Command Not Handled: PASS\r\n"},
                             {"STAT", "-ERR Please login first\r\n"}});
}

TEST_F(Engine, TransactionCommandsNeedALogin)
{
    LoopbackClient client = maildrop.Connect();
    // RETR, DELE and TOP also come without their arguments: the login is checked before the
    // arguments are, so these get the same reply.
    for (const std::string command : {"STAT", "LIST", "LIST 1", "UIDL", "RETR 1", "RETR", "DELE 1",
                                      "DELE", "TOP 1 1", "TOP", "RSET"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Ask(client, command), "-ERR Please login first\r\n");
    }
    ExpectExchanges(client, {{"NOOP", "+OK\r\n"}, {"USER x", "+OK Password required\r\n"}});
    maildrop.Deactivate();
    for (const std::string event : {"stat", "list", "uidl", "retr", "dele", "top", "rset"}) {
        EXPECT_TRUE(maildrop.EventsStartingWith(event).empty()) << event;
    }
}

TEST_F(Engine, UnboundEventsAreNotHandled)
{
    maildrop.server.OnStat = nullptr;
    maildrop.server.OnList = nullptr;
    maildrop.server.OnUIDL = nullptr;
    maildrop.server.OnRetrieve = nullptr;
    maildrop.server.OnDelete = nullptr;
    maildrop.server.OnTop = nullptr;
    maildrop.server.OnReset = nullptr;
    LoopbackClient client = maildrop.ConnectLoggedIn();
    // The client is logged in, so the missing handler is the sole reason for refusal. It is
    // noticed before the arguments are read: "RETR x" and a bare DELE get no number error. The
    // reply names the table's entry, hence LIST for "list 1".
    ExpectExchanges(client, {
        {"STAT", "-ERR Command Not Handled: STAT\r\n"},
        {"list 1", "-ERR Command Not Handled: LIST\r\n"},
        {"UIDL", "-ERR Command Not Handled: UIDL\r\n"},
        {"RETR x", "-ERR Command Not Handled: RETR\r\n"},
        {"DELE", "-ERR Command Not Handled: DELE\r\n"},
        {"TOP 1 1", "-ERR Command Not Handled: TOP\r\n"},
        {"RSET", "-ERR Command Not Handled: RSET\r\n"},
        {"STLS", "-ERR Command Not Handled: STLS\r\n"},
    });
}

TEST_F(Engine, StlsIsNeverHandled)
{
    LoopbackClient client = maildrop.Connect();
    EXPECT_EQ(Ask(client, "STLS"), "-ERR Command Not Handled: STLS\r\n");
    // The same answer after a login, so the refusal doesn't depend on the session's state.
    ExpectExchanges(client, {{"USER alice", "+OK Password required\r\n"},
                             {"PASS secret", "+OK Login OK\r\n"},
                             {"stls now", "-ERR Command Not Handled: STLS\r\n"}});
}

TEST_F(Engine, RequiredTLSRefusesTheLoginAndCloses)
{
    maildrop.server.UseTLS = pop3::TIdUseTLS::utUseRequireTLS;
    for (const std::string command : {"USER alice", "PASS secret", "APOP alice x"}) {
        SCOPED_TRACE(command);
        // A new connection for each command, because the refusal closes the one it came on.
        LoopbackClient client = maildrop.Connect();
        EXPECT_EQ(Ask(client, command), "-ERR Must use STLS\r\n");
        EXPECT_TRUE(client.WaitClosed());
    }
    // The commands are turned away before any password check or mailbox lookup.
    EXPECT_TRUE(maildrop.EventsStartingWith("check").empty());
    EXPECT_TRUE(maildrop.EventsStartingWith("apop").empty());
}

TEST_F(Engine, MessageNumbersReachTheEvents)
{
    LoopbackClient client = maildrop.ConnectLoggedIn();
    const std::string fullList = "+OK 2 messages\r\n1 23\r\n2 37\r\n.\r\n";
    // LIST and UIDL fall back to the full listing when there isn't exactly one readable number;
    // the handler then gets -1. Hexadecimal is read too: "0x10" is 16 and "$2" is 2. Zero and -5
    // are passed on, and it is the handler that refuses them. 2147483648 is one more than a 32-bit
    // signed integer holds, so it counts as unreadable.
    ExpectExchanges(client, {
        {"LIST", fullList},
        {"LIST ", fullList},
        {"LIST 2 3", fullList},
        {"LIST x", fullList},
        {"LIST 2", "+OK 2 37\r\n"},
        {"LIST  1 ", "+OK 1 23\r\n"},
        {"LIST 0x10", "-ERR No such message\r\n"},
        {"LIST -5", "-ERR No such message\r\n"},
        {"LIST 0", "-ERR No such message\r\n"},
        {"LIST $2", "+OK 2 37\r\n"},
        {"UIDL", "+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n"},
        {"UIDL 2", "+OK 2 uid-two\r\n"},
        {"UIDL 1 1", "+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n"},
        {"UIDL 2147483648", "+OK\r\n1 uid-one\r\n2 uid-two\r\n.\r\n"},
    });
    EXPECT_EQ(maildrop.EventsStartingWith("list"),
              (Events{"list -1", "list -1", "list -1", "list -1", "list 2", "list 1", "list 16",
                      "list -5", "list 0", "list 2"}));
    EXPECT_EQ(maildrop.EventsStartingWith("uidl"),
              (Events{"uidl -1", "uidl 2", "uidl -1", "uidl -1"}));
}

TEST_F(Engine, RetrNeedsAStrictNumber)
{
    LoopbackClient client = maildrop.ConnectLoggedIn();
    // Unlike LIST, RETR has no fallback: a missing word is reported by its index, 0, and an
    // unreadable one by its text. Only the first word counts, so "1 2" fetches message 1, and "x1"
    // is read as 1.
    ExpectExchanges(client, {
        {"RETR", "-ERR List index out of bounds (0)\r\n"},
        {"RETR ", "-ERR List index out of bounds (0)\r\n"},
        {"RETR abc", "-ERR 'abc' is not a valid integer value\r\n"},
        {"RETR 3", "-ERR No such message\r\n"},
        {"RETR 1 2", RetrWireText(1)},
        {"RETR  2", RetrWireText(2)},
        {"RETR x1", RetrWireText(1)},
    });
    // The three commands without a usable number never reach the handler.
    EXPECT_EQ(maildrop.EventsStartingWith("retr"),
              (Events{"retr 3", "retr 1", "retr 2", "retr 1"}));
}

TEST_F(Engine, DeleReadsAllWordsStrictly)
{
    LoopbackClient client = maildrop.ConnectLoggedIn();
    // DELE converts all its words as one text, joined by line ends. For "1 2" the error message
    // therefore contains a line break, and the reply goes out as two lines, the first marked
    // "-ERR-". A negative number converts and is passed on.
    ExpectExchanges(client, {
        {"DELE", "-ERR '' is not a valid integer value\r\n"},
        {"DELE 1 2", "-ERR-'1\r\n-ERR 2' is not a valid integer value\r\n"},
        {"DELE 2", "+OK message 2 deleted\r\n"},
        {"DELE -7", "+OK message -7 deleted\r\n"},
    });
    EXPECT_EQ(maildrop.EventsStartingWith("dele"), (Events{"dele 2", "dele -7"}));
}

TEST_F(Engine, TopNeedsAMessageAndALineCount)
{
    LoopbackClient client = maildrop.ConnectLoggedIn();
    // TOP wants exactly two numbers, a message from 1 up and a line count from 0 up; everything
    // else gets one and the same reply.
    for (const std::string command :
         {"TOP", "TOP 1", "TOP 0 3", "TOP 1 -1", "TOP x 3", "TOP 2 x", "TOP 1 2 3"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Ask(client, command), "-ERR Invalid Syntax\r\n");
    }
    ExpectExchanges(client, {{"TOP 1 0", "+OK\r\nSubject: one\r\n\r\n.\r\n"},
                             {"TOP  1   5 ", "+OK\r\nSubject: one\r\n\r\n.\r\n"},
                             {"TOP 9 1", "-ERR No such message\r\n"}});
    // "TOP 9 1" is well formed, so it does reach the handler, which refuses the message.
    EXPECT_EQ(maildrop.EventsStartingWith("top"), (Events{"top 1 0", "top 1 5", "top 9 1"}));
}

TEST_F(Engine, RsetNoopAndQuit)
{
    LoopbackClient client = maildrop.ConnectLoggedIn();
    ExpectExchanges(client, {{"RSET", "+OK\r\n"}, {"NOOP", "+OK\r\n"}, {"QUIT now", "+OK Bye\r\n"}});
    EXPECT_TRUE(client.WaitClosed());
    // The client can see the connection close before the server has recorded it; deactivating
    // first makes "disconnect" certain to be there.
    maildrop.Deactivate();
    EXPECT_EQ(maildrop.EventsStartingWith("rset"), Events{"rset"});
    EXPECT_EQ(maildrop.Events().back(), "disconnect");
}

TEST_F(Engine, QuitBeforeLoginClosesWithoutAnError)
{
    // This handler leaves the reply untouched, so a plain "+OK" goes out in place of the
    // maildrop's usual "Bye".
    maildrop.server.OnQuit = [this](TIdCommand&) { maildrop.Record("quit"); };
    LoopbackClient client = maildrop.Connect();
    EXPECT_EQ(Ask(client, "QUIT"), "+OK\r\n");
    EXPECT_TRUE(client.WaitClosed());
    maildrop.Deactivate();
    // No exception follows "disconnect": closing after QUIT is an orderly end.
    EXPECT_EQ(maildrop.Events(), (Events{"connect", "quit", "after", "disconnect"}));
}

TEST_F(Engine, EmptiedReplyCodeGetsTheNormalReply)
{
    // Emptying the code and clearing the whole reply have the same effect: the command's built-in
    // text is sent, unlike the bare "+OK" for a reply left alone.
    maildrop.server.OnReset = [](TIdCommand& command) { command.Reply.SetCode(""); };
    maildrop.server.OnQuit = [](TIdCommand& command) { command.Reply.Clear(); };
    LoopbackClient client = maildrop.ConnectLoggedIn();
    ExpectExchanges(client, {{"RSET", "+OK Reset\r\n"},
                             {"QUIT", "+OK Closing Connection Channel.\r\n"}});
    EXPECT_TRUE(client.WaitClosed());
}

// Works out digests from the greeting the maildrop stored last, so a digest is good for the most
// recent connection only and must be taken before the next client connects.
class Apop : public Engine {
protected:
    // The digest of the challenge this client was greeted with.
    std::string DigestFor(const std::string& password)
    {
        return pop3::APOPDigest(ParseGreeting(maildrop.greeting).text, password);
    }
};

TEST_F(Apop, RightDigestLogsIn)
{
    LoopbackClient client = maildrop.Connect();
    // The second APOP carries the right digest too, yet it is refused by state before the mailbox
    // lookup, which is why a single event is recorded below.
    ExpectExchanges(client, {{"APOP alice " + DigestFor(kPassword), "+OK Login OK\r\n"},
                             {"STAT", "+OK 2 60\r\n"},
                             {"APOP alice " + DigestFor(kPassword), "-ERR Wrong State\r\n"}});
    EXPECT_EQ(maildrop.EventsStartingWith("apop"), Events{"apop alice []"});
}

TEST_F(Apop, EachSessionKeepsItsOwnChallenge)
{
    LoopbackClient first = maildrop.Connect();
    // Taken now, since the second Connect overwrites the stored greeting.
    const std::string firstDigest = DigestFor(kPassword);
    LoopbackClient second = maildrop.Connect();
    // Right password, wrong challenge: a digest seen on one connection is of no use on another.
    EXPECT_EQ(Ask(second, "APOP alice " + firstDigest), "-ERR Login failed\r\n");
    EXPECT_EQ(Ask(first, "APOP alice " + firstDigest), "+OK Login OK\r\n");
}

TEST_F(Apop, WrongDigestsFail)
{
    LoopbackClient client = maildrop.Connect();
    const std::string upper = base::AsciiUpperCase(DigestFor(kPassword));
    // The digest is compared with regard to case and over its full length, so upper case or one
    // extra character fails. A name without a mailbox gets its own reply, and the closing STAT
    // shows that none of the attempts logged in.
    ExpectExchanges(client, {
        {"APOP alice " + upper, "-ERR Login failed\r\n"},
        {"APOP alice " + DigestFor("wrong"), "-ERR Login failed\r\n"},
        {"APOP alice " + DigestFor(kPassword) + "0", "-ERR Login failed\r\n"},
        {"APOP bob " + DigestFor(kPassword), "-ERR Unknown mailbox\r\n"},
        {"STAT", "-ERR Please login first\r\n"},
    });
}

TEST_F(Apop, MissingWordsNameTheirIndex)
{
    LoopbackClient client = maildrop.Connect();
    // Word 0 is the user and word 1 the digest. The digest is fetched only after the mailbox
    // lookup, so "APOP alice" raises the event before it fails.
    ExpectExchanges(client, {{"APOP", "-ERR List index out of bounds (0)\r\n"},
                             {"APOP alice", "-ERR List index out of bounds (1)\r\n"}});
    // The mailbox check ran for the second only.
    EXPECT_EQ(maildrop.EventsStartingWith("apop"), Events{"apop alice []"});
}

TEST_F(Apop, DigestIsCheckedAgainstWhateverPasswordTheHandlerGave)
{
    // This handler neither refuses nor sets a password, so it stays empty and only the digest over
    // the empty password matches.
    maildrop.server.OnAPOP = [](TIdCommand&, const std::string&, std::string&) {};
    LoopbackClient client = maildrop.Connect();
    ExpectExchanges(client, {{"APOP alice " + DigestFor(kPassword), "-ERR Login failed\r\n"},
                             {"APOP alice " + DigestFor(""), "+OK Login OK\r\n"}});
}

TEST_F(Apop, UnboundEventIsNotHandled)
{
    maildrop.server.OnAPOP = nullptr;
    LoopbackClient client = maildrop.Connect();
    EXPECT_EQ(maildrop.greeting, "+OK POP3 Server Ready\r\n");
    // No challenge was sent, so no digest can be worked out; any text serves here.
    EXPECT_EQ(Ask(client, "APOP alice 0123"), "-ERR Command Not Handled: APOP\r\n");
}

TEST_F(Engine, LinesMatchTheTableIgnoringCaseOnly)
{
    LoopbackClient client = maildrop.Connect();
    ExpectExchanges(client, {
        {"noop", "+OK\r\n"},
        {"NoOp", "+OK\r\n"},
        {"NOOP", "+OK\r\n"},
        {"NOOP extra words", "+OK\r\n"},
        {"NOOPX", "-ERR Sorry, Unknown Command: NOOPX\r\n"},
        {" NOOP", "-ERR Sorry, Unknown Command: \r\n"},
        {" USER a", "-ERR Sorry, Unknown Command: \r\n"},
        {"XYZZY", "-ERR Sorry, Unknown Command: XYZZY\r\n"},
        {"HELO there", "-ERR Sorry, Unknown Command: HELO\r\n"},
        {"NOOP\tx", "-ERR Sorry, Unknown Command: NOOP?x\r\n"},
        // No client byte may end the reply's line or start a terminal sequence in a log.
        {"X\x1b[2J\x7f\x08-ERR", "-ERR Sorry, Unknown Command: X?[2J?" "?-ERR\r\n"},
        {"caf\xC3\xA9 au lait", "-ERR Sorry, Unknown Command: caf??\r\n"},
        {"", ""},
        {"\r", "-ERR Sorry, Unknown Command: \r\n"},
        {"LIST\r\x0f\r2T ", "-ERR Sorry, Unknown Command: LIST\r\n"},
        {"NOOP", "+OK\r\n"},
    });
}

TEST_F(Engine, BlankLineGetsNothingAndRaisesNoEvent)
{
    LoopbackClient client = maildrop.Connect();
    // Two blank lines, one ended by CR LF and one by LF alone, then the command.
    client.Send("\r\n\nNOOP\r\n");
    EXPECT_EQ(client.ReadLine(), "+OK\r\n");
    maildrop.Deactivate();
    // One event for three lines: it belongs to NOOP.
    EXPECT_EQ(maildrop.EventsStartingWith("after"), Events{"after"});
}

TEST_F(Engine, SeveralCommandsInOneWriteAreAnsweredInOrder)
{
    LoopbackClient client = maildrop.Connect();
    // "USER alice" ends in a bare LF on purpose, and PASS relies on the USER before it having been
    // carried out.
    client.Send("NOOP\r\nUSER alice\nPASS secret\r\nBOGUS\r\nLIST 1\r\nQUIT\r\n");
    // Reading to the end works because QUIT, the last command, closes the connection.
    EXPECT_EQ(client.ReadUntilClosed(),
              "+OK\r\n+OK Password required\r\n+OK Login OK\r\n"
              "-ERR Sorry, Unknown Command: BOGUS\r\n+OK 1 23\r\n+OK Bye\r\n");
}

TEST_F(Engine, UnknownCommandReplyFollowsTheAfterCommandEvent)
{
    maildrop.server.OnAfterCommandHandler = [](pop3::TIdCmdTCPServer&,
                                               pop3::TIdPOP3ServerContext& context) {
        context.Connection().WriteReply({"after"});
    };
    LoopbackClient client = maildrop.Connect();
    // The handler writes a line of its own to make the order visible: a known command is answered
    // before the event, an unknown one after it.
    ExpectExchanges(client, {{"NOOP", "+OK\r\nafter\r\n"},
                             {"XYZZY", "after\r\n-ERR Sorry, Unknown Command: XYZZY\r\n"}});
}

TEST_F(Engine, FailureBeforeTheReplyIsAnsweredAndTheSessionGoesOn)
{
    maildrop.server.OnDelete = [](TIdCommand& command, std::int32_t) {
        // A reply that is only stored has not been sent, so the exception's text replaces it. The
        // break in "a\nb" turns that text into a two-line reply.
        command.Reply.SetReply("+OK", "stored before the failure");
        throw net::EIdException("a\nb");
    };
    // Not one of the net library's exceptions, yet it is answered in the same way.
    maildrop.server.OnReset = [](TIdCommand&) { throw std::out_of_range("List index out of bounds (4)"); };
    maildrop.server.OnTop = [](TIdCommand&, std::int32_t, std::int32_t) {
        // Text from the server becomes "?" per character, not per byte, so the two-byte letter
        // gives one.
        throw net::EIdException("Nachricht gel\xC3\xB6scht");
    };
    LoopbackClient client = maildrop.ConnectLoggedIn();
    ExpectExchanges(client, {
        {"DELE 1", "-ERR-a\r\n-ERR b\r\n"},
        {"RSET", "-ERR List index out of bounds (4)\r\n"},
        {"TOP 1 1", "-ERR Nachricht gel?scht\r\n"},
        {"NOOP", "+OK\r\n"},
    });
    maildrop.Deactivate();
    // A failure the client has been told about is not reported through the exception event as
    // well.
    EXPECT_TRUE(maildrop.EventsStartingWith("exception: List").empty());
}

TEST_F(Engine, FailureBeforeTheReplyStillHonoursDisconnect)
{
    // QUIT closes the connection even when its handler fails; the error text merely takes the
    // place of the farewell.
    maildrop.server.OnQuit = [](TIdCommand&) { throw net::EIdException("busy"); };
    LoopbackClient client = maildrop.Connect();
    EXPECT_EQ(Ask(client, "QUIT"), "-ERR busy\r\n");
    EXPECT_TRUE(client.WaitClosed());
    maildrop.Deactivate();
    EXPECT_EQ(maildrop.Events(), (Events{"connect", "after", "disconnect"}));
}

TEST_F(Engine, FailureAfterTheReplyEndsTheConnection)
{
    const struct {
        std::string command;
        // Exactly what the client must receive. A second reply would be taken for the answer to
        // its next command, so the connection is closed and the NOOP sent along stays unanswered.
        std::string reply;
    } cases[] = {{"RETR 1", RetrWireText(1)}, {"QUIT", "+OK sent\r\n"}, {"STAT", "+OK sent\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TestMaildrop drop;
        drop.server.OnRetrieve = [](TIdCommand& command, std::int32_t number) {
            command.SendReplyExact(RetrWireText(number));
            throw std::out_of_range("List index out of bounds (1)");
        };
        const auto sendThenFail = [](TIdCommand& command) {
            command.Reply.SetReply("+OK", "sent");
            command.SendReply();
            throw std::out_of_range("List index out of bounds (1)");
        };
        drop.server.OnQuit = sendThenFail;
        // OnStat takes two more parameters, so the shared handler is wrapped to fit.
        drop.server.OnStat = [sendThenFail](TIdCommand& command, std::int32_t&, std::int32_t&) {
            sendThenFail(command);
        };
        LoopbackClient client = drop.ConnectLoggedIn();
        client.Send(c.command + "\r\nNOOP\r\n");
        EXPECT_EQ(client.ReadUntilClosed(), c.reply);
        drop.Deactivate();
        const Events events = drop.Events();
        // Stepping back three places from the end needs at least three events, so the test stops
        // here if there are fewer.
        ASSERT_GE(events.size(), 3u);
        // The exception is reported after the disconnect; the events before these three belong to
        // the login and are left out.
        EXPECT_EQ(Events(events.end() - 3, events.end()),
                  (Events{"after", "disconnect", "exception: List index out of bounds (1)"}));
    }
}

TEST_F(Engine, EightBitContentGoesOutExactlyAndOtherTextAsSevenBit)
{
    maildrop.server.OnList = [](TIdCommand& command, std::int32_t) {
        // With an empty code the text goes out as it stands, so it brings its own "+OK" and
        // closing dot. The handler must send it itself, as a reply left without a code would be
        // replaced by the normal one.
        command.Reply.SetReply("", "+OK 1 gro\xC3\x9F\r\n.");
        command.SendReply();
    };
    LoopbackClient client = maildrop.ConnectLoggedIn();
    ExpectExchanges(client, {{"RETR 2", RetrWireText(2)}, {"LIST", "+OK 1 gro?\r\n.\r\n"}});
}

TEST_F(Engine, ClientThatClosesGetsItsEventsInOrder)
{
    {
        // The inner block destroys the client, and so closes its socket, before the server is
        // stopped.
        LoopbackClient client = maildrop.ConnectLoggedIn();
        EXPECT_EQ(Ask(client, "NOOP"), "+OK\r\n");
    }
    maildrop.Deactivate();
    // The three "after" events belong to USER, PASS and NOOP; the login check runs within PASS. A
    // client that leaves without QUIT adds the exception at the end.
    EXPECT_EQ(maildrop.Events(),
              (Events{"connect", "after", "check alice secret", "after", "after", "disconnect",
                      "exception: Connection Closed Gracefully."}));
}

TEST_F(Engine, IPv6ClientIsServedAlike)
{
    // Started by hand so that the port can be probed over IPv6 before a client connects; hosts
    // without IPv6 skip the rest.
    maildrop.Activate();
    if (!testsupport::IsListening(maildrop.port, true)) GTEST_SKIP() << "no IPv6 here";
    LoopbackClient client = maildrop.Connect(true);
    // The result isn't needed: a greeting of the wrong form is reported as a failure inside the
    // call.
    ParseGreeting(maildrop.greeting);
    ExpectExchanges(client, {{"USER alice", "+OK Password required\r\n"},
                             {"PASS secret", "+OK Login OK\r\n"},
                             {"LIST 1", "+OK 1 23\r\n"}});
}

}  // namespace
}  // namespace enginetest
