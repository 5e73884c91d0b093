// The maildrop answers over a hand-typed session: the exact reply bytes and the log lines of
// every command form, files changed or removed since the search, and source files left as they
// were.
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

#include "gui/main_window.h"
#include "tests/e2e/log_pattern.h"
#include "tests/e2e/message_fixtures.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

// Message one has a header, a body and a line starting with "."; message two is all header.
const std::string kOne = "Subject: one\r\nFrom: a@example.org\r\n\r\nbody 1\r\n.dot line\r\nbody 3\r\n";
// There is no empty line anywhere in it, so TOP takes the whole text as header and sends all of it
// even for a count of 0.
const std::string kTwo = "Subject: two\r\nX-Note: header only\r\n";
// These must stay in step with kOne and kTwo. They differ from them only in the body line that
// starts with a dot, which goes out with the dot doubled: ".dot line" becomes "..dot line".
const QString kOneWire = "Subject: one\r\nFrom: a@example.org\r\n\r\nbody 1\r\n..dot line\r\nbody 3\r\n";
const QString kTwoWire = "Subject: two\r\nX-Note: header only\r\n";

// The size LIST gives for a message whose lines are wireLines: RETR adds an empty line and ".".
QString ExactSizeOf(const QString& wireLines)
{
    // The text measured is the one the RETR row of answers_data() expects after its status line,
    // so the size announced and the bytes sent are tied to the same constants.
    return QString::number(e2e::ExactSize((wireLines + "\r\n.\r\n").toStdString()));
}
// The order of these definitions matters: globals of one source file are initialised from top to
// bottom, so the wire texts must come before the sizes and the sizes before the total.
const QString kOneSize = ExactSizeOf(kOneWire);
const QString kTwoSize = ExactSizeOf(kTwoWire);
const QString kTotal = QString::number(kOneSize.toLongLong() + kTwoSize.toLongLong());

// The bridge serving kOne and kTwo, Stop on disconnect not ticked.
class AnswersBridge {
public:
    // Both files must be there before the search, because the list is made from what the search
    // finds. The box is cleared so that the bridge goes on serving after a client leaves, which
    // uniqueIdsStayTheSame() needs when it connects a second time.
    AnswersBridge()
    {
        folder.Write("one.eml", kOne);
        folder.Write("two.eml", kTwo);
        bridge.Search(folder.Path());
        bridge.Window().chbStopOnDisconnect->setChecked(false);
        bridge.Start();
    }

    // Message number of the file, as listed.
    int Number(const std::string& name) const
    {
        // The position is looked up on each call instead of being assumed, so the tests hold
        // whichever of the two files the search lists first.
        const std::vector<std::string> listed = bridge.Listed();
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (std::filesystem::path(listed[i]).filename() == name) return static_cast<int>(i) + 1;
        // Message numbers start at 1, so 0 can only mean that no listed file has this name.
        return 0;
    }
    // The pattern with <n:one>, <n:two> (message numbers), <size:one>, <size:two> (their exact
    // sizes), <size1>, <size2> (sizes of messages 1 and 2 as listed) and <total> filled in; <uid>
    // and <time> stay for MatchesLog.
    QString Fill(QString pattern) const
    {
        // With two.eml listed first, Number("one.eml") is 2, so <size1> becomes the size of
        // two.eml and <size2> that of one.eml. <size:one> belongs to one.eml in either order.
        const bool oneFirst = Number("one.eml") == 1;
        // QString::replace changes the string in place. The pattern is taken by value, so the
        // caller's text, often a row of test data, keeps its placeholders.
        return pattern.replace("<n:one>", QString::number(Number("one.eml")))
            .replace("<n:two>", QString::number(Number("two.eml")))
            .replace("<size:one>", kOneSize)
            .replace("<size:two>", kTwoSize)
            .replace("<size1>", oneFirst ? kOneSize : kTwoSize)
            .replace("<size2>", oneFirst ? kTwoSize : kOneSize)
            .replace("<total>", kTotal);
    }

    // Declared before the bridge, so it is constructed first and destroyed last: the folder object
    // outlives the window that serves from it.
    testsupport::TempDir folder;
    testsupport::BridgeWindow bridge;
};

