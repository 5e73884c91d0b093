// An import the user can trust, through the real window and real mail clients: the check before
// serving and what it tells the user, sizes that match the octets clients receive, an unreadable
// file that no longer stops an import, a stop that tells the client why, the report of what went
// out, and unique-ids that let a client skip what it already has.
//
// The whole test runs as an ordinary user: root reads every file whatever its permissions.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "gui/main_window.h"
#include "delivery/not_mail_message.h"
#include "tests/e2e/client_process.h"
#include "tests/e2e/message_fixtures.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const e2e::MessageFixture& Fixture(const std::string& fileName)
{
    for (const auto* fixtures : {&e2e::EmlFixtures(), &e2e::EmlxFixtures()})
        for (const e2e::MessageFixture& fixture : *fixtures)
            if (fixture.fileName == fileName) return fixture;
    throw std::runtime_error("no fixture " + fileName);
}

// Leaves the file without any permission; false when this user still reads it.
bool MakeUnreadable(const fs::path& file)
{
    fs::permissions(file, fs::perms::none);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

// What poplib_measure.py printed: the STAT answer, every unique-id, and per message the listed
// size with the octets received, or the refusal.
struct Measured {
    int count = -1;
    qint64 maildropSize = -1;
    std::map<int, QString> uniqueIds;
    std::map<int, std::pair<qint64, qint64>> sizes;  // listed, received
    std::map<int, QString> refused;
    QByteArray failure;
};

// Empty (count -1) when poplib failed; its output is then in failure.
Measured Measure(int port, const QString& mode = QStringLiteral("sizes"))
{
    const e2e::ClientRun run = e2e::RunClient(
        "/usr/bin/python3", {e2e::ClientScript("poplib_measure.py"), QString::number(port),
                             testsupport::kUser, testsupport::kPassword, mode});
    Measured measured;
    if (!run.finished || run.exitCode != 0) {
        measured.failure = run.output;
        return measured;
    }
    for (const QString& line : QString::fromUtf8(run.output).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ');
        if (words[0] == "stat") {
            measured.count = words[1].toInt();
            measured.maildropSize = words[2].toLongLong();
        } else if (words[0] == "uid") {
            measured.uniqueIds[words[1].toInt()] = words[2];
        } else if (words[0] == "size") {
            measured.sizes[words[1].toInt()] = {words[2].toLongLong(), words[3].toLongLong()};
        } else if (words[0] == "refused") {
            measured.refused[words[1].toInt()] = line.section(' ', 2);
        }
    }
    return measured;
}

// curl over one connection: LIST, then every message into its own file. Per message, the listed
// size and the bytes curl wrote (its output is the message text, the doubled dots undone); empty
// when curl failed.
std::map<int, std::pair<qint64, qint64>> MeasureWithCurl(int port, int count,
                                                         const fs::path& outDir)
{
    const QString out = QString::fromStdString(outDir.string());
    const QString base = QStringLiteral("pop3://127.0.0.1:%1/").arg(port);
    QStringList arguments{"-s", "--max-time", "20", "-u",
                          testsupport::kUser + ":" + testsupport::kPassword};
    arguments << base << "-o" << out + "/list";
    for (int n = 1; n <= count; ++n)
        arguments << base + QString::number(n) << "-o" << out + "/" + QString::number(n);
    const e2e::ClientRun run = e2e::RunClient("curl", arguments);
    if (!run.finished || run.exitCode != 0) {
        qWarning("curl failed, exit code %d: %s", run.exitCode, run.output.constData());
        return {};
    }
    QFile listing(out + "/list");
    listing.open(QIODevice::ReadOnly);
    std::map<int, std::pair<qint64, qint64>> sizes;
    for (const QByteArray& line : listing.readAll().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 2) continue;
        const int n = words[0].toInt();
        sizes[n] = {words[1].toLongLong(), QFileInfo(out + "/" + QString::number(n)).size()};
    }
    return sizes;
}

QString Listing(const std::map<int, QString>& uniqueIds)
{
    QString text;
    for (const auto& [n, id] : uniqueIds) text += QString::number(n) + " " + id + "\n";
    return text;
}

