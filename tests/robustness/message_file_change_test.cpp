// A message file that changes between the search and its RETR: the answer is made from the file
// as it is at that moment, or is an exact "-ERR" reply, and the session goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/robustness/process_resources.h"
#include "tests/source/child_process.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

namespace fs = std::filesystem;

const std::string kOriginal = "Subject: change\r\n\r\noriginal body\r\n";

void Overwrite(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void Append(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

std::string CannotOpen(const std::string& path, const std::string& reason)
{
    return "-ERR Cannot open file \"" + path + "\". " + reason + "\r\n";
}

struct ChangeCase {
    const char* name;
    std::function<void(const fs::path&)> change;
    // What RETR 1 answers, from the listed path.
    std::function<std::string(const std::string&)> retrReply;
    std::optional<std::int64_t> sizeNow;  // what LIST 1 shows, where it is meaningful
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.name; }

class MessageFileChangedAfterSearch : public testing::TestWithParam<ChangeCase> {};

TEST_P(MessageFileChangedAfterSearch, RetrAnswersTheFileAsItIsNow)
{
    const ChangeCase& change = GetParam();
    testsupport::TempDir folder;
    const fs::path file = folder.Write("a.eml", kOriginal);
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    const std::string path = bridge.PathOf(1);
    change.change(file);

    Pop3Session client(bridge.Port());
    ASSERT_TRUE(client.LogInWithTheTestAccount());
    // The total stays the one the search computed.
    EXPECT_EQ(client.Command("STAT"), "+OK 1 " + std::to_string(kOriginal.size()) + "\r\n");
    if (change.sizeNow) {
        EXPECT_EQ(client.Command("LIST 1"), "+OK 1 " + std::to_string(*change.sizeNow) + "\r\n");
    }

    const std::string expected = change.retrReply(path);
    EXPECT_EQ(client.Retrieve(1), expected);
    EXPECT_EQ(client.Command("NOOP"), "+OK\r\n");
    EXPECT_EQ(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    ASSERT_TRUE(bridge.WaitForLog(QStringLiteral("- disconnected")));

    const bool served = expected.starts_with("+OK");
    EXPECT_EQ(bridge.Window().RetrievedCount.load(), served ? 1 : 0);
    EXPECT_EQ(bridge.Log().contains(QStringLiteral("[RETR] Retrieving message #1 [")), served);
    bridge.ClickStop();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MessageFileChangedAfterSearch,
    testing::Values(
        ChangeCase{"Deleted", [](const fs::path& file) { fs::remove(file); },
                   [](const std::string& path) { return CannotOpen(path, "No such file or directory"); },
                   -1},
        ChangeCase{"Truncated", [](const fs::path& file) { Overwrite(file, "Subject: chan"); },
                   [](const std::string&) { return ExpectedRetrReply(13, {"Subject: chan"}); }, 13},
        ChangeCase{"Emptied", [](const fs::path& file) { Overwrite(file, ""); },
                   [](const std::string&) { return ExpectedRetrReply(0, {}); }, 0},
        ChangeCase{"Grown", [](const fs::path& file) { Append(file, "grown line\n.\n"); },
                   [](const std::string&) {
                       return ExpectedRetrReply(
                           static_cast<std::int64_t>(kOriginal.size()) + 13,
                           {"Subject: change", "", "original body", "grown line", "."});
                   },
                   static_cast<std::int64_t>(kOriginal.size()) + 13},
        // As root no permission stops a read; a folder in the file's place cannot be read by anyone.
        ChangeCase{"ReplacedByAFolder",
                   [](const fs::path& file) {
                       fs::remove(file);
                       fs::create_directory(file);
                   },
                   [](const std::string& path) { return CannotOpen(path, "Is a directory"); },
                   std::nullopt}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Another program that holds the file open for writing: a shell that appends through its
// descriptor 3 and then keeps it open while it sleeps.
class WritingProcess {
public:
    WritingProcess(const fs::path& file, const std::string& appended) : file_(file)
    {
        std::string script = "exec 3>>\"$0\"; printf '%s' \"$1\" >&3; exec sleep 30";
        std::string path = file.string();
        std::string text = appended;
        char shell[] = "sh";
        char option[] = "-c";
        char* argv[] = {shell, option, script.data(), path.data(), text.data(), nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start the writing process");
    }
    ~WritingProcess()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WritingProcess(const WritingProcess&) = delete;
    WritingProcess& operator=(const WritingProcess&) = delete;

    bool HoldsTheFileOpen() const
    {
        std::error_code failed;
        const fs::path held = fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/3", failed);
        return !failed && held == file_;
    }

private:
    fs::path file_;
    pid_t pid_ = -1;
};

// Linux has no share modes: a file that another process holds open for writing opens for reading
// all the same, and is served as it stands.
TEST(MessageFileHeld, FileHeldOpenForWriting)
{
    testsupport::TempDir folder;
    const fs::path file = folder.Write("a.eml", kOriginal);
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    const std::string appended = "written meanwhile\n";
    const WritingProcess writer(file, appended);
    ASSERT_TRUE(WaitUntil([&] {
        return writer.HoldsTheFileOpen() && fs::file_size(file) == kOriginal.size() + appended.size();
    }));

    Pop3Session client(bridge.Port());
    ASSERT_TRUE(client.LogInWithTheTestAccount());
    EXPECT_EQ(client.Retrieve(1),
              ExpectedRetrReply(static_cast<std::int64_t>(kOriginal.size() + appended.size()),
                                {"Subject: change", "", "original body", "written meanwhile"}));
    EXPECT_TRUE(writer.HoldsTheFileOpen());
    EXPECT_EQ(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    bridge.ClickStop();
}

// The child that drops to an ordinary user runs the whole window; run the test on its own, as
// ctest does, so that the process forks before it has any thread.
TEST(MessageFileUnreadable, RetrAnswersPermissionDenied)
{
    if (CountThreads() > 1) GTEST_SKIP() << "forks only a process without threads; run it alone";
    const auto results = sourcetest::RunInChild(sourcetest::BecomeOrdinaryUser, [] {
        testsupport::TempDir folder;
        const fs::path file = folder.Write("a.eml", kOriginal);
        BridgeWindow bridge(folder.Path());
        bridge.ClickStart();
        fs::permissions(file, fs::perms::none);
        Pop3Session client(bridge.Port());
        if (!client.LogInWithTheTestAccount()) throw std::runtime_error("login refused");
        std::vector<std::string> replies{bridge.PathOf(1), client.Command("RETR 1"),
                                         client.Command("NOOP")};
        bridge.ClickStop();
        return replies;
    });
    if (!results) GTEST_SKIP() << "cannot become an ordinary user here";
    ASSERT_EQ(results->size(), 3u);
    EXPECT_EQ((*results)[1], CannotOpen((*results)[0], "Permission denied"));
    EXPECT_EQ((*results)[2], "+OK\r\n");
}

}  // namespace
}  // namespace robustness