// One file as it was at one moment. Two states are equal when the contents match and no write,
// replacement or change of permissions shows in the file's status.
struct FileState {
    std::string bytes;
    struct stat status {};
    // The access time is left out, since merely reading a file may change it. The inode shows a
    // file replaced by an identical copy, and the change time shows a write whose modification
    // time was set back afterwards.
    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && status.st_size == other.status.st_size &&
               status.st_mode == other.status.st_mode && status.st_ino == other.status.st_ino &&
               status.st_mtim.tv_sec == other.status.st_mtim.tv_sec &&
               status.st_mtim.tv_nsec == other.status.st_mtim.tv_nsec &&
               status.st_ctim.tv_sec == other.status.st_ctim.tv_sec &&
               status.st_ctim.tv_nsec == other.status.st_ctim.tv_nsec;
    }
};

// Only the folder itself is read, not folders below it. The iterator gives entries in no fixed
// order, so the result is keyed by path, which lets two snapshots be compared entry by entry.
std::map<std::string, FileState> Snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, FileState> states;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The reference stays valid while later entries are added, because inserting into a
        // std::map does not move the existing ones.
        FileState& state = states[entry.path().string()];
        std::ifstream in(entry.path(), std::ios::binary);
        state.bytes.assign(std::istreambuf_iterator<char>(in), {});
        ::stat(entry.path().c_str(), &state.status);
    }
    return states;
}

// Waits until the log text after `from` matches the pattern; false at the time limit.
bool WaitForLogAfter(const testsupport::BridgeWindow& bridge, qsizetype from,
                     const QString& pattern)
{
    // The log is read afresh on each try. Cutting it at a position taken earlier keeps the
    // start-up and login lines out of the comparison.
    return testsupport::WaitUntil([&] { return e2e::MatchesLog(bridge.Log().mid(from), pattern); });
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data" added. The
// tests share no state: each run makes its own folder and its own bridge.
class MaildropAnswersTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void beforeLogin_data();
    void beforeLogin();
    void deleteKeepsTheMessage();
    void uniqueIdsStayTheSame();
    void fileRemovedSinceTheSearch_data();
    void fileRemovedSinceTheSearch();
    void fileGrownSinceTheSearch();
    void sourceFilesStayAsTheyWere();
    void wholeListingOfManyEntriesReadSlowly_data();
    void wholeListingOfManyEntriesReadSlowly();
};

