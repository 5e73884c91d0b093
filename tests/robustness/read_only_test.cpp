// The maildrop is read-only: after sessions that used every command, DELE and RSET among them,
// every source file and folder is exactly as before, down to its times in nanoseconds.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bridge_window.h"
#include "tests/support/md5_hex.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::BridgeWindow;
using testsupport::Pop3Session;

namespace fs = std::filesystem;

struct EntryState {
    std::string bytes;  // regular files only
    std::int64_t size = 0;
    unsigned mode = 0;
    std::uint64_t inode = 0;
    std::array<std::int64_t, 2> modified{};  // seconds, nanoseconds
    std::array<std::int64_t, 2> changed{};
};

std::string ReadWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

EntryState StateOf(const fs::path& entry)
{
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + entry.string());
    EntryState state;
    if (S_ISREG(status.st_mode)) state.bytes = ReadWhole(entry);
    state.size = status.st_size;
    state.mode = status.st_mode;
    state.inode = status.st_ino;
    state.modified = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    state.changed = {status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    return state;
}

// Every entry under the folder and the folder itself ("."), by relative path.
std::map<std::string, EntryState> Snapshot(const fs::path& folder)
{
    std::map<std::string, EntryState> entries{{".", StateOf(folder)}};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        entries[fs::relative(entry.path(), folder).string()] = StateOf(entry.path());
    return entries;
}

void SetModified(const fs::path& entry, std::int64_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Files of every kind the search lists, with distinct modes and times that a rewrite would lose.
void WriteSourceFolder(const testsupport::TempDir& folder)
{
    const fs::path a = folder.Write("a.eml", "Subject: a\n\nfirst\n.\n..dots\nlast\n");
    const fs::path b = folder.Write("b.EML", "Subject: b\r\n\r\nread-only body\r\n");
    const fs::path c = folder.Write("sub/c.eml", "Subject: c\r\n\r\nno line end at the end");
    const fs::path notes = folder.Write("notes.txt", "not a message");
    fs::permissions(b, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(c, fs::perms::owner_read | fs::perms::owner_write);
    SetModified(a, 1000000000, 123456789);
    SetModified(b, 1100000000, 1);
    SetModified(c, 1200000000, 999999999);
    SetModified(notes, 1300000000, 500);
    SetModified(folder.Path() / "sub", 1400000000, 42);
    SetModified(folder.Path(), 1500000000, 7);
}

// Sends each command and reads its whole reply; every one must be a positive answer.
void VerifyPositive(Pop3Session& session, const std::vector<std::string>& singleLine,
                    const std::vector<std::string>& multiLine = {})
{
    for (const std::string& command : singleLine)
        QVERIFY2(session.Command(command).starts_with("+OK"), command.c_str());
    for (const std::string& command : multiLine)
        QVERIFY2(session.MultiLine(command).starts_with("+OK"), command.c_str());
}

// APOP login, the listings, DELE of every message, then the client just goes.
void ApopSessionLeavingWithoutQuit(int port)
{
    Pop3Session session(port);
    VerifyPositive(session, {"APOP " + testsupport::kUser.toStdString() + " " +
                             testsupport::Md5Hex(session.Challenge() +
                                                 testsupport::kPassword.toStdString())});
    if (QTest::currentTestFailed()) return;
    VerifyPositive(session, {"STAT", "LIST 2", "UIDL 3", "DELE 1", "DELE 2", "DELE 3", "NOOP"},
                   {"LIST", "UIDL"});
    session.Client().Close();
}

// USER and PASS, every command, DELE and RSET included, then QUIT.
void SessionUsingEveryCommand(int port)
{
    Pop3Session session(port);
    VerifyPositive(session, {}, {"CAPA", "HELP"});
    if (QTest::currentTestFailed()) return;
    VerifyPositive(session, {"USER " + testsupport::kUser.toStdString(),
                             "PASS " + testsupport::kPassword.toStdString(),
                             "STAT", "LIST 1", "UIDL 2", "DELE 1", "DELE 2", "DELE 3", "RSET",
                             "NOOP", "DELE 2"},
                   {"LIST", "UIDL", "RETR 1", "RETR 2", "RETR 3", "TOP 1 0", "TOP 3 1"});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(session.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    QVERIFY(session.Client().WaitClosed());
}

}  // namespace

class ReadOnlyTest : public QObject {
    Q_OBJECT

private slots:
    void everyCommandLeavesTheSourceFilesUnchanged();
};

void ReadOnlyTest::everyCommandLeavesTheSourceFilesUnchanged()
{
    testsupport::TempDir folder;
    WriteSourceFolder(folder);
    const std::map<std::string, EntryState> before = Snapshot(folder.Path());

    {
        BridgeWindow bridge(folder.Path());
        bridge.ClickStart();
        QVERIFY(bridge.Serving());
        ApopSessionLeavingWithoutQuit(bridge.Port());
        if (QTest::currentTestFailed()) return;
        SessionUsingEveryCommand(bridge.Port());
        if (QTest::currentTestFailed()) return;
        // Both gone and their disconnects carried out.
        QVERIFY(bridge.WaitForLog(QStringLiteral("- disconnected"), 2));
        bridge.ClickStop();
    }

    const std::map<std::string, EntryState> after = Snapshot(folder.Path());
    for (const auto& [path, state] : before) {
        const char* const entry = path.c_str();
        QVERIFY2(after.contains(path), entry);
        QVERIFY2(after.at(path).bytes == state.bytes, entry);
        QVERIFY2(after.at(path).size == state.size, entry);
        QVERIFY2(after.at(path).mode == state.mode, entry);
        QVERIFY2(after.at(path).inode == state.inode, entry);
        QVERIFY2(after.at(path).modified == state.modified, entry);
        QVERIFY2(after.at(path).changed == state.changed, entry);
    }
    QCOMPARE(after.size(), before.size());
}

QTEST_MAIN(ReadOnlyTest)
#include "read_only_test.moc"
