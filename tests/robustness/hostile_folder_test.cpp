// A folder that holds what is not a message file, or names that carry control characters: the
// search ends, such entries are left out with their reason, and no reply carries a path.
#include <QLabel>
#include <QtTest>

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
    std::string reason;  // why the check leaves it out
};

struct ControlName {
    const char* name;
    std::string fileName;
    std::string shownInLog;  // the file name as the log shows it
};

}  // namespace

Q_DECLARE_METATYPE(SpecialEntry)
Q_DECLARE_METATYPE(ControlName)

class HostileFolderTest : public QObject {
    Q_OBJECT

private slots:
    void specialEntryIsLeftOutAndNeverBlocks_data();
    void specialEntryIsLeftOutAndNeverBlocks();
    void controlCharactersInANameReadFailureIsOneLineWithoutThePath_data();
    void controlCharactersInANameReadFailureIsOneLineWithoutThePath();
};

void HostileFolderTest::specialEntryIsLeftOutAndNeverBlocks_data()
{
    QTest::addColumn<SpecialEntry>("entry");
    for (const SpecialEntry& entry :
         {SpecialEntry{"Fifo", MakeFifo, "cannot be read: Not a regular file"},
          SpecialEntry{"LinkToDevZero", LinkToDevZero, "cannot be read: link outside the searched folder"},
          SpecialEntry{"LinkToDevUrandom", LinkToDevUrandom, "cannot be read: link outside the searched folder"},
          SpecialEntry{"Socket", MakeSocket, "cannot be read: Not a regular file"}})
        QTest::newRow(entry.name) << entry;
}

// Opened the ordinary way, a FIFO blocks its reader for ever and /dev/zero never ends.
void HostileFolderTest::specialEntryIsLeftOutAndNeverBlocks()
{
    QFETCH(SpecialEntry, entry);
    testsupport::TempDir folder;
    const fs::path good = folder.Write("good.eml", TextOf(kGoodLines));
    const fs::path special = folder.Path() / "x.eml";
    entry.make(special);

    BridgeWindow bridge(folder.Path());  // returns once the search has ended
    QCOMPARE(bridge.Listed(), std::vector<std::string>{good.string()});
    QCOMPARE(bridge.Window().CheckProblems().size(), 1u);
    const app::EntryProblem& problem = bridge.Window().CheckProblems().front();
    QCOMPARE(problem.Path, special.string());
    QCOMPARE(problem.Reason, entry.reason);
    QVERIFY(problem.LeftOut);
    const QString outcome = bridge.Window().lblOutcome->text();
    QVERIFY2(outcome.startsWith(QStringLiteral("1 message ready (")) &&
                 outcome.contains(QStringLiteral(" 1 file cannot be read and was left out. ")),
             qPrintable(outcome));

    // A client sees the good message alone.
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    const std::string size = std::to_string(testsupport::ExactSize(kGoodLines));
    QCOMPARE(client.Command("STAT"), "+OK 1 " + size + "\r\n");
    QCOMPARE(client.MultiLine("LIST"),
             "+OK 1 messages (" + size + " octets)\r\n1 " + size + "\r\n.\r\n");
    QCOMPARE(client.Retrieve(1), ExpectedRetrReply(kGoodLines));
    QCOMPARE(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    QVERIFY(client.Client().WaitClosed());
    bridge.ClickStop();
}

void HostileFolderTest::controlCharactersInANameReadFailureIsOneLineWithoutThePath_data()
{
    QTest::addColumn<ControlName>("name");
    for (const ControlName& name :
         {ControlName{"CrLfAndAFakeReply", "x\r\n+OK 2857 octets\r\n.eml",
                      "x\\x0D\\x0A+OK 2857 octets\\x0D\\x0A.eml"},
          ControlName{"EscapeSequenceAndDelete", "a\x1B[2J\x7F.eml", "a\\x1B[2J\\x7F.eml"},
          ControlName{"TabAndLoneLf", "t\tb\nc.eml", "t\\x09b\\x0Ac.eml"}})
        QTest::newRow(name.name) << name;
}

// The name is served while the file can be read; once it cannot, the reply is one line without
// the path, so that the name cannot add lines of its own to the reply.
void HostileFolderTest::controlCharactersInANameReadFailureIsOneLineWithoutThePath()
{
    QFETCH(ControlName, name);
    testsupport::TempDir folder;
    const fs::path file = folder.Write(name.fileName, TextOf(kGoodLines));
    BridgeWindow bridge(folder.Path());
    QCOMPARE(bridge.Listed(), std::vector<std::string>{file.string()});
    bridge.ClickStart();
    QVERIFY(bridge.Serving());

    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    QCOMPARE(client.Retrieve(1), ExpectedRetrReply(kGoodLines));
    // A dangling link in its place.
    fs::remove(file);
    fs::create_symlink("missing", file);
    QCOMPARE(client.Command("RETR 1"), testsupport::CannotReadReply(1, "No such file or directory"));
    // Nothing more came with the failure: the next reply is the next command's.
    QCOMPARE(client.Command("NOOP"), "+OK\r\n");
    QCOMPARE(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");

    const std::string shownPath = folder.Path().string() + "/" + name.shownInLog;
    const QString logged =
        QString::fromStdString("Cannot open file \"" + shownPath + "\". No such file or directory");
    QVERIFY2(bridge.WaitForLog(logged), qPrintable(bridge.Log()));
    QVERIFY(!bridge.Log().contains(QString::fromStdString(name.fileName)));
    bridge.ClickStop();
}

QTEST_MAIN(HostileFolderTest)
#include "hostile_folder_test.moc"
