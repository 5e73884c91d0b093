// Every command in every session state, over a loopback socket: a command runs only in the states
// that allow it, the UID prefix takes only the commands that have a UID form, and everything else
// gets the same refusal, byte for byte.

#include <gtest/gtest.h>

#include "tests/imap/imap_fixture.h"

namespace {

constexpr const char* kNotNow = "t BAD Command not allowed now\r\n";
constexpr const char* kNotUid = "t BAD Unknown UID command\r\n";
constexpr const char* kCannot = "t NO [CANNOT] This archive is read-only\r\n";
constexpr const char* kCapability =
    "* CAPABILITY IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE ENABLE UNSELECT CHILDREN "
    "AUTH=PLAIN\r\nt OK CAPABILITY completed\r\n";

enum class State { NotAuthenticated, Authenticated, Selected };

// One command line and its answer in each state; the selected mailbox (Customers/2019, two
// messages) was opened with EXAMINE.
struct CommandRow {
    const char* name;
    const char* line;
    const char* notAuthenticated;
    const char* authenticated;
    const char* selected;
};

const CommandRow kRows[] = {
    {"capability", "CAPABILITY", kCapability, kCapability, kCapability},
    {"noop_in_lower_case", "noop", "t OK NOOP completed\r\n", "t OK NOOP completed\r\n",
     "t OK NOOP completed\r\n"},
    {"id", "ID NIL", "* ID (\"name\" \"Mailferry\")\r\nt OK ID completed\r\n",
     "* ID (\"name\" \"Mailferry\")\r\nt OK ID completed\r\n",
     "* ID (\"name\" \"Mailferry\")\r\nt OK ID completed\r\n"},
    {"logout", "LOGOUT", "* BYE Logging out\r\nt OK LOGOUT completed\r\n",
     "* BYE Logging out\r\nt OK LOGOUT completed\r\n",
     "* BYE Logging out\r\nt OK LOGOUT completed\r\n"},
    {"login", "LOGIN", "t BAD LOGIN expects a user name and a password\r\n", kNotNow, kNotNow},
    {"authenticate", "AUTHENTICATE LOGIN", "t NO Only AUTHENTICATE PLAIN is offered\r\n", kNotNow,
     kNotNow},
    {"starttls", "STARTTLS", "t NO TLS is not offered\r\n", kNotNow, kNotNow},
    {"select", "SELECT", kNotNow, "t BAD SELECT expects a mailbox\r\n",
     "t BAD SELECT expects a mailbox\r\n"},
    {"examine_unknown", "EXAMINE Nowhere", kNotNow, "t NO [NONEXISTENT] No such mailbox\r\n",
     "t NO [NONEXISTENT] No such mailbox\r\n"},
    {"list", "LIST", kNotNow, "t BAD LIST expects a reference and a mailbox pattern\r\n",
     "t BAD LIST expects a reference and a mailbox pattern\r\n"},
    {"lsub", "LSUB \"\" Customers", kNotNow, "t OK LSUB completed\r\n", "t OK LSUB completed\r\n"},
    {"status", "STATUS", kNotNow, "t BAD STATUS expects a mailbox and a list of items\r\n",
     "t BAD STATUS expects a mailbox and a list of items\r\n"},
    {"namespace", "NAMESPACE", kNotNow,
     "* NAMESPACE ((\"\" \"/\")) NIL NIL\r\nt OK NAMESPACE completed\r\n",
     "* NAMESPACE ((\"\" \"/\")) NIL NIL\r\nt OK NAMESPACE completed\r\n"},
    {"subscribe", "SUBSCRIBE INBOX", kNotNow, "t OK SUBSCRIBE completed\r\n",
     "t OK SUBSCRIBE completed\r\n"},
    {"unsubscribe", "UNSUBSCRIBE INBOX", kNotNow, "t OK UNSUBSCRIBE completed\r\n",
     "t OK UNSUBSCRIBE completed\r\n"},
    {"enable", "ENABLE CONDSTORE", kNotNow, "* ENABLED\r\nt OK ENABLE completed\r\n",
     "* ENABLED\r\nt OK ENABLE completed\r\n"},
    {"create", "CREATE Drafts", kNotNow, kCannot, kCannot},
    {"delete", "DELETE INBOX", kNotNow, kCannot, kCannot},
    {"rename", "RENAME INBOX Old", kNotNow, kCannot, kCannot},
    {"append", "APPEND INBOX", kNotNow, kCannot, kCannot},
    // IDLE's answer in the other states waits for DONE; a session test of its own covers it.
    {"idle", "IDLE", kNotNow, nullptr, nullptr},
    {"fetch", "FETCH 2 UID", kNotNow, kNotNow, "* 2 FETCH (UID 2)\r\nt OK FETCH completed\r\n"},
    {"search", "SEARCH ALL", kNotNow, kNotNow, "* SEARCH 1 2\r\nt OK SEARCH completed\r\n"},
    {"store", "STORE 1 +FLAGS (\\Seen)", kNotNow, kNotNow,
     "t NO The mailbox was opened read-only by EXAMINE\r\n"},
    {"copy", "COPY 1 INBOX", kNotNow, kNotNow, kCannot},
    {"move", "MOVE 1 INBOX", kNotNow, kNotNow, kCannot},
    {"expunge", "EXPUNGE", kNotNow, kNotNow, kCannot},
    {"check", "CHECK", kNotNow, kNotNow, "t OK CHECK completed\r\n"},
    {"close", "CLOSE", kNotNow, kNotNow, "t OK CLOSE completed\r\n"},
    {"unselect", "UNSELECT", kNotNow, kNotNow, "t OK UNSELECT completed\r\n"},
    {"uid_fetch", "UID FETCH 2 FLAGS", kNotNow, kNotNow,
     "* 2 FETCH (UID 2 FLAGS ())\r\nt OK FETCH completed\r\n"},
    {"uid_search_in_lower_case", "uid search all", kNotNow, kNotNow,
     "* SEARCH 1 2\r\nt OK SEARCH completed\r\n"},
    {"uid_store", "UID STORE 1 FLAGS ()", kNotNow, kNotNow,
     "t NO The mailbox was opened read-only by EXAMINE\r\n"},
    {"uid_copy", "UID COPY 1 INBOX", kNotNow, kNotNow, kCannot},
    {"uid_move", "UID MOVE 1 INBOX", kNotNow, kNotNow, kCannot},
    {"uid_expunge", "UID EXPUNGE 1", kNotNow, kNotNow, kCannot},
    {"uid_check", "UID CHECK", kNotNow, kNotNow, kNotUid},
    {"uid_close", "UID CLOSE", kNotNow, kNotNow, kNotUid},
    {"uid_noop", "UID NOOP", kNotNow, kNotNow, kNotUid},
    {"uid_logout", "UID LOGOUT", kNotNow, kNotNow, kNotUid},
    {"uid_select", "UID SELECT INBOX", kNotNow, kNotNow, kNotUid},
    {"uid_uid", "UID UID FETCH 1 UID", kNotNow, kNotNow, kNotUid},
    {"uid_unknown", "UID FROBNICATE", kNotNow, kNotNow, kNotUid},
    {"uid_alone", "UID", kNotNow, kNotNow, kNotNow},
    {"uid_of_a_string", "UID \"FETCH\" 1 UID", kNotNow, kNotNow, kNotNow},
    {"unknown_in_lower_case", "frobnicate now", "t BAD Unknown command FROBNICATE\r\n",
     "t BAD Unknown command FROBNICATE\r\n", "t BAD Unknown command FROBNICATE\r\n"},
    {"unknown_like_a_known_one", "FETCHX 1 UID", "t BAD Unknown command FETCHX\r\n",
     "t BAD Unknown command FETCHX\r\n", "t BAD Unknown command FETCHX\r\n"},
};

struct StateCase {
    CommandRow row;
    State state;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.row.name;
}

std::vector<StateCase> Cases()
{
    std::vector<StateCase> cases;
    for (const CommandRow& row : kRows) {
        cases.push_back({row, State::NotAuthenticated});
        if (row.authenticated) cases.push_back({row, State::Authenticated});
        if (row.selected) cases.push_back({row, State::Selected});
    }
    return cases;
}

const char* StateName(State state)
{
    switch (state) {
        case State::NotAuthenticated:
            return "not_authenticated";
        case State::Authenticated:
            return "authenticated";
        case State::Selected:
            return "selected";
    }
    return "";
}

class CommandInEachState : public testing::TestWithParam<StateCase> {
protected:
    static void SetUpTestSuite() { tree_ = new imaptest::ServedTree; }
    static void TearDownTestSuite() { delete tree_; }
    static imaptest::ServedTree* tree_;
};
imaptest::ServedTree* CommandInEachState::tree_ = nullptr;

TEST_P(CommandInEachState, AnswersAsItsStateAllows)
{
    const auto& [row, state] = GetParam();
    imaptest::Session session(tree_->Port());
    if (state != State::NotAuthenticated) session.Login();
    if (state == State::Selected) {
        ASSERT_TRUE(session.Command("e", "EXAMINE Customers/2019")
                        .ends_with("e OK [READ-ONLY] EXAMINE completed\r\n"));
    }
    const char* expected = state == State::NotAuthenticated ? row.notAuthenticated
                           : state == State::Authenticated  ? row.authenticated
                                                            : row.selected;
    EXPECT_EQ(session.Command("t", row.line), expected);
    // The session goes on unharmed after a refusal.
    if (std::string_view(expected) == kNotNow || std::string_view(expected) == kNotUid) {
        EXPECT_EQ(session.Command("n", "NOOP"), "n OK NOOP completed\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandInEachState, testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             return std::string(info.param.row.name) + "_" +
                                    StateName(info.param.state);
                         });

// CLOSE and UNSELECT leave the selected state: the mailbox's commands are refused again, and a
// mailbox can be opened anew.
TEST(CommandStates, CloseAndUnselectLeaveTheSelectedState)
{
    imaptest::ServedTree tree;
    for (const char* leave : {"CLOSE", "UNSELECT"}) {
        imaptest::Session session(tree.Port());
        session.Login();
        session.Command("e", "EXAMINE Customers/2019");
        EXPECT_EQ(session.Command("l", leave), std::string("l OK ") + leave + " completed\r\n");
        EXPECT_EQ(session.Command("f", "FETCH 1 UID"), "f BAD Command not allowed now\r\n");
        EXPECT_EQ(session.Command("u", "UID FETCH 1 UID"), "u BAD Command not allowed now\r\n");
        EXPECT_TRUE(session.Command("s", "EXAMINE INBOX")
                        .ends_with("s OK [READ-ONLY] EXAMINE completed\r\n"));
        EXPECT_EQ(session.Command("g", "FETCH 1 UID"),
                  "* 1 FETCH (UID 1)\r\ng OK FETCH completed\r\n");
    }
}

// A SELECT of a mailbox that does not exist leaves no mailbox selected.
TEST(CommandStates, FailedSelectLeavesNoMailboxSelected)
{
    imaptest::ServedTree tree;
    imaptest::Session session(tree.Port());
    session.Login();
    session.Command("e", "EXAMINE Customers/2019");
    EXPECT_EQ(session.Command("s", "SELECT Nowhere"), "s NO [NONEXISTENT] No such mailbox\r\n");
    EXPECT_EQ(session.Command("f", "FETCH 1 UID"), "f BAD Command not allowed now\r\n");
}

}  // namespace