int FilesIn(const fs::path& folder)
{
    return static_cast<int>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

class ImportTrustTest : public QObject {
    Q_OBJECT

private slots:
    void checkOfEachKind_data();
    void checkOfEachKind();
    void fileThatIsNotMailIsServedAsANoteHoldingIt_data();
    void fileThatIsNotMailIsServedAsANoteHoldingIt();
    void fileThatIsNotMailTooLargeForANoteGoesAsItStands();
    void manyAlikeProblemsAreCountedAfterTenListed();
    void unreadableFileDoesNotStopTheImport_data();
    void unreadableFileDoesNotStopTheImport();
    void stopDuringADownload();
    void secondRunDownloadsNothingNew();
};

void ImportTrustTest::checkOfEachKind_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<bool>("unreadable");
    // What RETR sends after its "+OK" line; none when left out.
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("problem");  // what CheckProblems() gives for it; none when fine
    QTest::addColumn<QString>("said");     // what the check line says of it; none when fine

    const auto fixtureRow = [](const char* name, const QString& fileType,
                               const std::string& fileName, const QString& problem) {
        const e2e::MessageFixture& fixture = Fixture(fileName);
        QTest::newRow(name) << fileType << QString::fromStdString(fileName)
                            << QByteArray::fromStdString(fixture.fileBytes) << false
                            << QByteArray::fromStdString(fixture.wire) << problem
                            << (problem.isEmpty() ? QString()
                                                  : QStringLiteral(" 1 has a problem."));
    };
    QTest::newRow("unreadable") << "*.EML"
                                << "locked.eml" << QByteArray("Subject: locked\r\n\r\nbody\r\n")
                                << true << QByteArray() << "cannot be read: Permission denied"
                                << " 1 file cannot be read and was left out.";
    // A client would show an empty file as a blank message.
    QTest::newRow("empty") << "*.EML"
                           << "empty.eml" << QByteArray() << false << QByteArray() << "empty"
                           << " 1 is empty and was left out.";
    fixtureRow("NUL inside", "*.EML", "nul.eml", "holds NUL bytes");
    fixtureRow("LF-only", "*.EML", "lf-only.eml", "");
    fixtureRow("UTF-16", "*.EML", "utf16le.eml", "");
    fixtureRow("UTF-16 big-endian", "*.EML", "utf16be.eml", "");
    // However odd its start, a file with a header field is mail and goes as it stands.
    QTest::newRow("byte-order mark before the header")
        << "*.EML"
        << "bom.eml" << QByteArray("\xEF\xBB\xBFSubject: marked\r\n\r\nbody\r\n") << false
        << QByteArray("Subject: marked\r\n\r\nbody\r\n\r\n.\r\n") << ""
        << "";
    QTest::newRow("first line a dot, then a header field")
        << "*.EML"
        << "dot.eml" << QByteArray(".\nSubject: after a dot\n\nbody\n") << false
        << QByteArray("..\r\nSubject: after a dot\r\n\r\nbody\r\n\r\n.\r\n") << ""
        << "";
    // A lone CR ends a line, on the wire and where the header is looked for.
    QTest::newRow("lines ended by lone CR, a header field on the second")
        << "*.EML"
        << "cr.eml" << QByteArray("note\rSubject: cr\r\rbody\r") << false
        << QByteArray("note\r\nSubject: cr\r\n\r\nbody\r\n\r\n.\r\n") << ""
        << "";
    // A count beyond the file's end frames nothing: the file is served whole, count line and all.
    fixtureRow("EMLX, count too big", "*.EMLX", "count-too-big.emlx",
               "its EMLX count line is missing or larger than the file; served whole");
    // A count past the end of a file that is not a partial message: it was cut short.
    QTest::newRow("EMLX, count past the file")
        << "*.EMLX"
        << "cut.emlx"
        << QByteArray(
               "900   \nSubject: cut\n\nbody\n<?xml version=\"1.0\"?>\n<plist "
               "version=\"1.0\">\n</plist>\n")
        << false << QByteArray("Subject: cut\r\n\r\nbody\r\n\r\n.\r\n")
        << "its EMLX count line is larger than the file; served up to its property list"
        << " 1 has a problem.";
    // A count that ends inside the message cuts it short: the user is told.
    QTest::newRow("EMLX, count too small")
        << "*.EMLX"
        << "count-too-small.emlx"
        << QByteArray("12\nSubject: short\n\nbody\n<?xml version=\"1.0\"?><plist/>\n") << false
        << QByteArray("Subject: sho\r\n\r\n.\r\n")
        << "its EMLX count line does not end where the property list begins; served as the count "
           "says"
        << " 1 has a problem.";
}

