// A large message file whose lines all end in CR LF goes out as the file's own bytes, with the
// dots of dot-stuffing put in between: whatever its dots, framing or mark, the client receives
// exactly the lines the line rules give, a file changed since the search is refused (even one of
// the same size), and a client that leaves in the middle costs only its own connection.
#include <QtTest>

#include <filesystem>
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

constexpr std::size_t kMessageSize = 300 * 1024;

// A header, then body lines up to kMessageSize, every dotEvery-th of them a line that begins with
// "." (none when 0).
std::vector<std::string> MessageLines(std::size_t dotEvery)
{
    std::vector<std::string> lines = {"Subject: as it stands", "From: a@example.org", ""};
    std::size_t size = 0;
    for (std::size_t i = 1; size < kMessageSize; ++i) {
        std::string line =
            (dotEvery && i % dotEvery == 0 ? "." : "") + std::string(70, 'a' + i % 26);
        size += line.size() + 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string CrLfText(const std::vector<std::string>& lines, bool lastBreak = true)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    if (!lastBreak) text.resize(text.size() - 2);
    return text;
}

struct FileCase {
    std::string fileName;
    std::string bytes;
    std::vector<std::string> lines;  // what RETR must send, before the line rules
    bool sentAsItStands;             // the check found the lines unchanged
};

}  // namespace

Q_DECLARE_METATYPE(FileCase)

class FileSentAsItStandsTest : public QObject {
    Q_OBJECT

private slots:
    void aClientThatResetsInTheMiddleLeavesTheBridgeServing();
    void retrSendsExactlyTheLines_data();
    void retrSendsExactlyTheLines();
    void aFileRewrittenSinceTheSearchIsRefused();
};

void FileSentAsItStandsTest::retrSendsExactlyTheLines_data()
{
    QTest::addColumn<FileCase>("file");
    const std::vector<std::string> noDots = MessageLines(0);
    const std::vector<std::string> sparse = MessageLines(1500);  // runs sent from the file
    const std::vector<std::string> dense = MessageLines(4);      // parts read with their dots
    const std::vector<std::string> mixed = MessageLines(700);
    std::vector<std::string> dotFirst = noDots;
    dotFirst.front() = ".Subject: odd";
    std::string lfOnce = CrLfText(noDots);
    lfOnce.replace(lfOnce.find("\r\n\r\n"), 4, "\r\n\n");
    const std::string emlxMessage = CrLfText(sparse);
    const std::string emlx = std::to_string(emlxMessage.size()) + "\n" + emlxMessage +
                             "<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n";
    const QList<std::pair<const char*, FileCase>> cases = {
        {"NoDots", {"plain.eml", CrLfText(noDots), noDots, true}},
        {"SparseDots", {"sparse.eml", CrLfText(sparse), sparse, true}},
        {"DenseDots", {"dense.eml", CrLfText(dense), dense, true}},
        {"MixedDots", {"mixed.eml", CrLfText(mixed), mixed, true}},
        {"DotOnTheFirstLine", {"first.eml", CrLfText(dotFirst), dotFirst, true}},
        {"NoFinalBreak", {"open.eml", CrLfText(sparse, false), sparse, true}},
        {"Utf8Mark", {"mark.eml", "\xEF\xBB\xBF" + CrLfText(sparse), sparse, true}},
        {"EmlxFraming", {"framed.emlx", emlx, sparse, true}},
        {"OneLoneLf", {"lf.eml", lfOnce, noDots, false}},
    };
    for (const auto& [name, file] : cases) QTest::newRow(name) << file;
}

void FileSentAsItStandsTest::retrSendsExactlyTheLines()
{
    QFETCH(FileCase, file);
    testsupport::TempDir folder;
    folder.Write(file.fileName, file.bytes);
    BridgeWindow bridge;
    bridge.Search(folder.Path(), file.fileName.ends_with(".emlx") ? QStringLiteral("*.EMLX")
                                                                  : QStringLiteral("*.EML"));
    QCOMPARE(bridge.Listed().size(), 1u);
    QCOMPARE(bridge.Window().MessageList().Entry(0).Unchanged() != nullptr, file.sentAsItStands);
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    const std::string expected = ExpectedRetrReply(file.lines);
    QCOMPARE(client.Command("LIST 1"),
             "+OK 1 " + expected.substr(4, expected.find(' ', 4) - 4) + "\r\n");
    const std::string received = client.Retrieve(1);
    QVERIFY2(received == expected, qPrintable(QString::fromStdString(received.substr(0, 200))));
    // The next command on the same connection is answered: the reply ended where it should.
    QCOMPARE(client.Command("NOOP"), "+OK\r\n");
    bridge.ClickStop();
}

void FileSentAsItStandsTest::aFileRewrittenSinceTheSearchIsRefused()
{
    const std::vector<std::string> before = MessageLines(1500);
    std::vector<std::string> after = before;
    after.back() = std::string(after.back().size(), 'z');
    testsupport::TempDir folder;
    const fs::path file = folder.Write("changing.eml", CrLfText(before));
    BridgeWindow bridge(folder.Path());
    QVERIFY(bridge.Window().MessageList().Entry(0).Unchanged() != nullptr);
    const fs::file_time_type searched = fs::last_write_time(file);
    folder.Write("changing.eml", CrLfText(after));
    // Another time even where the file system's clock is coarse; the size stays the same.
    fs::last_write_time(file, searched + std::chrono::seconds(1));
    bridge.ClickStart();
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    QCOMPARE(client.Retrieve(1), testsupport::CannotReadReply(1, "it changed after the check"));
    QCOMPARE(client.Command("NOOP"), "+OK\r\n");
    bridge.ClickStop();
}

void FileSentAsItStandsTest::aClientThatResetsInTheMiddleLeavesTheBridgeServing()
{
    // Large enough that the system cannot take the whole reply before the reset.
    std::vector<std::string> lines = MessageLines(1500);
    const std::string body = CrLfText(lines);
    std::string large;
    while (large.size() < (std::size_t{32} << 20)) large += body;
    testsupport::TempDir folder;
    folder.Write("large.eml", large);
    folder.Write("small.eml", CrLfText(lines));
    BridgeWindow bridge(folder.Path());
    QVERIFY(bridge.Window().MessageList().Entry(bridge.NumberOf("large.eml") - 1).Unchanged() !=
            nullptr);
    bridge.ClickStart();
    {
        Pop3Session client(bridge.Port());
        QVERIFY(client.LogInWithTheTestAccount());
        client.Client().Send("RETR " + std::to_string(bridge.NumberOf("large.eml")) + "\r\n");
        client.Client().ReadBytes(std::size_t{1} << 20);
        client.Client().Reset();
    }
    QVERIFY(bridge.WaitForLog("EMessage: "));
    QVERIFY(bridge.Serving());
    Pop3Session next(bridge.Port());
    QVERIFY(next.LogInWithTheTestAccount());
    QCOMPARE(next.Retrieve(bridge.NumberOf("small.eml")), ExpectedRetrReply(lines));
    bridge.ClickStop();
}

QTEST_MAIN(FileSentAsItStandsTest)
#include "file_sent_as_it_stands_test.moc"
