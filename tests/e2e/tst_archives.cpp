// Archives through the real window and real mail clients: a folder mixing every kind (.eml, .emlx,
// .msg, an mbox without extension, a .mbox with CR LF and a Content-Length, a Maildir with a
// sub-Maildir, an Apple Mail partial message) searched with "All mail files" arrives whole, each
// message as the bytes it should be; each single type lists only its kind; an mbox message keeps
// its unique-id when mail is added to its file; a message past 2 GiB into an mbox is served whole;
// an mbox of hundreds of messages, checked in groups while its index is still read, lists every
// message once in file order, each served as itself.
#include <QAbstractItemModel>
#include <QByteArray>
#include <QCheckBox>
#include <QListView>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "gui/main_window.h"
#include "msg/convert.h"
#include "tests/e2e/client_process.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/bridge_window.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { Eml, Emlx, Msg, Mbox, Maildir };

// One message of the folder: where it is listed (relative to the folder, " — message N" after an
// mbox's path) and the bytes it is served as, before the line rules.
struct Expected {
    Kind Of;
    std::string Label;
    std::string Served;
};

const std::string kDash = " \u2014 message ";

std::string EmlxFile(const std::string& message)
{
    return std::to_string(message.size()) + "\n" + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
}

// A partial message as Apple Mail writes it: the count, padded with spaces, is the whole
// message's size, attachments included, and so runs past the file.
std::string PartialEmlxFile(const std::string& message, std::size_t wholeSize)
{
    return std::to_string(wholeSize) + "     \n" + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
           "PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>flags</key>\n\t<integer>8590195713</integer>\n</dict>\n</plist>\n";
}

// An attachment's base64 in lines of 76, each ended by LF but the last.
std::string Base64Lines(const std::string& bytes)
{
    const std::string encoded = QByteArray::fromStdString(bytes).toBase64().toStdString();
    std::string lines;
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        lines += (at ? "\n" : "") + encoded.substr(at, 76);
    return lines;
}

// Thunderbird's "Inbox": LF, a "From " line in a body after a non-empty line (no separator), a
// quoted ">From ", a last message without a final break.
const std::string kInbox =
    "From alice@example.org Mon Jan  1 00:00:00 2024\n"
    "From: alice@example.org\n"
    "Subject: first\n"
    "\n"
    "Hello\n"
    "From here on, a line that separates nothing\n"
    ">From the quoted line\n"
    "\n"
    "From bob@example.org Mon Jan  1 00:00:01 2024\n"
    "From: bob@example.org\n"
    "Subject: second\n"
    "\n"
    ">>From twice quoted\n"
    "last line without a break";
const std::vector<std::string> kInboxServed = {
    "From: alice@example.org\nSubject: first\n\nHello\n"
    "From here on, a line that separates nothing\nFrom the quoted line\n",
    "From: bob@example.org\nSubject: second\n\n>From twice quoted\nlast line without a break"};

// A body whose "From " line after an empty line would split it, were its Content-Length not
// honoured.
const std::string kCountedBody = "Body line\r\n\r\nFrom inside the body, kept whole\r\n";
const std::string kCountedMessage = "From: carol@example.org\r\nSubject: counted\r\nContent-Length: " +
                                    std::to_string(kCountedBody.size()) + "\r\n\r\n" + kCountedBody;
const std::string kQuotedMessage =
    "From: dave@example.org\r\nSubject: quoted\r\n\r\n"
    ">From one\r\n>>From two\r\n>>>From three\r\n> From no quoting\r\n>From\r\n";
const std::string kArchiveMbox = "From carol@example.org Tue Jan  2 00:00:00 2024\r\n" +
                                 kCountedMessage + "\r\n" +
                                 "From dave@example.org Tue Jan  2 00:00:01 2024\r\n" +
                                 kQuotedMessage + "\r\n";
const std::vector<std::string> kArchiveServed = {
    kCountedMessage,
    "From: dave@example.org\r\nSubject: quoted\r\n\r\n"
    "From one\r\n>From two\r\n>>From three\r\n> From no quoting\r\n>From\r\n"};