// The rows exist before any bridge does, so message numbers and sizes are written as placeholders,
// which answers() fills in once the files have been listed. The values of a row must be streamed
// in the order in which the columns are added here.
void MaildropAnswersTest::answers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("retrieval");  // RETR marks a retrieval, even when it fails; TOP does not

    // The log repeats a whole listing word for word, so the same text serves as the expected reply
    // and as part of the expected log.
    const QString list = "+OK 2 messages (<total> octets)\r\n1 <size1>\r\n2 <size2>\r\n.\r\n";
    const QString uidl = "+OK\r\n1 <uid>\r\n2 <uid>\r\n.\r\n";
    // The last column is worked out from the command, so a new RETR row expects an active
    // retrieval without saying so, including the rows in which RETR is refused.
    const auto row = [](const char* name, const QString& command, bool multiLine,
                        const QString& reply, const QString& log) {
        QTest::newRow(name) << command << multiLine << reply << log << command.startsWith("RETR");
    };
    row("STAT", "STAT", false, "+OK 2 <total>\r\n", "[STAT]\r\n+OK 2 <total>\r\n\r\n");
    row("LIST", "LIST", true, list, "[LIST]\r\n\r\n" + list + "\r\n");
    // An argument that is not one plain message number counts as no argument: "-1", "x" and "1 2"
    // all give the whole listing and not an error.
    row("LIST -1", "LIST -1", true, list, "[LIST]\r\n\r\n" + list + "\r\n");
    row("LIST word", "LIST x", true, list, "[LIST]\r\n\r\n" + list + "\r\n");
    row("LIST two numbers", "LIST 1 2", true, list, "[LIST]\r\n\r\n" + list + "\r\n");
    row("LIST 2", "LIST 2", false, "+OK 2 <size2>\r\n", "[LIST]\r\n\r\n+OK 2 <size2>\r\n\r\n");
    // The error names the index counted from zero, one less than the number asked for: 3 gives 2
    // and 0 gives -1. The log gets its heading but not the error reply.
    row("LIST 3 of 2", "LIST 3", false, "-ERR List index out of bounds (2)\r\n", "[LIST]\r\n\r\n");
    row("LIST 0", "LIST 0", false, "-ERR List index out of bounds (-1)\r\n", "[LIST]\r\n\r\n");
    // UIDL's heading carries the number asked for, with -1 standing for the whole listing. "UIDL
    // 0" is therefore logged as 0, although its error reply speaks of index -1.
    row("UIDL", "UIDL", true, uidl, "[UIDL:-1]\r\n\r\n" + uidl + "\r\n");
    row("UIDL word", "UIDL x", true, uidl, "[UIDL:-1]\r\n\r\n" + uidl + "\r\n");
    row("UIDL 2", "UIDL 2", false, "+OK 2 <uid>\r\n", "[UIDL:2]\r\n\r\n+OK 2 <uid>\r\n\r\n");
    row("UIDL 0", "UIDL 0", false, "-ERR List index out of bounds (-1)\r\n", "[UIDL:0]\r\n\r\n");
    row("UIDL 99", "UIDL 99", false, "-ERR List index out of bounds (98)\r\n", "[UIDL:99]\r\n\r\n");
    // The number comes from the listing, as only one.eml has a line starting with a dot. The log
    // gets a single line with number and size, not the message text.
    row("RETR with a dot line", "RETR <n:one>", true,
        "+OK <size:one> octets\r\n" + kOneWire + "\r\n.\r\n",
        "[RETR] Retrieving message #<n:one> [<size:one>]\r\n");
    // A RETR refused for its number leaves no log line, unlike LIST, UIDL and TOP, which write
    // their heading before refusing.
    row("RETR 0", "RETR 0", false, "-ERR List index out of bounds (-1)\r\n", "");
    row("RETR 7 of 2", "RETR 7", false, "-ERR List index out of bounds (6)\r\n", "");
    // The reply is the same for any number, even one far beyond the two messages, and always names
    // message 1.
    row("DELE 42", "DELE 42", false, "+OK message 1 deleted\r\n", "[DELE]\r\n+OK message 1 deleted\r\n");
    // The empty line after the header belongs to the reply even when no body lines are wanted, so
    // four lines follow the status: two header lines, the empty one and the final dot.
    row("TOP n 0: the header and its empty line", "TOP <n:one> 0", true,
        "+OK\r\nSubject: one\r\nFrom: a@example.org\r\n\r\n.\r\n", ">>>Top\r\n");
    // The second of the two body lines is the one with the dot, so this also shows that TOP
    // doubles a leading dot as RETR does.
    row("TOP n 2", "TOP <n:one> 2", true,
        "+OK\r\nSubject: one\r\nFrom: a@example.org\r\n\r\nbody 1\r\n..dot line\r\n.\r\n", ">>>Top\r\n");
    // A count larger than the body sends all of it. Unlike RETR, TOP puts no empty line before the
    // final dot, so the reply is two octets shorter after its status line.
    row("TOP n beyond the body", "TOP <n:one> 99", true, "+OK\r\n" + kOneWire + ".\r\n", ">>>Top\r\n");
    row("TOP without an empty line: all header", "TOP <n:two> 0", true,
        "+OK\r\n" + kTwoWire + ".\r\n", ">>>Top\r\n");
    row("TOP 3 of 2", "TOP 3 0", false, "-ERR List index out of bounds (2)\r\n", ">>>Top\r\n");
    row("NOOP", "NOOP", false, "+OK\r\n", "");
    // The server closes the connection after QUIT, so the expected log runs on to the disconnect
    // line.
    row("QUIT", "QUIT", false, "+OK OL POP3 bridge signing off (maildrop empty)\r\n",
        "+OK OL POP3 bridge signing off (maildrop empty)\r\n\r\n- disconnected\r\n\r\n");
}

