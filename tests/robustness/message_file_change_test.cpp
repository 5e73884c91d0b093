// A message file that changes between the search and its RETR: the answer is an exact "-ERR"
// reply (the client was told the checked size; no byte from outside the folder goes out), the
// failure is logged and counted, and the session goes on.
#include <QLabel>
#include <QtTest>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/robustness/process_resources.h"
#include "tests/source/child_process.h"
#include "tests/support/application.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_dir.h"

namespace {

using robustness::CountThreads;
using robustness::DescribeThreads;

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

namespace fs = std::filesystem;

const std::vector<std::string> kOriginalLines = {"Subject: change", "", "original body"};
const std::string kOriginal = "Subject: change\r\n\r\noriginal body\r\n";
// What the search's check counted; LIST and RETR keep it whatever happens to the file later.
const std::int64_t kCheckedSize = testsupport::ExactSize(kOriginalLines);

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

// The log line of a RETR whose file cannot be opened: the path there, never in the reply.
QString CannotOpenLine(const std::string& path, const std::string& reason)
{
    return QString::fromStdString("Cannot open file \"" + path + "\". " + reason);
}

// The test framework's watchdog waits on a condition variable and holds no lock that a forked
// child could inherit, and the thread sanitizer's background thread, started with the first
// thread, is stopped by the sanitizer for the fork; any other thread could hold a lock.
bool OnlyThisThreadRuns()
{
    constexpr std::size_t kSanitizerThreads = testsupport::kThreadSanitizer ? 1 : 0;
    const bool watchdog = DescribeThreads().find("QtTest Watchdog; ") != std::string::npos;
    return CountThreads() == 1 + kSanitizerThreads + (watchdog ? 1 : 0);
}

constexpr const char* kChanged = "it changed after the check";

struct ChangeCase {
    const char* name;
    // The message file, and a file outside the searched folder that holds a secret.
    std::function<void(const fs::path& file, const fs::path& outside)> change;
    std::string cannotRead;  // the reason RETR gives
};

void ReplaceByLink(const fs::path& file, const fs::path& target)
{
    fs::remove(file);
    fs::create_symlink(target, file);
}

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

}  // namespace

Q_DECLARE_METATYPE(ChangeCase)

class MessageFileChangeTest : public QObject {
    Q_OBJECT

private slots:
    // First, while the process has no thread of its own yet.
    void unreadableLeftOutAtTheSearchAndPermissionDeniedAfterIt();
    void retrRefusesAFileChangedAfterTheCheck_data();
    void retrRefusesAFileChangedAfterTheCheck();
    void fileHeldOpenForWriting();
};

// A file unreadable at the search is left out of the list and shown as such; one that becomes
// unreadable after it reaches RETR's failure: a one-line answer, the path only in the log.
// The child that drops to an ordinary user runs the whole window; the test runs first, so that the
// process forks before it has any thread of its own.
void MessageFileChangeTest::unreadableLeftOutAtTheSearchAndPermissionDeniedAfterIt()
{
    if (!OnlyThisThreadRuns()) QSKIP("forks only a process without threads; run it alone");
    const auto results = sourcetest::RunInChild(sourcetest::BecomeOrdinaryUser, [] {
        testsupport::TempDir folder;
        const fs::path later = folder.Write("later.eml", kOriginal);
        const fs::path before = folder.Write("before.eml", kOriginal);
        fs::permissions(before, fs::perms::none);
        BridgeWindow bridge(folder.Path());
        std::vector<std::string> results{std::to_string(bridge.Listed().size())};
        for (const app::EntryProblem& problem : bridge.Window().CheckProblems())
            results.push_back(problem.Path + " | " + problem.Reason +
                              (problem.LeftOut ? " | left out" : ""));
        results.push_back(bridge.Window().lblOutcome->text().toStdString());

        bridge.ClickStart();
        fs::permissions(later, fs::perms::none);
        Pop3Session client(bridge.Port());
        if (!client.LogInWithTheTestAccount()) throw std::runtime_error("login refused");
        results.push_back(client.Command("RETR 1"));
        results.push_back(client.Command("NOOP"));
        const QString logged = CannotOpenLine(later.string(), "Permission denied");
        results.push_back(bridge.WaitForLog(logged) ? "logged" : bridge.Log().toStdString());
        bridge.ClickStop();
        return results;
    });
    if (!results) QSKIP("cannot become an ordinary user here");
    QCOMPARE(results->size(), 6u);
    QCOMPARE((*results)[0], "1");
    const std::string beforePath = (*results)[1].substr(0, (*results)[1].find(" | "));
    QCOMPARE(fs::path(beforePath).filename(), "before.eml");
    QCOMPARE((*results)[1], beforePath + " | cannot be read: Permission denied | left out");
    QVERIFY2((*results)[2].starts_with(
                 "1 message ready (36 bytes). 1 file cannot be read and was left out. <a"),
             (*results)[2].c_str());
    QCOMPARE((*results)[3], testsupport::CannotReadReply(1, "Permission denied"));
    QCOMPARE((*results)[4], "+OK\r\n");
    QCOMPARE((*results)[5], "logged");
}