const std::string kPdf = "%PDF-1.4\n\x01\x02\xFF binary \xE2\x82\xAC and more bytes to fill two "
                         "base64 lines of the rebuilt part\n%%EOF\n";

std::string PartialMessage(const std::string& pdfBody)
{
    return "From: erin@example.org\n"
           "Subject: partial\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n"
           "\n"
           "--b\n"
           "Content-Type: text/plain\n"
           "\n"
           "See the attachments.\n"
           "--b\n"
           "Content-Type: application/pdf; name=\"file.pdf\"\n"
           "Content-Transfer-Encoding: base64\n"
           "X-Apple-Content-Length: 140\n"
           "\n" +
           pdfBody +
           "\n--b\n"
           "Content-Type: application/pdf; name=\"gone.pdf\"\n"
           "Content-Transfer-Encoding: base64\n"
           "X-Apple-Content-Length: 30\n"
           "\n"
           "\n--b--\n";
}

const std::string kPartialRelative = "Apple/INBOX.mbox/Messages/12.partial.emlx";
const std::string kMissingPart = "MIME section 3: its attachment is missing";

// Every kind in one folder, with files no type takes beside them.
class MixedFolder {
public:
    MixedFolder()
    {
        Add(Kind::Eml, "plain.eml", "From: ann@example.org\r\nSubject: plain\r\n\r\nA line\r\n"
                                     ".a line with a dot\r\n");
        const std::string emlx = "From: ann@example.org\nSubject: emlx\n\nbody\n";
        dir_.Write("apple.emlx", EmlxFile(emlx));
        expected_.push_back({Kind::Emlx, "apple.emlx", emlx});
        const std::string outlook =
            msgfixture::WriteMsg(msgfixture::TypicalMessage(1, 3000));
        dir_.Write("outlook.msg", outlook);
        expected_.push_back({Kind::Msg, "outlook.msg", msg::ConvertMsg(outlook, "outlook.msg").Mime});

        dir_.Write("Thunderbird/Inbox", kInbox);
        dir_.Write("Thunderbird/Inbox.msf", "// an index file, no mail\n");
        dir_.Write("Thunderbird/notes", "a file without extension that is no mbox\n");
        for (std::size_t i = 0; i < kInboxServed.size(); ++i)
            expected_.push_back(
                {Kind::Mbox, "Thunderbird/Inbox" + kDash + std::to_string(i + 1), kInboxServed[i]});
        dir_.Write("Archive.mbox", kArchiveMbox);
        for (std::size_t i = 0; i < kArchiveServed.size(); ++i)
            expected_.push_back(
                {Kind::Mbox, "Archive.mbox" + kDash + std::to_string(i + 1), kArchiveServed[i]});

        Add(Kind::Maildir, "Mail/cur/1700000000.1.host:2,S",
            "From: frank@example.org\nSubject: seen\n\nread already\n");
        Add(Kind::Maildir, "Mail/new/1700000001.2.host", "From: frank@example.org\nSubject: new\n\n");
        dir_.Write("Mail/tmp/1700000002.3.host", "From: frank@example.org\nSubject: unfinished\n");
        dir_.Write("Mail/cur/.hidden", "From: nobody\n\nnot a message\n");
        Add(Kind::Maildir, "Mail/.Work/cur/1700000003.4.host:2,",
            "From: gina@example.org\nSubject: work\n\nin a sub-Maildir\n");
        fs::create_directories(dir_.Path() / "Mail/.Work/new");
        dir_.Write("Mail/.Work/tmp/1700000005.6.host", "Subject: unfinished too\n");

        dir_.Write(kPartialRelative,
                   PartialEmlxFile(PartialMessage(""), PartialMessage(Base64Lines(kPdf)).size()));
        dir_.Write("Apple/INBOX.mbox/Attachments/12/2/file.pdf", kPdf);
        dir_.Write("Apple/INBOX.mbox/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
        expected_.push_back({Kind::Emlx, kPartialRelative, PartialMessage(Base64Lines(kPdf))});
    }

    const fs::path& Path() const { return dir_.Path(); }
    const std::vector<Expected>& Messages() const { return expected_; }

private:
    void Add(Kind kind, const std::string& relative, const std::string& bytes)
    {
        dir_.Write(relative, bytes);
        expected_.push_back({kind, relative, bytes});
    }

    testsupport::TempDir dir_;
    std::vector<Expected> expected_;
};

// What ListBox1 shows, row by row, relative to folder.
std::vector<std::string> ShownLabels(TForm2& window, const fs::path& folder)
{
    const std::string prefix = folder.string() + "/";
    const QAbstractItemModel& model = *window.ListBox1->model();
    std::vector<std::string> labels;
    for (int row = 0; row < model.rowCount(); ++row) {
        std::string label = model.data(model.index(row, 0)).toString().toStdString();
        if (label.starts_with(prefix)) label.erase(0, prefix.size());
        labels.push_back(label);
    }
    return labels;
}

const Expected& ExpectedFor(const std::vector<Expected>& messages, const std::string& label)
{
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const Expected& m) { return m.Label == label; });
    if (found == messages.end()) throw std::runtime_error("nothing expected for " + label);
    return *found;
}