// Logs in, sends the one command of the row, then compares the reply, the log text added since the
// login, the retrieval flag and the count of retrieved messages.
void MaildropAnswersTest::answers()
{
    QFETCH(QString, command);
    QFETCH(bool, multiLine);
    QFETCH(QString, reply);
    QFETCH(QString, log);
    QFETCH(bool, retrieval);
    AnswersBridge fixture;
    testsupport::BridgeWindow& bridge = fixture.bridge;
    testsupport::Pop3Session session(bridge.Port());
    QCOMPARE(session.LogIn(testsupport::kUser, testsupport::kPassword), "+OK Login OK\r\n");
    // The position is taken only after the login has reached the log. Otherwise a late login line
    // could land behind it and be compared with the command's own lines.
    QVERIFY(bridge.WaitForLog("- authenticated\r\n\r\n"));
    const qsizetype before = bridge.Log().size();

    const std::string line = fixture.Fill(command).toStdString();
    const QString got =
        QString::fromStdString(multiLine ? session.MultiLine(line) : session.Command(line));
    // The reply is matched as a pattern too, because the UIDL rows leave <uid> open.
    QVERIFY2(e2e::MatchesLog(got, fixture.Fill(reply)), qPrintable(e2e::Visible(got)));
    QVERIFY2(WaitForLogAfter(bridge, before, fixture.Fill(log)),
             qPrintable(e2e::Visible(bridge.Log().mid(before))));
    // The session is still open here, except after QUIT, so the flag is seen before a disconnect
    // could affect it.
    QCOMPARE(bridge.Window().Maildrop().RetrievalActive(), retrieval);
    // Only a RETR that sent its message counts.
    const bool sent = retrieval && got.startsWith("+OK ");
    QVERIFY(testsupport::WaitUntil(
        [&] { return bridge.Window().RetrievedCount == (sent ? 1 : 0); }));
}

void MaildropAnswersTest::beforeLogin_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("closes");

    QTest::newRow("QUIT") << "QUIT" << "+OK OL POP3 bridge signing off (maildrop empty)\r\n" << true;
    QTest::newRow("CAPA") << "CAPA" << "+OK Capability list follows\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n"
                          << false;
}

// The column "closes" decides two things: QUIT has a one-line reply and must end the connection,
// while CAPA's reply is read up to its final dot.
void MaildropAnswersTest::beforeLogin()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(bool, closes);
    AnswersBridge fixture;
    testsupport::Pop3Session session(fixture.bridge.Port());
    const std::string line = command.toStdString();
    const std::string got = closes ? session.Command(line) : session.MultiLine(line);
    QCOMPARE(QString::fromStdString(got), reply);
    if (closes) QVERIFY(session.Client().WaitClosed());
}

// Clients that delete after downloading get a positive answer, but nothing is removed: the count,
// the total, the listing and RETR stay as they were. This session is not ended with QUIT;
// sourceFilesStayAsTheyWere() checks the files after one that is.
void MaildropAnswersTest::deleteKeepsTheMessage()
{
    AnswersBridge fixture;
    testsupport::Pop3Session session(fixture.bridge.Port());
    session.LogIn(testsupport::kUser, testsupport::kPassword);
    QCOMPARE(session.Command("DELE 1"), "+OK message 1 deleted\r\n");
    QCOMPARE(session.Command("DELE 2"), "+OK message 1 deleted\r\n");
    QCOMPARE(session.Command("STAT"), fixture.Fill("+OK 2 <total>\r\n").toStdString());
    QCOMPARE(QString::fromStdString(session.MultiLine("LIST")),
             fixture.Fill("+OK 2 messages (<total> octets)\r\n1 <size1>\r\n2 <size2>\r\n.\r\n"));
    QVERIFY(QByteArray::fromStdString(session.MultiLine("RETR 1")).startsWith("+OK "));
    QVERIFY(std::filesystem::exists(fixture.folder.Path() / "one.eml"));
    QVERIFY(std::filesystem::exists(fixture.folder.Path() / "two.eml"));
}