void MessageFileChangeTest::retrRefusesAFileChangedAfterTheCheck_data()
{
    QTest::addColumn<ChangeCase>("change");
    using Path = const fs::path&;
    for (const ChangeCase& change : std::initializer_list<ChangeCase>{
        ChangeCase{"Deleted", [](Path file, Path) { fs::remove(file); }, "No such file or directory"},
        ChangeCase{"Truncated", [](Path file, Path) { Overwrite(file, "Subject: chan"); }, kChanged},
        ChangeCase{"Emptied", [](Path file, Path) { Overwrite(file, ""); }, kChanged},
        ChangeCase{"Grown", [](Path file, Path) { Append(file, "grown line\n.\n"); }, kChanged},
        // The same bytes in a new file: not the file the check read.
        ChangeCase{"ReplacedBySameBytes",
                   [](Path file, Path) {
                       fs::remove(file);
                       Overwrite(file, kOriginal);
                   },
                   kChanged},
        // As root no permission stops a read; a folder in the file's place cannot be read by anyone.
        ChangeCase{"ReplacedByAFolder",
                   [](Path file, Path) {
                       fs::remove(file);
                       fs::create_directory(file);
                   },
                   "Not a regular file"},
        // Opened the ordinary way, a FIFO blocks RETR for ever and /dev/zero never ends.
        ChangeCase{"ReplacedByAFifo",
                   [](Path file, Path) {
                       fs::remove(file);
                       if (::mkfifo(file.c_str(), 0644) != 0)
                           throw std::runtime_error("mkfifo failed");
                   },
                   "Not a regular file"},
        ChangeCase{"ReplacedByALinkToDevZero", [](Path file, Path) { ReplaceByLink(file, "/dev/zero"); },
                   kChanged},
        ChangeCase{"ReplacedByALinkOutside", [](Path file, Path outside) { ReplaceByLink(file, outside); },
                   kChanged},
        ChangeCase{"ReplacedByARelativeLinkOutside",
                   [](Path file, Path outside) {
                       ReplaceByLink(file, fs::relative(outside, file.parent_path()));
                   },
                   kChanged},
        // Another file of the folder, with the same bytes.
        ChangeCase{"ReplacedByALinkInside",
                   [](Path file, Path) {
                       Overwrite(file.parent_path() / "other.txt", kOriginal);
                       ReplaceByLink(file, "other.txt");
                   },
                   kChanged},
        // The folder on the way to it: a link to another folder holding a file of that name.
        ChangeCase{"FolderReplacedByALinkOutside",
                   [](Path file, Path outside) {
                       const fs::path folder = file.parent_path();
                       fs::rename(folder, folder.string() + ".old");
                       fs::create_directory_symlink(outside.parent_path(), folder);
                       fs::copy_file(outside, outside.parent_path() / file.filename());
                   },
                   kChanged}})
        QTest::newRow(change.name) << change;
}

void MessageFileChangeTest::retrRefusesAFileChangedAfterTheCheck()
{
    QFETCH(ChangeCase, change);
    testsupport::TempDir folder;
    testsupport::TempDir elsewhere;
    const fs::path secret = elsewhere.Write("shadow/secret.eml", "Subject: SECRET\r\n\r\nSECRET body\r\n");
    const fs::path file = folder.Write("box/a.eml", kOriginal);
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    const std::string path = bridge.PathOf(1);
    change.change(file, secret);

    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    QCOMPARE(client.Command("STAT"), "+OK 1 " + std::to_string(kCheckedSize) + "\r\n");
    QCOMPARE(client.Command("LIST 1"), "+OK 1 " + std::to_string(kCheckedSize) + "\r\n");

    QCOMPARE(client.Retrieve(1), testsupport::CannotReadReply(1, change.cannotRead));
    QCOMPARE(client.Command("TOP 1 0"), testsupport::CannotReadReply(1, change.cannotRead));
    QCOMPARE(client.Command("NOOP"), "+OK\r\n");
    QCOMPARE(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    QVERIFY(bridge.WaitForLog(QStringLiteral("- disconnected")));

    QCOMPARE(bridge.Window().RetrievedCount.load(), 0);
    const QString retrieving =
        QStringLiteral("[RETR] Retrieving message #%1 [%2]").arg(1).arg(kCheckedSize);
    const QString failed = retrieving + "\r\n" + CannotOpenLine(path, change.cannotRead);
    QVERIFY2(bridge.Log().contains(failed), qPrintable(bridge.Log()));
    QVERIFY2(!bridge.Log().contains(QStringLiteral("SECRET")), qPrintable(bridge.Log()));
    bridge.ClickStop();
    QVERIFY2(bridge.Log().contains(QStringLiteral("Sent 0 of 1 messages; 1 failed (see log)")),
             qPrintable(bridge.Log()));
}

// Linux has no share modes: a file that another process holds open for writing opens for reading
// all the same, and is served while it is what the check read.
void MessageFileChangeTest::fileHeldOpenForWriting()
{
    testsupport::TempDir folder;
    const fs::path file = folder.Write("a.eml", kOriginal);
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    const std::string appended;
    const WritingProcess writer(file, appended);
    QVERIFY(WaitUntil([&] {
        return writer.HoldsTheFileOpen() && fs::file_size(file) == kOriginal.size() + appended.size();
    }));

    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    QCOMPARE(client.Retrieve(1), ExpectedRetrReply(kCheckedSize, kOriginalLines));
    QVERIFY(writer.HoldsTheFileOpen());
    QCOMPARE(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    bridge.ClickStop();
}

// The application object is made on first use rather than here, so that the first case can fork
// a process that has no thread yet.
int main(int argc, char** argv)
{
    MessageFileChangeTest test;
    const int result = QTest::qExec(&test, argc, argv);
    testsupport::DestroyApplication();
    return result;
}

#include "message_file_change_test.moc"