// What a client hands on for a message served as these bytes: every line (cut at CR LF, CR or
// LF) ended by lineEnd, then RETR's added empty line.
std::string Arrival(const std::string& served, const std::string& lineEnd)
{
    std::string out;
    std::size_t start = 0;
    while (start < served.size()) {
        const std::size_t end = served.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            out += served.substr(start) + lineEnd;
            break;
        }
        out += served.substr(start, end - start) + lineEnd;
        start = end + (served.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out + lineEnd;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The unique-ids of the window's list, by label.
std::map<std::string, std::string> UniqueIds(testsupport::BridgeWindow& bridge, const fs::path& folder)
{
    const std::vector<std::string> labels = ShownLabels(bridge.Window(), folder);
    std::map<std::string, std::string> ids;
    for (std::size_t i = 0; i < labels.size(); ++i)
        ids[labels[i]] = bridge.Window().MessageList().Entry(static_cast<int>(i)).UniqueId;
    return ids;
}

// "uid n id" lines of poplib_measure.py, as n → id.
std::map<int, std::string> UidlOf(int port)
{
    const e2e::ClientRun run = e2e::RunClient(
        "/usr/bin/python3", {e2e::ClientScript("poplib_measure.py"), QString::number(port),
                             testsupport::kUser, testsupport::kPassword, "ids"});
    if (!run.finished || run.exitCode != 0)
        throw std::runtime_error("poplib_measure.py failed: " + run.output.toStdString());
    std::map<int, std::string> ids;
    for (const QByteArray& line : run.output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "uid") ids[words[1].toInt()] = words[2].toStdString();
    }
    return ids;
}

enum class Client { Poplib, Fetchmail };

e2e::ClientRun Download(Client client, int port, const fs::path& outDir)
{
    const QString out = QString::fromStdString(outDir.string());
    const QString portText = QString::number(port);
    if (client == Client::Poplib)
        return e2e::RunClient("/usr/bin/python3",
                              {e2e::ClientScript("poplib_download_listed.py"), portText,
                               testsupport::kUser, testsupport::kPassword, out});
    return e2e::RunClient(e2e::ClientScript("fetchmail_download.sh"),
                          {portText, testsupport::kUser, testsupport::kPassword, out, "keep"});
}

void WriteAt(int fd, std::uint64_t offset, const std::string& bytes)
{
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write the sparse mbox");
}

}  // namespace

Q_DECLARE_METATYPE(Client)
Q_DECLARE_METATYPE(std::set<Kind>)

class ArchivesTest : public QObject {
    Q_OBJECT

private slots:
    void everyKindArrivesAsItShould_data();
    void everyKindArrivesAsItShould();
    void eachTypeListsOnlyItsKind_data();
    void eachTypeListsOnlyItsKind();
    void mboxUniqueIdsStayWhenMailIsAdded();
    void messagePastTwoGibibytesIsServedWhole();
    void everyMessageOfALongMboxIsListedOnceInOrder();
};