// Unique-ids name the files, not the moment: the same on every connection and in the next run over
// the unchanged folder, so that a client keeping its mail on the server skips what it has.
void MaildropAnswersTest::uniqueIdsStayTheSame()
{
    AnswersBridge fixture;
    // Each call opens, uses and ends a connection of its own, so comparing two results compares
    // two connections. The port is passed in because it is asked for again after every start.
    const auto uidListing = [](int port) {
        testsupport::Pop3Session session(port);
        session.LogIn(testsupport::kUser, testsupport::kPassword);
        const QString listing = QString::fromStdString(session.MultiLine("UIDL"));
        const QString single = QString::fromStdString(session.Command("UIDL 2"));
        session.Command("QUIT");
        return std::pair{listing, single};
    };
    const auto [listing, single] = uidListing(fixture.bridge.Port());
    QVERIFY2(e2e::MatchesLog(listing, "+OK\r\n1 <uid>\r\n2 <uid>\r\n.\r\n"),
             qPrintable(e2e::Visible(listing)));
    const QStringList lines = listing.split("\r\n");
    // The first element is the status line, so lines[1] is "1 <uid>" and lines[2] is "2 <uid>".
    // Dropping two characters leaves the ids, which must differ between the two files.
    QVERIFY(lines[1].mid(2) != lines[2].mid(2));
    QCOMPARE(single, "+OK " + lines[2] + "\r\n");
    QCOMPARE(uidListing(fixture.bridge.Port()).first, listing);

    // The same window searches and starts again, so the ids must come out equal from a second
    // search and not merely be kept from the first.
    fixture.bridge.ClickStop();
    fixture.bridge.Search(fixture.folder.Path());
    fixture.bridge.Start();
    QCOMPARE(uidListing(fixture.bridge.Port()).first, listing);
    // A second window object over the same folder, with the first one still there, shows that the
    // ids do not depend on state held by one window.
    testsupport::BridgeWindow other(fixture.folder.Path());
    other.Start();
    QCOMPARE(uidListing(other.Port()).first, listing);
}

void MaildropAnswersTest::fileRemovedSinceTheSearch_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("log");

    // The reply names the message, the log the file.
    const QString cannotRead = "-ERR Cannot read message <n:one>: No such file or directory\r\n";
    // Fill() does not know <path>. The test puts it in itself, since the folder is only known once
    // the fixture exists.
    const QString cannotOpen = "Cannot open file \"<path>\". No such file or directory\r\n";
    QTest::newRow("RETR") << "RETR <n:one>" << cannotRead
                          << "[RETR] Retrieving message #<n:one> [<size:one>]\r\n" + cannotOpen;
    QTest::newRow("TOP") << "TOP <n:one> 0" << cannotRead << ">>>Top\r\n" + cannotOpen;
    // The size is the one the check found.
    QTest::newRow("LIST n") << "LIST <n:one>" << "+OK <n:one> <size:one>\r\n"
                            << "[LIST]\r\n\r\n+OK <n:one> <size:one>\r\n\r\n";
}

void MaildropAnswersTest::fileRemovedSinceTheSearch()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(QString, log);
    AnswersBridge fixture;
    const std::filesystem::path removed = fixture.folder.Path() / "one.eml";
    // The bridge has already searched and started, so its list still holds the file and its size
    // while the disk no longer does.
    std::filesystem::remove(removed);
    testsupport::Pop3Session session(fixture.bridge.Port());
    session.LogIn(testsupport::kUser, testsupport::kPassword);
    QVERIFY(fixture.bridge.WaitForLog("- authenticated\r\n\r\n"));
    const qsizetype before = fixture.bridge.Log().size();

    // One line is read for every row: RETR and TOP are refused here, and LIST with a number has a
    // one-line answer anyway.
    QCOMPARE(QString::fromStdString(session.Command(fixture.Fill(command).toStdString())),
             fixture.Fill(reply));
    // The maildrop still has both messages; the other one is served as before.
    QCOMPARE(session.Command("STAT"), fixture.Fill("+OK 2 <total>\r\n").toStdString());
    QVERIFY(QByteArray::fromStdString(session.MultiLine(fixture.Fill("RETR <n:two>").toStdString()))
                .startsWith("+OK "));
    // The log is compared from just after the login to its end, so the lines of the STAT and RETR
    // sent above have to be part of the expected text.
    const QString afterwards =
        "[STAT]\r\n+OK 2 <total>\r\n\r\n[RETR] Retrieving message #<n:two> [<size:two>]\r\n";
    const QString expectedLog =
        fixture.Fill(log + afterwards).replace("<path>", QString::fromStdString(removed.string()));
    QVERIFY2(WaitForLogAfter(fixture.bridge, before, expectedLog),
             qPrintable(e2e::Visible(fixture.bridge.Log().mid(before))));
}

