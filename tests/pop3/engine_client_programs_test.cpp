// Real mail client programs against the test maildrop: python3's poplib and curl's pop3://.

#include <gtest/gtest.h>

#include "tests/pop3/test_maildrop.h"
#include "tests/support/program_run.h"

namespace enginetest {
namespace {

using testsupport::ProgramResult;
using testsupport::RunProgram;

using Events = std::vector<std::string>;

// Runs command-line mail clients as child processes against a live maildrop and compares their
// exit code and captured output with fixed text. The fixture starts the server before each test,
// and the port then goes into the command line. After the clients have ended, tests that look at
// the server's side stop it and read its recorded events.
class ClientPrograms : public testing::Test {
protected:
    void SetUp() override { maildrop.Activate(); }
    std::string Url(const std::string& path) const
    {
        // The path is appended as it stands, so it must bring its own slash: "/1" asks for message
        // 1, "/" for the listing.
        return "pop3://127.0.0.1:" + std::to_string(maildrop.port) + path;
    }

    TestMaildrop maildrop;
};

TEST_F(ClientPrograms, PythonPoplibDownloadsEveryMessage)
{
    // The script path is joined by literal concatenation, so the macro must expand to a string
    // literal.
    const ProgramResult result =
        RunProgram("/usr/bin/python3 " POPLIB_SESSION_SCRIPT " " + std::to_string(maildrop.port));
    EXPECT_EQ(result.exitCode, 0);
    // Message 2 counts 15 + 2 + 9 + 11 = 37 octets with its line ends; the empty line after its
    // text lies outside that count. With the 23 of message 1 this makes the 60 of "stat".
    EXPECT_EQ(result.output,
              "welcome: +OK POP3 Server Ready\n"
              "user: +OK Password required\n"
              "pass: +OK Login OK\n"
              "stat: 2 60\n"
              "list: +OK 2 messages\n"
              "listing: 1 23\n"
              "listing: 2 37\n"
              "uidl: +OK\n"
              "uid: 1 uid-one\n"
              "uid: 2 uid-two\n"
              "retr: +OK 23 octets\n"
              "line: Subject: one\n"
              "line: \n"
              "line: Hello\n"
              "line: \n"
              "retr: +OK 37 octets\n"
              "line: Subject: zwei\n"
              "line: \n"
              "line: Gr\xC3\xBC\xC3\x9F" "e\n"
              "line: .dot line\n"
              "line: \n"
              "retr 3: -ERR No such message\n"
              "quit: +OK Bye\n"
              "apop: +OK Login OK\n"
              "stat: 2 60\n"
              "quit: +OK Bye\n");
    // Stopping the server ends its connections first, so no event can arrive after the checks
    // below.
    maildrop.Deactivate();
    EXPECT_EQ(maildrop.EventsStartingWith("apop"), Events{"apop alice []"});
    EXPECT_TRUE(maildrop.EventsStartingWith("exception").empty());
}

TEST_F(ClientPrograms, CurlRetrievesAndLists)
{
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/1", "Subject: one\r\n\r\nHello\r\n\r\n"},
        {"/2", "Subject: zwei\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n.dot line\r\n\r\n"},
        {"/", "1 23\r\n2 37\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramResult result =
            RunProgram("curl -s --max-time 20 " + Url(c.path) + " -u alice:secret");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, c.expected);
    }
    maildrop.Deactivate();
    // curl logs in with the greeting's challenge and ends every session with QUIT.
    EXPECT_EQ(maildrop.EventsStartingWith("apop"), Events(3, "apop alice []"));
    // Three copies, one for each row above, since each row runs its own curl process.
    EXPECT_EQ(maildrop.EventsStartingWith("quit"), Events(3, "quit"));
    EXPECT_TRUE(maildrop.EventsStartingWith("exception").empty());
}

TEST_F(ClientPrograms, CurlIsRefusedAWrongPassword)
{
    const ProgramResult result = RunProgram("curl -s --max-time 20 " + Url("/1") + " -u alice:wrong");
    // The exact exit code is left open; nonzero with empty output is enough to show that message 1
    // was not delivered.
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

}  // namespace
}  // namespace enginetest