void ArchivesTest::everyKindArrivesAsItShould_data()
{
    QTest::addColumn<Client>("client");
    QTest::newRow("poplib") << Client::Poplib;
    QTest::newRow("fetchmail") << Client::Fetchmail;
}

void ArchivesTest::everyKindArrivesAsItShould()
{
    QFETCH(Client, client);
    const MixedFolder folder;
    testsupport::TempDir received;
    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), "All mail files");
    TForm2& window = bridge.Window();

    const std::vector<std::string> labels = ShownLabels(window, folder.Path());
    std::set<std::string> wanted;
    for (const Expected& message : folder.Messages()) wanted.insert(message.Label);
    QCOMPARE(std::set<std::string>(labels.begin(), labels.end()), wanted);
    QCOMPARE(labels.size(), wanted.size());

    const fs::path partial = folder.Path() / kPartialRelative;
    QCOMPARE(window.CheckProblems().size(), std::size_t{1});
    QCOMPARE(window.CheckProblems()[0].Path, partial.string());
    QCOMPARE(window.CheckProblems()[0].Reason, kMissingPart);
    QVERIFY(!window.CheckProblems()[0].LeftOut);

    // A client's disconnect empties the list: the checked sizes are taken first.
    std::vector<qint64> checkedSizes;
    for (std::size_t i = 0; i < labels.size(); ++i)
        checkedSizes.push_back(window.MessageList().Entry(static_cast<int>(i)).Size);
    window.chbStopOnDisconnect->setChecked(true);
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const e2e::ClientRun run = Download(client, bridge.Port(), received.Path());
    QVERIFY2(run.finished, run.output.constData());
    QVERIFY2(run.exitCode == 0, run.output.constData());

    const std::string lineEnd = client == Client::Poplib ? "\r\n" : "\n";
    const std::map<int, qint64> listSizes = e2e::ListedSizes(run.output);
    int partialNumber = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string arrived = FileBytes(received.Path() / std::to_string(number));
        const std::string should = Arrival(ExpectedFor(folder.Messages(), labels[i]).Served, lineEnd);
        QVERIFY2(arrived == should, qPrintable(QStringLiteral("%1 arrived as\n%2\nnot as\n%3")
                                                   .arg(QString::fromStdString(labels[i]),
                                                        QString::fromStdString(arrived),
                                                        QString::fromStdString(should))));
        const qint64 octets = static_cast<qint64>(
            Arrival(ExpectedFor(folder.Messages(), labels[i]).Served, "\r\n").size());
        QCOMPARE(checkedSizes[i], octets);
        if (client == Client::Poplib) QCOMPARE(listSizes.at(number), octets);
        if (labels[i] == kPartialRelative) partialNumber = number;
    }
    QVERIFY(!fs::exists(received.Path() / std::to_string(labels.size() + 1)));
    QVERIFY(bridge.WaitForLog(QStringLiteral("Message #%1 (\"%2\") %3")
                                  .arg(partialNumber)
                                  .arg(QString::fromStdString(partial.string()),
                                       QString::fromStdString(kMissingPart))));
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
}

void ArchivesTest::eachTypeListsOnlyItsKind_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<std::set<Kind>>("kinds");
    QTest::newRow("*.EML") << "*.EML" << std::set<Kind>{Kind::Eml};
    // The partial message is an .emlx file too.
    QTest::newRow("*.EMLX") << "*.EMLX" << std::set<Kind>{Kind::Emlx};
    QTest::newRow("*.MSG") << "*.MSG" << std::set<Kind>{Kind::Msg};
    QTest::newRow("mbox files") << "mbox files" << std::set<Kind>{Kind::Mbox};
    QTest::newRow("Maildir folders") << "Maildir folders" << std::set<Kind>{Kind::Maildir};
}

void ArchivesTest::eachTypeListsOnlyItsKind()
{
    QFETCH(QString, fileType);
    QFETCH(std::set<Kind>, kinds);
    const MixedFolder folder;
    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), fileType);
    std::multiset<std::string> wanted;
    for (const Expected& message : folder.Messages())
        if (kinds.contains(message.Of)) wanted.insert(message.Label);
    const std::vector<std::string> labels = ShownLabels(bridge.Window(), folder.Path());
    QCOMPARE(std::multiset<std::string>(labels.begin(), labels.end()), wanted);
}