// Each kind of file beside one plain message: what the check tells the user, and for every served
// message the size LIST gives equals the octets poplib counts and the bytes curl writes.
void ImportTrustTest::checkOfEachKind()
{
    QFETCH(QString, fileType);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, fileBytes);
    QFETCH(bool, unreadable);
    QFETCH(QByteArray, wire);
    QFETCH(QString, problem);
    QFETCH(QString, said);
    const e2e::MessageFixture& companion =
        Fixture(fileType == "*.EML" ? "plain.eml" : "framed.emlx");
    testsupport::TempDir folder;
    e2e::WriteFixtures({companion}, folder.Path());
    const fs::path file = folder.Write(fileName.toStdString(), fileBytes.toStdString());
    if (unreadable && !MakeUnreadable(file)) QSKIP("this user reads files without permission");

    testsupport::BridgeWindow bridge;
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Search(folder.Path(), fileType);
    TForm2& window = bridge.Window();

    std::map<std::string, qint64> expectedSizes{
        {companion.fileName, e2e::ExactSize(companion.wire)}};
    if (!wire.isEmpty()) expectedSizes[fileName.toStdString()] = e2e::ExactSize(wire.toStdString());
    QCOMPARE(bridge.Listed().size(), expectedSizes.size());
    qint64 total = 0;
    for (const auto& [name, size] : expectedSizes) total += size;
    const int ready = static_cast<int>(expectedSizes.size());
    QString outcome = QStringLiteral("%1 %2 ready (%3 bytes).")
                          .arg(ready)
                          .arg(ready == 1 ? "message" : "messages")
                          .arg(total);
    outcome += said;
    if (!problem.isEmpty()) outcome += " <a href=\"problems\">Show…</a>";
    QCOMPARE(window.lblOutcome->text(), outcome);
    QCOMPARE(window.CheckProblems().size(), problem.isEmpty() ? 0u : 1u);
    if (!problem.isEmpty()) {
        const app::EntryProblem& found = window.CheckProblems().front();
        QCOMPARE(QString::fromStdString(found.Path), QString::fromStdString(file.string()));
        QCOMPARE(QString::fromStdString(found.Reason), problem);
        QCOMPARE(found.LeftOut, wire.isEmpty());
    }

    std::map<int, qint64> expectedByNumber;
    for (int n = 1; n <= static_cast<int>(expectedSizes.size()); ++n)
        expectedByNumber[n] = expectedSizes.at(fs::path(bridge.PathOf(n)).filename().string());
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const Measured measured = Measure(bridge.Port());
    QVERIFY2(measured.failure.isEmpty(), measured.failure.constData());
    QCOMPARE(measured.count, static_cast<int>(expectedSizes.size()));
    QCOMPARE(measured.maildropSize, total);
    QVERIFY(measured.refused.empty());
    // poplib's download emptied the maildrop: the next client needs a search of its own.
    QVERIFY(bridge.WaitForLog("- disconnected"));
    bridge.ClickStop();
    bridge.Search(folder.Path(), fileType);
    bridge.Start();
    testsupport::TempDir curlOut;
    const auto curlSizes = MeasureWithCurl(bridge.Port(), measured.count, curlOut.Path());
    QCOMPARE(curlSizes.size(), expectedByNumber.size());
    for (const auto& [n, size] : expectedByNumber) {
        const auto [listed, received] = measured.sizes.at(n);
        QCOMPARE(listed, size);
        QCOMPARE(received, size);
        QCOMPARE(curlSizes.at(n), std::pair(size, size));
    }
}