// A file changed since the search is not served: the client would be told one size and sent
// another. The listing still shows what the check found.
void MaildropAnswersTest::fileGrownSinceTheSearch()
{
    AnswersBridge fixture;
    const std::string added = "grown line\r\n";
    {
        // The inner block closes the stream, which writes the added line to disk before a client
        // connects.
        std::ofstream out(fixture.folder.Path() / "one.eml", std::ios::binary | std::ios::app);
        out << added;
    }
    testsupport::Pop3Session session(fixture.bridge.Port());
    session.LogIn(testsupport::kUser, testsupport::kPassword);

    QCOMPARE(session.Command("STAT"), fixture.Fill("+OK 2 <total>\r\n").toStdString());
    QCOMPARE(QString::fromStdString(session.Command(fixture.Fill("LIST <n:one>").toStdString())),
             fixture.Fill("+OK <n:one> <size:one>\r\n"));
    QCOMPARE(QString::fromStdString(session.MultiLine("LIST")),
             fixture.Fill("+OK 2 messages (<total> octets)\r\n1 <size1>\r\n2 <size2>\r\n.\r\n"));
    // Only the retrieval is refused. Its answer is a single error line, hence Command and not
    // MultiLine.
    QCOMPARE(QString::fromStdString(session.Command(fixture.Fill("RETR <n:one>").toStdString())),
             fixture.Fill("-ERR Cannot read message <n:one>: it changed after the check\r\n"));
    QVERIFY(QByteArray::fromStdString(session.MultiLine(fixture.Fill("RETR <n:two>").toStdString()))
                .startsWith("+OK "));
}

// Sends every kind of command over two connections, including a DELE for each message followed by
// QUIT, stops the bridge, and then compares the folder with its state before the search.
void MaildropAnswersTest::sourceFilesStayAsTheyWere()
{
    testsupport::TempDir folder;
    e2e::WriteFixtures(e2e::EmlFixtures(), folder.Path());
    // Taken before the window exists, so that the search and the check are covered as well as the
    // serving.
    const auto before = Snapshot(folder.Path());
    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path());
    bridge.Start();
    const int count = static_cast<int>(bridge.Listed().size());
    {
        // The APOP attempt has a connection of its own, which is gone at the end of the block. Its
        // reply is not compared; what counts is that the files are unchanged after it.
        testsupport::Pop3Session apop(bridge.Port());
        apop.Command("APOP " + testsupport::kUser.toStdString() +
                     " 00000000000000000000000000000000");
        apop.Command("QUIT");
    }
    testsupport::Pop3Session session(bridge.Port());
    QCOMPARE(session.MultiLine("CAPA").substr(0, 3), "+OK");
    session.LogIn(testsupport::kUser, testsupport::kPassword);
    for (const char* command : {"STAT", "NOOP", "RSET", "LIST 1", "UIDL 1"})
        session.Command(command);
    session.MultiLine("LIST");
    session.MultiLine("UIDL");
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        QCOMPARE(session.MultiLine("RETR " + number).substr(0, 4), "+OK ");
        QCOMPARE(session.MultiLine("TOP " + number + " 1").substr(0, 3), "+OK");
        QCOMPARE(session.Command("DELE " + number), "+OK message 1 deleted\r\n");
    }
    session.Command("QUIT");
    QVERIFY(session.Client().WaitClosed());
    // The downloading connection's disconnect has emptied the list, so Stop Bridge stops at once.
    QVERIFY(testsupport::WaitUntil([&] { return bridge.PanelText(0) == "Items: 0"; }));
    QTest::mouseClick(bridge.Window().btnStopServer, Qt::LeftButton);
    QVERIFY(!bridge.Serving());

    const auto after = Snapshot(folder.Path());
    // Equal sizes together with every earlier path found again mean that no file was added,
    // removed or renamed. A path that has gone makes at() throw.
    QCOMPARE(after.size(), before.size());
    for (const auto& [path, state] : before) QVERIFY2(after.at(path) == state, path.c_str());
}

void MaildropAnswersTest::wholeListingOfManyEntriesReadSlowly_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("LIST") << "LIST";
    QTest::newRow("UIDL") << "UIDL";
}

