// Files served as they stand are read ahead of a client on the builder threads, their RETR replies
// kept within the budget: a reply read ahead is byte for byte the one the file gives when it is
// opened for the RETR, whatever the budget (none reads nothing ahead), a file changed before it was
// read ahead is refused as changed and one changed afterwards is served as the check read it, and
// sessions downloading the same files at once each get every message right.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "delivery/built_messages.h"
#include "delivery/delivery.h"
#include "gui/main_window.h"
#include "tests/robustness/budget_case.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

namespace fs = std::filesystem;

// A file as stored, and its message lines as a client receives them.
struct MessageFile {
    std::string bytes;
    std::vector<std::string> lines;
};

// Lines "line n of a long message", every so often one that begins with ".".
std::vector<std::string> LongBody(std::size_t lines)
{
    std::vector<std::string> body;
    for (std::size_t n = 0; n < lines; ++n)
        body.push_back(n % 97 == 0 ? ".dot " + std::to_string(n) : "line " + std::to_string(n) + " of a long message");
    return body;
}

MessageFile Joined(std::vector<std::string> lines, const std::string& breakText, bool lastBreak = true)
{
    MessageFile file{{}, lines};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        file.bytes += lines[i];
        if (lastBreak || i + 1 < lines.size()) file.bytes += breakText;
    }
    return file;
}