void ImportTrustTest::fileThatIsNotMailIsServedAsANoteHoldingIt_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::newRow("text with a line that needs a dot")
        << "notes.eml" << QByteArray("shopping list\n.milk\neggs\n");
    QTest::newRow("binary with NUL bytes")
        << "picture.eml" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\xFF\r\n", 20);
    // Attached as the file stands, not as the UTF-8 a mail file of UTF-16 is served as.
    QTest::newRow("UTF-16 text") << "utf16.eml" << QByteArray("\xFF\xFEh\0i\0\n\0", 8);
    QTest::newRow("a header field after the first empty line")
        << "late.eml" << QByteArray("\nSubject: too late\n\nbody\n");
    QTest::newRow("a header field after an empty line of lone CRs")
        << "late-cr.eml" << QByteArray("text\r\rSubject: too late\r");
    QTest::newRow("a header field beyond the first 64 KiB")
        << "long.eml" << QByteArray(70 * 1024, 'x') + "\nSubject: too far\n\nbody\n";
}

// A file with no header field would reach a client as a blank message: it goes as a note that
// names it, with the file attached byte for byte, at the size the check gave, and the check line
// counts it apart.
void ImportTrustTest::fileThatIsNotMailIsServedAsANoteHoldingIt()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, fileBytes);
    testsupport::TempDir folder;
    testsupport::TempDir received;
    e2e::WriteFixtures({Fixture("plain.eml")}, folder.Path());
    const fs::path file = folder.Write(fileName.toStdString(), fileBytes.toStdString());

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path());
    TForm2& window = bridge.Window();
    QCOMPARE(bridge.Listed().size(), 2u);
    QVERIFY2(window.lblOutcome->text().contains(
                 " 1 file was not mail and is served as an attachment. <a href=\"problems\">"),
             qPrintable(window.lblOutcome->text()));
    QCOMPARE(window.CheckProblems().size(), 1u);
    const app::EntryProblem& problem = window.CheckProblems().front();
    QCOMPARE(QString::fromStdString(problem.Path), QString::fromStdString(file.string()));
    QVERIFY(problem.Found == delivery::Finding::NotMail);
    QVERIFY(!problem.LeftOut);
    const int note = bridge.NumberOf(file.filename().string());

    bridge.Start();
    const e2e::ClientRun run =
        e2e::RunClient("/usr/bin/python3",
                       {e2e::ClientScript("poplib_download.py"), QString::number(bridge.Port()),
                        testsupport::kUser, testsupport::kPassword,
                        QString::fromStdString(received.Path().string())});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // STAT's total, from the check's sizes, is what poplib received.
    const QList<QByteArray> stat = run.output.trimmed().split(' ');
    QCOMPARE(stat.value(0), QByteArray("2"));
    qint64 octets = 0;
    for (const char* n : {"1", "2"})
        octets += static_cast<qint64>(fs::file_size(received.Path() / n));
    QCOMPARE(stat.value(1).toLongLong(), octets);

    const fs::path json = received.Path() / "readings.json";
    const e2e::ClientRun read =
        e2e::RunClient("/usr/bin/python3",
                       {e2e::ClientScript("mime_summary.py"), QString::fromStdString(json.string()),
                        QString::fromStdString((received.Path() / std::to_string(note)).string())});
    QVERIFY2(read.finished && read.exitCode == 0, read.output.constData());
    QFile readings(QString::fromStdString(json.string()));
    QVERIFY(readings.open(QIODevice::ReadOnly));
    const QJsonObject reading =
        QJsonDocument::fromJson(readings.readAll()).array().at(0).toObject();
    QCOMPARE(reading["subject"].toString(), fileName);
    // Nothing a client shows blank: a sender and the file's date beside its name.
    QVERIFY(!reading["from"].toString().isEmpty());
    QVERIFY(!reading["date"].toString().isEmpty());
    const QJsonArray parts = reading["parts"].toArray();
    QCOMPARE(parts.size(), 2);
    QVERIFY2(parts[0].toObject()["text"].toString().contains("The file \"" + fileName +
                                                             "\" is not a mail message"),
             qPrintable(parts[0].toObject()["text"].toString()));
    QCOMPARE(parts[1].toObject()["filename"].toString(), fileName);
    QCOMPARE(QByteArray::fromBase64(parts[1].toObject()["data"].toString().toLatin1()), fileBytes);
}