// A reply of thousands of lines goes out in many pieces while the client reads a line at a time
// and pauses: every byte as the list gives it, in order. The log holds the reply's start, whole
// lines, and counts the lines after it.
void MaildropAnswersTest::wholeListingOfManyEntriesReadSlowly()
{
    QFETCH(QString, command);
    constexpr int kEntries = 9000;  // LIST's reply then spans two pieces, UIDL's several
    testsupport::TempDir folder;
    // The subject length runs from 0 to 96 and starts over: m5 has five letters, m96 has 96 and
    // m97 none. The sizes in the listing therefore vary from line to line.
    for (int i = 0; i < kEntries; ++i)
        folder.Write("m" + std::to_string(i) + ".eml", "Subject: " + std::string(i % 97, 's') + "\r\n\r\nbody\r\n");
    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path());
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Start();
    const source::MessageList::Snapshot listed = bridge.Window().Delivery().Listed().Read();
    QCOMPARE(static_cast<int>(listed->Entries.size()), kEntries);
    // The expected reply is built from the bridge's own list, so this test is about the sending
    // and not about how sizes or ids are found.
    std::string expected = command == "LIST" ? "+OK " + std::to_string(kEntries) + " messages (" +
                                                   std::to_string(listed->MaildropSize) + " octets)\r\n"
                                             : std::string("+OK\r\n");
    for (std::size_t i = 0; i < listed->Entries.size(); ++i) {
        const source::MessageEntry& entry = listed->Entries[i];
        // The third entry with a size of 120 gives "3 120" for LIST; for UIDL its unique-id takes
        // the place of the size.
        expected += std::to_string(i + 1) + " " +
                    (command == "LIST" ? std::to_string(entry.Size) : std::string(entry.UniqueId.View())) + "\r\n";
    }
    expected += ".\r\n";

    testsupport::Pop3Session session(bridge.Port());
    QVERIFY(session.LogInWithTheTestAccount());
    QVERIFY(bridge.WaitForLog("- authenticated\r\n\r\n"));
    const qsizetype before = bridge.Log().size();
    // Sent without waiting for the reply, so that the loop below decides how fast it is read.
    session.Client().Send(command.toStdString() + "\r\n");
    // Nothing read at first, so that the server's writes wait for the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string got;
    // Ends at the final dot line. The size limit ends the loop as well if a faulty reply never
    // brings one.
    for (int lines = 0; !got.ends_with("\r\n.\r\n") && got.size() < 2 * expected.size(); ++lines) {
        const std::string line = session.Client().ReadLine();
        QVERIFY2(!line.empty(), "the bridge closed the connection");
        got += line;
        // Pauses after each thousandth line: the 9002 lines of a full reply (status, entries and
        // final dot) bring nine pauses.
        if (lines % 1000 == 999) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QVERIFY(got == expected);
    const QString heading = command == "LIST" ? QStringLiteral("[LIST]\r\n") : QStringLiteral("[UIDL:-1]\r\n");
    const QRegularExpression note(QStringLiteral("\\((\\d+) more lines sent\\)\r\n\r\n$"));
    QVERIFY(testsupport::WaitUntil([&] { return note.match(bridge.Log()).hasMatch(); }));
    const QString log = bridge.Log().mid(before);
    // Matched again on the cut text, since the offset found must count from the same place as the
    // start of this command's log.
    const QRegularExpressionMatch counted = note.match(log);
    QVERIFY(log.startsWith(heading + "\r\n"));
    // Skips the heading and the empty line after it. "[LIST]" with its line end is 8 characters,
    // so the logged reply starts at 10 and runs up to the note.
    const std::string start = log.mid(heading.size() + 2, counted.capturedStart() - heading.size() - 2).toStdString();
    // What was logged must be a true beginning of the reply and stop at the end of a line.
    QVERIFY(expected.starts_with(start) && start.ends_with("\r\n") && start.size() < expected.size());
    const std::string rest = expected.substr(start.size());
    // The final dot line counts too. If the log held the status line and 100 entries, the note
    // would have to say 8901, which is 9002 less 101.
    QCOMPARE(counted.captured(1).toLongLong(), static_cast<qlonglong>(std::count(rest.begin(), rest.end(), '\n')));
    // The connection must still take commands after the long reply, with no stray bytes left in
    // front of the next answer.
    QCOMPARE(session.Command("NOOP"), "+OK\r\n");
}

// The include after this is needed because a class with Q_OBJECT is defined in a source file:
// moc's output has to be compiled together with it.
QTEST_MAIN(MaildropAnswersTest)
#include "tst_maildrop_answers.moc"