std::vector<std::string> WithHeader(const std::string& subject, std::vector<std::string> body)
{
    std::vector<std::string> lines{"From: sender@example.org", "Subject: " + subject, ""};
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

// Every way the lines of a file can differ from its bytes, small (read ahead), past the size sent
// from the file itself, and of a megabyte (read in more than one piece).
std::vector<MessageFile> Kinds(int copy)
{
    const std::string tag = " " + std::to_string(copy);
    MessageFile marked = Joined(WithHeader("marked" + tag, {"body"}), "\r\n");
    marked.bytes = "\xEF\xBB\xBF" + marked.bytes;
    // A carriage return alone breaks the line, wherever it falls in the blocks the text is
    // scanned in.
    std::vector<std::string> loneCrBody;
    std::string loneCrText;
    for (std::size_t at = 0; at < 40; ++at) {
        loneCrBody.push_back(std::string(at, 'x'));
        loneCrBody.push_back("y");
        loneCrText += std::string(at, 'x') + "\ry\r\n";
    }
    MessageFile loneCr = Joined(WithHeader("lone carriage returns" + tag, loneCrBody), "\r\n");
    loneCr.bytes = Joined(WithHeader("lone carriage returns" + tag, {}), "\r\n").bytes + loneCrText;
    // One, far from the end.
    MessageFile oneLoneCr = Joined(WithHeader("one lone carriage return" + tag, {"ab", "cd", "a last line of some length"}), "\r\n");
    oneLoneCr.bytes.replace(oneLoneCr.bytes.find("ab\r\ncd") + 2, 2, "\r");
    return {
        Joined(WithHeader("dots" + tag, {".first", "mid.dle", "..two", ".", "end"}), "\r\n"),
        Joined(WithHeader("lone line feeds" + tag, {".dot", "body"}), "\n"),
        Joined(WithHeader("no final break" + tag, {"last line"}), "\r\n", false),
        marked,
        loneCr,
        oneLoneCr,
        Joined(WithHeader("long, no final break" + tag, LongBody(3000)), "\r\n", false),
        Joined(WithHeader("a megabyte" + tag, LongBody(40000)), "\r\n"),
    };
}

// What TOP n 1 sends: the header, its empty line, one body line, ".".
std::string ExpectedTopReply(const std::vector<std::string>& lines)
{
    const auto headerEnd = std::find(lines.begin(), lines.end(), "");
    std::string reply = "+OK\r\n";
    for (auto line = lines.begin(); line != lines.end() && line <= headerEnd + 1; ++line)
        reply += (line->starts_with(".") ? "." : "") + *line + "\r\n";
    return reply + ".\r\n";
}

// A folder of files, and the lines of each by file name.
struct Folder {
    testsupport::TempDir Dir;
    std::map<std::string, std::vector<std::string>> Lines;

    // With copies of every kind of file.
    explicit Folder(int copies = 0)
    {
        for (int copy = 1; copy <= copies; ++copy) {
            const std::vector<MessageFile> kinds = Kinds(copy);
            for (std::size_t kind = 0; kind < kinds.size(); ++kind)
                Add("m" + std::to_string(copy) + "-" + std::to_string(kind) + ".eml", kinds[kind]);
        }
    }

    void Add(const std::string& name, const MessageFile& file)
    {
        Dir.Write(name, file.bytes);
        Lines[name] = file.lines;
    }

    const std::vector<std::string>& LinesOf(const BridgeWindow& bridge, int number) const
    {
        return Lines.at(fs::path(bridge.PathOf(number)).filename().string());
    }
};

class ReadAheadDownload : public testing::TestWithParam<BudgetCase> {};

// Through, then back, then TOP of each: replies read ahead, replies dropped for the budget and
// files opened for their RETR all give the same bytes.
TEST_P(ReadAheadDownload, EveryReplyIsWhatTheFileGives)
{
    const Folder folder(3);
    const int count = static_cast<int>(folder.Lines.size());
    BridgeWindow bridge(folder.Dir.Path());
    delivery::Delivery& delivery = bridge.Window().Delivery();
    delivery.SetBudget(GetParam().budget);
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    Pop3Session session(bridge.Port());
    ASSERT_TRUE(session.LogInWithTheTestAccount());
    std::vector<int> order;
    for (int number = 1; number <= count; ++number) order.push_back(number);
    for (int number = count; number >= 1; --number) order.push_back(number);
    for (const int number : order) {
        ASSERT_EQ(session.Retrieve(number), ExpectedRetrReply(folder.LinesOf(bridge, number))) << "RETR " << number;
        EXPECT_LE(delivery.KeptBytes(), std::min(GetParam().budget, delivery::BuiltMessages::kMostRepliesKept));
    }
    for (int number = 1; number <= count; ++number)
        EXPECT_EQ(session.MultiLine("TOP " + std::to_string(number) + " 1"),
                  ExpectedTopReply(folder.LinesOf(bridge, number)))
            << "TOP " << number;
    session.Command("QUIT");
    if (GetParam().budget == 0) EXPECT_EQ(delivery.ReadsAhead(), 0u);
    else EXPECT_GT(delivery.ReadsAhead(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, ReadAheadDownload,
    testing::Values(BudgetCase{"Default", delivery::BuiltMessages::kDefaultBudget},
                    BudgetCase{"AFewMessages", 400},
                    BudgetCase{"Zero", 0}),
    BudgetCaseName);

struct ChangeCase {
    const char* name;
    bool afterItsReadAhead;
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.name; }

class ChangedFile : public testing::TestWithParam<ChangeCase> {};

// Changed before it was read ahead, the file is refused as changed and reported; changed after,
// the reply read when it was still what the check read goes out. Never the changed file.
TEST_P(ChangedFile, IsNeverServedChanged)
{
    Folder folder;
    for (int n = 1; n <= 3; ++n)
        folder.Add("c" + std::to_string(n) + ".eml", Joined(WithHeader("file " + std::to_string(n), {"text"}), "\r\n"));
    BridgeWindow bridge(folder.Dir.Path());
    delivery::Delivery& delivery = bridge.Window().Delivery();
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    const std::string reply2 = ExpectedRetrReply(folder.LinesOf(bridge, 2));
    const std::string reply3 = ExpectedRetrReply(folder.LinesOf(bridge, 3));
    const auto change = [&] {
        const fs::path file = bridge.PathOf(2);
        const fs::file_time_type checkedTime = fs::last_write_time(file);
        folder.Dir.Write(file.filename().string(), Joined(WithHeader("changed", {"other text"}), "\r\n").bytes);
        // Another time even where the file system's clock is coarse.
        fs::last_write_time(file, checkedTime + std::chrono::seconds(1));
    };

    Pop3Session session(bridge.Port());
    ASSERT_TRUE(session.LogInWithTheTestAccount());
    if (!GetParam().afterItsReadAhead) change();
    ASSERT_EQ(session.Retrieve(1), ExpectedRetrReply(folder.LinesOf(bridge, 1)));
    if (GetParam().afterItsReadAhead) {
        // RETR 1 queued messages 2 and 3; once both are kept, the file of message 2 is changed.
        ASSERT_TRUE(WaitUntil([&] { return delivery.KeptBytes() == reply2.size() + reply3.size(); }));
        change();
        EXPECT_EQ(session.Retrieve(2), reply2);
    } else {
        EXPECT_EQ(session.Retrieve(2), testsupport::CannotReadReply(2, "it changed after the check"));
        EXPECT_TRUE(bridge.WaitForLog(QStringLiteral("it changed after the check")));
    }
    EXPECT_EQ(session.Retrieve(3), reply3);
    session.Command("QUIT");
}

INSTANTIATE_TEST_SUITE_P(Moments, ChangedFile,
                         testing::Values(ChangeCase{"BeforeItsReadAhead", false},
                                         ChangeCase{"AfterItsReadAhead", true}),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Twenty sessions download the same files at once, sharing what was read ahead for any of them.
TEST(ReadAhead, TwentySessionsAtOnceGetEveryMessage)
{
    constexpr int kSessions = 20;
    const Folder folder(8);
    const int count = static_cast<int>(folder.Lines.size());
    BridgeWindow bridge(folder.Dir.Path());
    bridge.Window().IdPOP3Server1.SetMaxConnections(kSessions);
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    std::vector<std::string> expected;
    for (int number = 1; number <= count; ++number) expected.push_back(ExpectedRetrReply(folder.LinesOf(bridge, number)));

    // Each session's first wrong reply, "" when every one was right; all stay connected until
    // all are done, so that no disconnect ends the download before the last.
    std::vector<std::string> wrong(kSessions);
    std::latch done(kSessions);
    {
        std::vector<std::jthread> sessions;
        for (int s = 0; s < kSessions; ++s) {
            sessions.emplace_back([&, s] {
                Pop3Session session(bridge.Port());
                if (!session.LogInWithTheTestAccount()) wrong[s] = "login refused";
                for (int number = 1; number <= count && wrong[s].empty(); ++number) {
                    if (const std::string reply = session.Retrieve(number); reply != expected[number - 1])
                        wrong[s] = "RETR " + std::to_string(number) + ": " + reply.substr(0, 80);
                }
                done.arrive_and_wait();
                session.Command("QUIT");
            });
        }
    }
    for (int s = 0; s < kSessions; ++s) EXPECT_EQ(wrong[s], "") << "session " << s;
    EXPECT_LE(bridge.Window().Delivery().KeptBytes(), delivery::BuiltMessages::kMostRepliesKept);
}

}  // namespace
}  // namespace robustness