// A note holds its file in memory twice over (as read and in base64), on each checking thread: a
// large file without a header is served as it stands, and the user is told.
void ImportTrustTest::fileThatIsNotMailTooLargeForANoteGoesAsItStands()
{
    const std::string line(63, 'x');
    const auto lineCount = static_cast<std::size_t>(delivery::kLargestNotMailNote / 64 + 1);
    std::string bytes;
    bytes.reserve(lineCount * 64);
    for (std::size_t i = 0; i < lineCount; ++i) bytes += line + '\n';
    testsupport::TempDir folder;
    folder.Write("dump.eml", bytes);

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path());
    QCOMPARE(bridge.Listed().size(), 1u);
    QCOMPARE(bridge.Window().CheckProblems().size(), 1u);
    const app::EntryProblem& problem = bridge.Window().CheckProblems().front();
    QVERIFY(problem.Found == delivery::Finding::Mail);
    QVERIFY2(QString::fromStdString(problem.Reason)
                 .contains("too large for a note holding it, so served as it stands"),
             problem.Reason.c_str());
    QCOMPARE(bridge.Window().MessageList().MaildropSize(),
             testsupport::ExactSize(std::vector<std::string>(lineCount, line)));
}

// A problem that many messages share is listed for ten of them and counted for all, so that the
// list stays short whatever the folder holds.
void ImportTrustTest::manyAlikeProblemsAreCountedAfterTenListed()
{
    testsupport::TempDir folder;
    constexpr int kAlike = 14;
    for (int i = 0; i < kAlike; ++i)
        folder.Write("nul" + std::to_string(i) + ".eml",
                     std::string("Subject: nul\r\n\r\na\0b\r\n", 21));
    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), "*.EML");
    TForm2& window = bridge.Window();
    QCOMPARE(window.CheckProblems().size(), std::size_t{10});
    QVERIFY2(window.lblOutcome->text().contains(QStringLiteral("14 have a problem.")),
             qPrintable(window.lblOutcome->text()));
    QCOMPARE(bridge.Listed().size(), std::size_t{kAlike});
}

void ImportTrustTest::unreadableFileDoesNotStopTheImport_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("poplib") << "poplib";
    QTest::newRow("fetchmail") << "fetchmail";
}

// The unreadable file is left out at the search, so the client's import of the others runs to its
// end, and the report says all of them went out.
void ImportTrustTest::unreadableFileDoesNotStopTheImport()
{
    QFETCH(QString, client);
    testsupport::TempDir folder;
    testsupport::TempDir received;
    const std::vector<e2e::MessageFixture> readable{Fixture("plain.eml"), Fixture("lf-only.eml"),
                                                    Fixture("utf16le.eml")};
    e2e::WriteFixtures(readable, folder.Path());
    if (!MakeUnreadable(folder.Write("locked.eml", "Subject: locked\r\n\r\nbody\r\n")))
        QSKIP("this user reads files without permission");

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path());
    QCOMPARE(bridge.Listed().size(), readable.size());
    QVERIFY(bridge.Window().chbStopOnDisconnect->isChecked());
    bridge.Start();
    const QString out = QString::fromStdString(received.Path().string());
    const QString port = QString::number(bridge.Port());
    const e2e::ClientRun run =
        client == "poplib"
            ? e2e::RunClient("/usr/bin/python3", {e2e::ClientScript("poplib_download.py"), port,
                                                  testsupport::kUser, testsupport::kPassword, out})
            : e2e::RunClient(e2e::ClientScript("fetchmail_download.sh"),
                             {port, testsupport::kUser, testsupport::kPassword, out});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    QVERIFY2(!run.output.contains("not the expected length"), run.output.constData());
    QCOMPARE(FilesIn(received.Path()), static_cast<int>(readable.size()));

    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QCOMPARE(bridge.Log().count("Sent 3 of 3 messages\r\n"), 1);  // the stop does not repeat it
    QVERIFY(!bridge.Log().contains("Cannot open"));
    QCOMPARE(bridge.Window().lblOutcome->text(), "Sent 3 of 3 messages");
}

