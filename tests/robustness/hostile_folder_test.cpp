// A folder that holds what is not a message file, or names that carry control characters: the
// search ends, such entries are left out with their reason, and no reply carries a path.
#include <gtest/gtest.h>

#include <QLabel>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;

namespace fs = std::filesystem;

const std::vector<std::string> kGoodLines = {"Subject: good", "", "body"};

std::string TextOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void MakeFifo(const fs::path& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

// A socket file stays in the folder once its socket is closed.
void LinkToDevZero(const fs::path& path) { fs::create_symlink("/dev/zero", path); }
void LinkToDevUrandom(const fs::path& path) { fs::create_symlink("/dev/urandom", path); }

void MakeSocket(const fs::path& path)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    if (!bound) throw std::runtime_error("cannot bind " + path.string());
}

struct SpecialEntry {
    const char* name;
    std::function<void(const fs::path&)> make;
};

void PrintTo(const SpecialEntry& entry, std::ostream* out) { *out << entry.name; }

class SpecialEntryInTheFolder : public testing::TestWithParam<SpecialEntry> {};

// Opened the ordinary way, a FIFO blocks its reader for ever and /dev/zero never ends.
TEST_P(SpecialEntryInTheFolder, IsLeftOutAndNeverBlocks)
{
    testsupport::TempDir folder;
    const fs::path good = folder.Write("good.eml", TextOf(kGoodLines));
    const fs::path special = folder.Path() / "x.eml";
    GetParam().make(special);

    BridgeWindow bridge(folder.Path());  // returns once the search has ended
    EXPECT_EQ(bridge.Listed(), std::vector<std::string>{good.string()});
    ASSERT_EQ(bridge.Window().CheckProblems().size(), 1u);
    const app::EntryProblem& problem = bridge.Window().CheckProblems().front();
    EXPECT_EQ(problem.Path, special.string());
    EXPECT_EQ(problem.Reason, "cannot be read: Not a regular file");
    EXPECT_TRUE(problem.LeftOut);
    const QString outcome = bridge.Window().lblOutcome->text();
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("1 message ready (")) &&
                outcome.contains(QStringLiteral(" 1 file cannot be read and was left out. ")))
        << outcome.toStdString();

    // A client sees the good message alone.
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    Pop3Session client(bridge.Port());
    ASSERT_TRUE(client.LogInWithTheTestAccount());
    const std::string size = std::to_string(testsupport::ExactSize(kGoodLines));
    EXPECT_EQ(client.Command("STAT"), "+OK 1 " + size + "\r\n");
    EXPECT_EQ(client.MultiLine("LIST"),
              "+OK 1 messages (" + size + " octets)\r\n1 " + size + "\r\n.\r\n");
    EXPECT_EQ(client.Retrieve(1), ExpectedRetrReply(kGoodLines));
    EXPECT_EQ(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    EXPECT_TRUE(client.Client().WaitClosed());
    bridge.ClickStop();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SpecialEntryInTheFolder,
    testing::Values(SpecialEntry{"Fifo", MakeFifo}, SpecialEntry{"LinkToDevZero", LinkToDevZero},
                    SpecialEntry{"LinkToDevUrandom", LinkToDevUrandom},
                    SpecialEntry{"Socket", MakeSocket}),
    [](const testing::TestParamInfo<SpecialEntry>& info) { return std::string(info.param.name); });

struct ControlName {
    const char* name;
    std::string fileName;
    std::string shownInLog;  // the file name as the log shows it
};

void PrintTo(const ControlName& name, std::ostream* out) { *out << name.name; }

class ControlCharactersInAFileName : public testing::TestWithParam<ControlName> {};

// The name is served while the file can be read; once it cannot, the reply is one line without
// the path, so that the name cannot add lines of its own to the reply.
TEST_P(ControlCharactersInAFileName, ReadFailureIsOneLineWithoutThePath)
{
    testsupport::TempDir folder;
    const fs::path file = folder.Write(GetParam().fileName, TextOf(kGoodLines));
    BridgeWindow bridge(folder.Path());
    ASSERT_EQ(bridge.Listed(), std::vector<std::string>{file.string()});
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());

    Pop3Session client(bridge.Port());
    ASSERT_TRUE(client.LogInWithTheTestAccount());
    EXPECT_EQ(client.Retrieve(1), ExpectedRetrReply(kGoodLines));
    // A dangling link in its place.
    fs::remove(file);
    fs::create_symlink("missing", file);
    EXPECT_EQ(client.Command("RETR 1"),
              testsupport::CannotReadReply(1, "No such file or directory"));
    // Nothing more came with the failure: the next reply is the next command's.
    EXPECT_EQ(client.Command("NOOP"), "+OK\r\n");
    EXPECT_EQ(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");

    const std::string shownPath = folder.Path().string() + "/" + GetParam().shownInLog;
    const QString logged =
        QString::fromStdString("Cannot open file \"" + shownPath + "\". No such file or directory");
    EXPECT_TRUE(bridge.WaitForLog(logged)) << bridge.Log().toStdString();
    EXPECT_FALSE(bridge.Log().contains(QString::fromStdString(GetParam().fileName)));
    bridge.ClickStop();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ControlCharactersInAFileName,
    testing::Values(ControlName{"CrLfAndAFakeReply", "x\r\n+OK 2857 octets\r\n.eml",
                                "x\\x0D\\x0A+OK 2857 octets\\x0D\\x0A.eml"},
                    ControlName{"EscapeSequenceAndDelete", "a\x1B[2J\x7F.eml",
                                "a\\x1B[2J\\x7F.eml"},
                    ControlName{"TabAndLoneLf", "t\tb\nc.eml", "t\\x09b\\x0Ac.eml"}),
    [](const testing::TestParamInfo<ControlName>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robustness