// Mail added to an mbox changes its size and time; the messages already there keep their ids, as
// a client that left them on the server must not fetch them again.
void ArchivesTest::mboxUniqueIdsStayWhenMailIsAdded()
{
    testsupport::TempDir folder;
    // As a writer leaves it: the last message ended by its line break.
    const fs::path inbox = folder.Write("Inbox", kInbox + "\n");
    testsupport::BridgeWindow bridge;
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Search(folder.Path(), "mbox files");
    const std::map<std::string, std::string> before = UniqueIds(bridge, folder.Path());
    QCOMPARE(before.size(), std::size_t{2});
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const std::map<int, std::string> servedBefore = UidlOf(bridge.Port());
    QVERIFY(bridge.WaitForLog("- disconnected"));
    bridge.ClickStop();

    {
        std::ofstream append(inbox, std::ios::binary | std::ios::app);
        append << "\nFrom carol@example.org Mon Jan  1 00:00:02 2024\n"
                  "From: carol@example.org\nSubject: third\n\nadded later\n";
    }
    bridge.Search(folder.Path(), "mbox files");
    const std::map<std::string, std::string> after = UniqueIds(bridge, folder.Path());
    QCOMPARE(after.size(), std::size_t{3});
    for (const auto& [label, id] : before) QVERIFY2(after.at(label) == id, label.c_str());
    const std::string added = after.at("Inbox" + kDash + "3");
    QVERIFY(added != before.at("Inbox" + kDash + "1") && added != before.at("Inbox" + kDash + "2"));

    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const std::map<int, std::string> servedAfter = UidlOf(bridge.Port());
    QCOMPARE(servedAfter.size(), std::size_t{3});
    std::set<std::string> afterIds;
    for (const auto& [n, id] : servedAfter) afterIds.insert(id);
    for (const auto& [n, id] : servedBefore) QVERIFY(afterIds.contains(id));
    QVERIFY(afterIds.contains(added));
}