// Stop Bridge pressed while poplib downloads: its next RETR is refused with the reason, it quits,
// and the report shows the import was partial.
void ImportTrustTest::stopDuringADownload()
{
    testsupport::TempDir folder;
    e2e::WriteFixtures({Fixture("plain.eml"), Fixture("dots.eml"), Fixture("lf-only.eml")},
                       folder.Path());
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    bridge.Start();

    QProcess poplib;
    poplib.setProcessChannelMode(QProcess::MergedChannels);
    poplib.start("/usr/bin/python3",
                 {e2e::ClientScript("poplib_pause.py"), QString::number(bridge.Port()),
                  testsupport::kUser, testsupport::kPassword});
    QByteArray output;
    QVERIFY(testsupport::WaitUntil([&] {
        output += poplib.readAll();
        return output.contains("retrieved 1\n") || poplib.state() == QProcess::NotRunning;
    }));
    QVERIFY2(output == "retrieved 1\n", output.constData());
    QVERIFY(bridge.WaitForLog("[RETR] Retrieving message #1 ["));
    bridge.ClickStop();
    QCOMPARE(window.State(), TForm2::WindowState::StopRequested);
    QCOMPARE(window.btnStopServer->text(), "Stop Now");
    QVERIFY(bridge.Serving());

    poplib.write("\n");
    QVERIFY(testsupport::WaitUntil([&] { return poplib.state() == QProcess::NotRunning; }));
    output += poplib.readAll();
    QCOMPARE(poplib.exitCode(), 0);
    QCOMPARE(output, QByteArray("retrieved 1\nrefused 2 -ERR The bridge is stopping\n"));
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QCOMPARE(bridge.Log().count("Sent 1 of 3 messages\r\n"), 1);  // the stop does not repeat it
    QCOMPARE(window.lblOutcome->text(), "Sent 1 of 3 messages");
    QCOMPARE(window.State(), TForm2::WindowState::Idle);
}

// Two runs over the unchanged folder give the same unique-ids, on every connection, so getmail,
// keeping what it has seen, downloads nothing the second time.
void ImportTrustTest::secondRunDownloadsNothingNew()
{
    if (QStandardPaths::findExecutable("getmail").isEmpty()) QSKIP("getmail is not installed");
    testsupport::TempDir folder;
    testsupport::TempDir getmailState;
    testsupport::TempDir maildir;
    const fs::path delivered = maildir.Path() / "inbox";
    e2e::WriteFixtures({Fixture("plain.eml"), Fixture("lf-only.eml"), Fixture("utf16le.eml")},
                       folder.Path());
    testsupport::BridgeWindow bridge(folder.Path());
    bridge.Start();
    const int port = bridge.Port();
    const auto runGetmail = [&] {
        return e2e::RunClient(e2e::ClientScript("getmail_download.sh"),
                              {QString::number(port), testsupport::kUser, testsupport::kPassword,
                               QString::fromStdString(getmailState.Path().string()),
                               QString::fromStdString(delivered.string())});
    };

    const QString firstIds = Listing(Measure(port, "ids").uniqueIds);
    QCOMPARE(firstIds.count('\n'), 3);
    for (const QString& line : firstIds.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(QRegularExpression("^[1-3] [0-9a-f]{32}$").match(line).hasMatch(),
                 qPrintable(line));
    QCOMPARE(Listing(Measure(port, "ids").uniqueIds), firstIds);
    const e2e::ClientRun first = runGetmail();
    QVERIFY2(first.finished && first.exitCode == 0, first.output.constData());
    QCOMPARE(FilesIn(delivered / "new"), 3);
    QVERIFY(bridge.WaitForLog("Sent 3 of 3 messages"));
    bridge.ClickStop();

    bridge.Search(folder.Path());
    bridge.Start(testsupport::kUser, testsupport::kPassword, port);
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    QCOMPARE(Listing(Measure(port, "ids").uniqueIds), firstIds);
    const e2e::ClientRun second = runGetmail();
    QVERIFY2(second.finished && second.exitCode == 0, second.output.constData());
    QCOMPARE(FilesIn(delivered / "new"), 3);
    QVERIFY2(!bridge.Log().contains("[RETR]"), qPrintable(bridge.Log()));
    bridge.ClickStop();
}

int main(int argc, char** argv)
{
    if (!e2e::GiveUpRoot()) {
        std::fprintf(stderr, "cannot give up root\n");
        return 1;
    }
    QApplication application(argc, argv);
    ImportTrustTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_import_trust.moc"