// A sparse mbox of more than 2 GiB: the first message's counted body covers the gap, the next two
// begin past 2^31. Offsets and sizes must hold beyond 32 bits all the way to the client.
void ArchivesTest::messagePastTwoGibibytesIsServedWhole()
{
    testsupport::TempDir folder;
    const fs::path path = folder.Path() / "Large.mbox";
    const std::uint64_t secondStart = (std::uint64_t{1} << 31) + 12345;
    const std::string headerLines = "From: a@example.org\nSubject: before the gap\nContent-Length: ";
    std::string firstHead = "From a@example.org Mon Jan  1 00:00:00 2024\n" + headerLines;
    // The body runs to the LF that ends the gap; the separating empty line follows.
    std::uint64_t bodyLength = 0;
    for (int round = 0; round < 2; ++round) {
        const std::string head = firstHead + std::to_string(bodyLength) + "\n\n";
        bodyLength = secondStart - 1 - head.size();
    }
    firstHead += std::to_string(bodyLength) + "\n\n";
    QCOMPARE(firstHead.size() + bodyLength + 1, secondStart);
    const std::string second = "From b@example.org Mon Jan  1 00:00:01 2024\n"
                               "From: b@example.org\nSubject: past the gap\n\n"
                               ">From quoted\nbody\n"
                               "\n";
    const std::string third = "From c@example.org Mon Jan  1 00:00:02 2024\n"
                              "From: c@example.org\nSubject: last\n\nend without a break";
    {
        const base::UniqueFd file(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        QVERIFY(file.IsOpen());
        WriteAt(file.Get(), 0, firstHead);
        WriteAt(file.Get(), secondStart - 2, "\n\n");  // the body's last byte, the empty line
        WriteAt(file.Get(), secondStart, second + third);
    }
    QVERIFY(fs::file_size(path) > (std::uint64_t{1} << 31));

    testsupport::BridgeWindow bridge;
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Search(folder.Path(), "mbox files");
    const std::vector<std::string> labels = ShownLabels(bridge.Window(), folder.Path());
    QCOMPARE(labels, (std::vector<std::string>{"Large.mbox" + kDash + "1",
                                               "Large.mbox" + kDash + "2",
                                               "Large.mbox" + kDash + "3"}));
    // The gap's bytes on one line, its LF, RETR's empty line; CR LF for each header line.
    const std::string firstHeader = headerLines + std::to_string(bodyLength) + "\n\n";
    const auto headerLineCount = static_cast<std::int64_t>(std::count(firstHeader.begin(), firstHeader.end(), '\n'));
    const std::int64_t firstSize = bridge.Window().MessageList().Entry(0).Size;
    QCOMPARE(firstSize,
             static_cast<std::int64_t>(firstHeader.size() + bodyLength) + headerLineCount + 1 + 2);

    const std::vector<std::string> served = {
        "From: b@example.org\nSubject: past the gap\n\nFrom quoted\nbody\n",
        "From: c@example.org\nSubject: last\n\nend without a break"};
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    testsupport::TempDir received;
    const e2e::ClientRun run = e2e::RunClient(
        "/usr/bin/python3",
        {e2e::ClientScript("poplib_retrieve.py"), QString::number(bridge.Port()),
         testsupport::kUser, testsupport::kPassword,
         QString::fromStdString(received.Path().string()), "2", "3"});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    const std::map<int, qint64> listSizes = e2e::ListedSizes(run.output);
    QCOMPARE(listSizes.at(1), firstSize);
    for (int number = 2; number <= 3; ++number) {
        const std::string should = Arrival(served[static_cast<std::size_t>(number - 2)], "\r\n");
        QCOMPARE(FileBytes(received.Path() / std::to_string(number)), should);
        QCOMPARE(listSizes.at(number), static_cast<qint64>(should.size()));
    }
}

// The messages of an mbox reach the check in groups while its index is still being read; a group
// lost, doubled or put in the wrong slot shows as a label, a size or a message out of place.
void ArchivesTest::everyMessageOfALongMboxIsListedOnceInOrder()
{
    constexpr int kMessages = 300;  // several groups, the last one short
    testsupport::TempDir folder;
    std::string mbox;
    std::vector<std::string> served;
    std::vector<std::string> wantedLabels;
    for (int number = 1; number <= kMessages; ++number) {
        const std::string text = "From: a@example.org\nSubject: number " + std::to_string(number) +
                                 "\n\n" +
                                 std::string(static_cast<std::size_t>(number % 13) * 9, 'x') +
                                 "\nbody of " + std::to_string(number) + "\n";
        mbox += "From a@example.org Mon Jan  1 00:00:00 2024\n" + text + "\n";
        served.push_back(text);
        wantedLabels.push_back("Long.mbox" + kDash + std::to_string(number));
    }
    folder.Write("Long.mbox", mbox);

    testsupport::BridgeWindow bridge;
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Search(folder.Path(), "mbox files");
    QCOMPARE(ShownLabels(bridge.Window(), folder.Path()), wantedLabels);
    for (int row = 0; row < kMessages; ++row) {
        const std::string should = Arrival(served[static_cast<std::size_t>(row)], "\r\n");
        QCOMPARE(bridge.Window().MessageList().Entry(row).Size,
                 static_cast<std::int64_t>(should.size()));
    }

    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    testsupport::TempDir received;
    const std::vector<int> fetched = {1, 64, 65, 128, 129, kMessages};
    QStringList arguments{e2e::ClientScript("poplib_retrieve.py"), QString::number(bridge.Port()),
                          testsupport::kUser, testsupport::kPassword,
                          QString::fromStdString(received.Path().string())};
    for (const int number : fetched) arguments << QString::number(number);
    const e2e::ClientRun run = e2e::RunClient("/usr/bin/python3", arguments);
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    for (const int number : fetched) {
        QCOMPARE(FileBytes(received.Path() / std::to_string(number)),
                 Arrival(served[static_cast<std::size_t>(number - 1)], "\r\n"));
    }
}

QTEST_MAIN(ArchivesTest)
#include "tst_archives.moc"
