// Outlook .msg files downloaded through the window's bridge by real clients arrive as the mail
// they hold: Python's email package, parsing what each client received, must see the subject,
// people, date, bodies and attachments of every file, and a file that cannot be converted must
// arrive as a note with the original attached and be listed among the check's problems. A signed
// message's signature still verifies (openssl smime) once downloaded.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "tests/e2e/client_process.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/bridge_window.h"
#include "tests/support/temp_dir.h"

namespace {

using msgfixture::MessageFixture;
using msgfixture::Properties;
namespace tag = msgfixture::tag;

constexpr std::int64_t kSubmitted = 1700000000;  // Tue, 14 Nov 2023 22:13:20 +0000
// The same moment as kSubmitted, as a mail header writes it. Change the two together.
const QString kSubmittedDate = QStringLiteral("Tue, 14 Nov 2023 22:13:20 +0000");

// What a reader sees of one leaf part: its text for text parts, its bytes for the others, the
// message inside for an attached one.
struct ExpectedPart;

// The vector may name ExpectedPart before that type is complete, which the standard allows as long
// as it is completed before the vector's members are used. The two types refer to each other
// because a message can hold a message.
struct ExpectedReading {
    QString Subject;
    QString From;
    QString To;
    QString Cc;
    QString Date;
    std::vector<ExpectedPart> Parts;
};

// PartDifferences() compares only one kind of content: Message if it is set, otherwise Text when
// the type starts with "text/", otherwise Data. A value in another field is not looked at.
struct ExpectedPart {
    QString Type;
    QString FileName;
    QString Text;
    QByteArray Data;
    std::shared_ptr<ExpectedReading> Message;
};

// The bytes to serve together with what a reader must see in them. FileName also links a listed
// path back to its expected reading.
struct OutlookFixture {
    std::string FileName;
    std::string FileBytes;
    ExpectedReading Reading;
};

// Gives 40 rounds of 256 values, 10240 bytes, with zero bytes, lone line ends and values above 127
// among them. An attachment altered as text on the way would not compare equal.
std::string AllByteValues()
{
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
}

// A sent message from Ann to Bob with Carol copied.
MessageFixture SentMessage(const std::string& subject)
{
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, subject)
        .Unicode(tag::kSenderName, "Ann Example")
        .Unicode(tag::kSenderSmtpAddress, "ann@example.org")
        .Time(tag::kClientSubmitTime, kSubmitted);
    // Recipient type 1 is To and type 2 is Cc, so Bob and Carol end up in different headers of
    // SentReading().
    message.Recipients = {Properties()
                              .Long(tag::kRecipientType, 1)
                              .Unicode(tag::kDisplayName, "Bob Example")
                              .Unicode(tag::kSmtpAddress, "bob@example.org"),
                          Properties()
                              .Long(tag::kRecipientType, 2)
                              .Unicode(tag::kDisplayName, "Carol Example")
                              .Unicode(tag::kSmtpAddress, "carol@example.org")};
    return message;
}

// The counterpart of SentMessage(): the people and the date written there as properties are
// expected here as headers, so a change in one needs the same change in the other.
ExpectedReading SentReading(const QString& subject, std::vector<ExpectedPart> parts)
{
    return {subject,
            "Ann Example <ann@example.org>",
            "Bob Example <bob@example.org>",
            "Carol Example <carol@example.org>",
            kSubmittedDate,
            std::move(parts)};
}

ExpectedPart Text(const QString& type, const QString& text)
{
    // The values follow the member order of ExpectedPart: type, file name, text, data, message.
    return {type, {}, text, {}, nullptr};
}

ExpectedPart Attachment(const QString& type, const QString& fileName, const std::string& bytes)
{
    return {type, fileName, {}, QByteArray::fromStdString(bytes), nullptr};
}

// Works on a copy, so the result has to be used. Attach method 1 stores the bytes in the file
// itself, and the null pointer says that no inner message belongs to the attachment. No MIME type
// is stored.
MessageFixture WithAttachment(MessageFixture message, const std::string& longName,
                           const std::string& bytes)
{
    message.Attachments.push_back({Properties()
                                       .Long(tag::kAttachMethod, 1)
                                       .Unicode(tag::kAttachLongFileName, longName)
                                       .Binary(tag::kAttachData, bytes),
                                   nullptr});
    return message;
}

OutlookFixture Plain()
{
    MessageFixture message = SentMessage("Plain text only");
    // The line starting with a dot must arrive with one dot: the server doubles it for the
    // transfer and the client takes the extra one off. The reading has plain line feeds and no
    // line end after the last line.
    message.Props.Unicode(tag::kBody, "First line\r\n.A line that starts with a dot\r\n");
    return {"plain.msg", msgfixture::WriteMsg(message),
            SentReading("Plain text only",
                        {Text("text/plain", "First line\n.A line that starts with a dot")})};
}

OutlookFixture HtmlOnly()
{
    MessageFixture message = SentMessage("HTML only");
    // In code page 1252 the byte E9 is "é". The HTML is stored as raw bytes and comes out right
    // only if the declared code page is used.
    message.Props.Long(tag::kInternetCodePage, 1252)
        .Binary(tag::kHtml, "<html><body><p>The HTML \xE9t\xE9</p></body></html>");
    return {"html.msg", msgfixture::WriteMsg(message),
            SentReading("HTML only",
                        {Text("text/html", "<html><body><p>The HTML été</p></body></html>")})};
}

OutlookFixture PlainAndHtml()
{
    MessageFixture message = SentMessage("Plain and HTML");
    // Code page 65001 is UTF-8. Both bodies are present, so both must arrive, the plain text
    // first.
    message.Props.Unicode(tag::kBody, "The plain text\r\n")
        .Long(tag::kInternetCodePage, 65001)
        .Binary(tag::kHtml, "<p>The <b>HTML</b> text</p>");
    // The upper-case extension is deliberate variety: the names end in .msg, .MSG and .Msg, and
    // one search for "*.MSG" has to find them all.
    return {"plain-and-html.MSG", msgfixture::WriteMsg(message),
            SentReading("Plain and HTML", {Text("text/plain", "The plain text"),
                                           Text("text/html", "<p>The <b>HTML</b> text</p>")})};
}

// The RTF wraps an HTML body: \fromhtml1 marks it, the htmltag groups hold the original tags, and
// what stands between \htmlrtf and \htmlrtf0 is for RTF readers only and must be dropped.
OutlookFixture HtmlInCompressedRtf()
{
    MessageFixture message = SentMessage("HTML inside RTF");
    // The stored plain text says "world" and the RTF says "w\'f6rld", which is "wörld" in code
    // page 1252. The two parts expected below can therefore not have been made from the same
    // source.
    message.Props.Unicode(tag::kBody, "Hello world\r\n")
        .Binary(tag::kRtfCompressed,
                msgfixture::CompressRtf(
                    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                    "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}{\\*\\htmltag64 <p>}\\htmlrtf "
                    "{\\htmlrtf0 "
                    "Hello w\\'f6rld}\\htmlrtf0 {\\*\\htmltag72 </p>}{\\*\\htmltag42 </body>}"
                    "{\\*\\htmltag27 </html>}}"));
    return {"html-in-rtf.Msg", msgfixture::WriteMsg(message),
            SentReading("HTML inside RTF",
                        {Text("text/plain", "Hello world"),
                         Text("text/html", "<html><body><p>Hello wörld</p></body></html>")})};
}

// Also the source of CorruptFile(), which cuts this file short. With only a file name and bytes
// given, the attachment is expected as application/octet-stream.
OutlookFixture BinaryAttachment()
{
    MessageFixture message = SentMessage("Binary attachment");
    message.Props.Unicode(tag::kBody, "The data is attached.\r\n");
    return {"binary.msg",
            msgfixture::WriteMsg(WithAttachment(message, "data.bin", AllByteValues())),
            SentReading("Binary attachment",
                        {Text("text/plain", "The data is attached."),
                         Attachment("application/octet-stream", "data.bin", AllByteValues())})};
}

OutlookFixture NonAsciiNames()
{
    // A lone line feed, control characters and the byte FF, which is never valid in UTF-8, show
    // any treatment of the attachment as text.
    const std::string pdf = "%PDF-1.4\n\xE2\x82\xAC binary \x01\x02\xFF";
    // Umlauts and Japanese appear in the subject, the file's own name and the attachment's name,
    // so no single Western code page can hold them.
    MessageFixture message = SentMessage("Grüße aus Köln – 東京");
    message.Props.Unicode(tag::kBody, "Die Rechnung für März, äöü.\r\n");
    return {"Grüße – 東京.msg",
            msgfixture::WriteMsg(WithAttachment(message, "Überweisung März – 請求書.pdf", pdf)),
            SentReading("Grüße aus Köln – 東京",
                        {Text("text/plain", "Die Rechnung für März, äöü."),
                         Attachment("application/pdf", "Überweisung März – 請求書.pdf", pdf)})};
}

OutlookFixture AttachedMessage()
{
    auto inner = std::make_shared<MessageFixture>();
    // Submitted 86400 seconds, one day, before the outer message: the inner date is Monday the
    // 13th while the outer one is Tuesday the 14th. A mix-up of the two messages would show.
    inner->Props.Unicode(tag::kSubject, "The original")
        .Unicode(tag::kSenderName, "Dave Example")
        .Unicode(tag::kSenderSmtpAddress, "dave@example.org")
        .Time(tag::kClientSubmitTime, kSubmitted - 86400)
        .Unicode(tag::kBody, "The original body\r\n");
    inner->Recipients = {Properties()
                             .Long(tag::kRecipientType, 1)
                             .Unicode(tag::kDisplayName, "Ann Example")
                             .Unicode(tag::kSmtpAddress, "ann@example.org")};
    *inner = WithAttachment(*inner, "inner.bin", AllByteValues());
    MessageFixture message = SentMessage("Fwd: The original");
    message.Props.Unicode(tag::kBody, "See the attached message.\r\n");
    // Attach method 5 means a message embedded in the message. Its content comes from the inner
    // fixture, not from the data property, and the display name is what the reader must see as the
    // file name.
    message.Attachments.push_back({Properties()
                                       .Long(tag::kAttachMethod, 5)
                                       .Unicode(tag::kDisplayName, "The original")
                                       .Binary(tag::kAttachData, ""),
                                   inner});

    // No Cc recipient was added to the inner message, so its Cc must be empty and not taken from
    // the outer one.
    auto innerReading = std::make_shared<ExpectedReading>(
        ExpectedReading{"The original",
                        "Dave Example <dave@example.org>",
                        "Ann Example <ann@example.org>",
                        "",
                        "Mon, 13 Nov 2023 22:13:20 +0000",
                        {Text("text/plain", "The original body"),
                         Attachment("application/octet-stream", "inner.bin", AllByteValues())}});
    return {"forwarded.msg", msgfixture::WriteMsg(message),
            SentReading("Fwd: The original",
                        {Text("text/plain", "See the attached message."),
                         {"message/rfc822", "The original", {}, {}, innerReading}})};
}

// Built once, at the first call, and shared from then on. Every call returns the same vector,
// which is why begin() and end() from separate calls can be used together in a search.
const std::vector<OutlookFixture>& ConvertibleFixtures()
{
    static const std::vector<OutlookFixture> fixtures = {Plain(),
                                                         HtmlOnly(),
                                                         PlainAndHtml(),
                                                         HtmlInCompressedRtf(),
                                                         BinaryAttachment(),
                                                         NonAsciiNames(),
                                                         AttachedMessage()};
    return fixtures;
}

// A signed message as Outlook keeps it: the multipart/signed entity it received, in CR LF line
// ends, as its one attachment. The entity is signed here, with a throw-away key made for the test.
std::string SignedOutlookMessage(const testsupport::TempDir& work)
{
    // The keys and the intermediate files stay in this work folder, away from the folder that is
    // served.
    work.Write("content.txt", "Content-Type: text/plain; charset=utf-8\r\n\r\nSigned words.\r\n");
    const QString folder = QString::fromStdString(work.Path().string());
    // A failed run throws with openssl's own output, so a missing or refusing tool is reported
    // where it happens and not later as an odd message.
    const auto openssl = [&](QStringList arguments) {
        const e2e::ClientRun run = e2e::RunClient("/usr/bin/openssl", arguments);
        if (!run.finished || run.exitCode != 0)
            throw std::runtime_error("openssl: " + run.output.toStdString());
    };
    // Makes a self-signed certificate in one step. With -nodes the key is written without a
    // passphrase, so nothing asks for one during the test.
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder + "/key.pem",
             "-out", folder + "/cert.pem", "-subj", "/CN=throwaway", "-days", "2"});
    // Without further options, smime -sign writes a multipart/signed entity: the content stays
    // readable, with the signature as a second part.
    openssl({"smime", "-sign", "-in", folder + "/content.txt", "-signer", folder + "/cert.pem",
             "-inkey", folder + "/key.pem", "-out", folder + "/signed.txt"});
    QFile signedFile(folder + "/signed.txt");
    if (!signedFile.open(QIODevice::ReadOnly)) throw std::runtime_error("no signed.txt");
    // Goes to plain line feeds first and then to CR LF. Replacing the line feeds directly would
    // turn an existing CR LF into CR CR LF. As it is, "a\r\nb\n" becomes "a\r\nb\r\n".
    QByteArray entity = signedFile.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
    // Drops the header lines openssl writes before Content-Type. The signature covers the inner
    // content, not these outer headers, so it stays valid.
    entity = entity.mid(entity.indexOf("Content-Type:"));

    MessageFixture message = SentMessage("Signed");
    // The message class marks the mail as signed, and the attachment's multipart/signed type says
    // that its bytes are a whole MIME entity and not a file to pass on.
    message.Props.Unicode(tag::kMessageClass, "IPM.Note.SMIME.MultipartSigned")
        .Unicode(tag::kBody, "Signed words.\r\n");
    message.Attachments.push_back({Properties()
                                       .Long(tag::kAttachMethod, 1)
                                       .Unicode(tag::kAttachLongFileName, "smime.p7m")
                                       .Unicode(tag::kAttachMimeTag, "multipart/signed")
                                       .Binary(tag::kAttachData, entity.toStdString()),
                                   nullptr});
    return msgfixture::WriteMsg(message);
}

// Text in three code pages: Chinese and Slovak fonts in an RTF body, a subject in Shift JIS
// under a declared ISO-2022-JP.
std::string MixedCharsetsMessage()
{
    MessageFixture message;
    // Code page 50220 is ISO-2022-JP and 932 is Shift JIS. The subject's bytes are Shift JIS, so
    // following the declared 50220 would not give the expected "日本語". The fonts with charset 134
    // and 238 switch the body to Chinese and Central European, whatever \ansicpg1252 says.
    message.Props.Unicode(tag::kSenderSmtpAddress, "ann@example.org")
        .Long(tag::kInternetCodePage, 50220)
        .Long(tag::kMessageCodePage, 932)
        .String8(tag::kSubject, "\x93\xFA\x96\x7B\x8C\xEA")
        .Binary(tag::kRtfCompressed,
                msgfixture::CompressRtf(
                    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 "
                    "SimSun;}"
                    "{\\f2\\fcharset238 Arial CE;}}{\\f1 \\'b1\\'b3\\'be\\'b0\\'d2\\'f4\\'c0\\'d6}"
                    "\\par{\\f2\\b organiza\\'e8n\\'e1}\\par}"));
    return msgfixture::WriteMsg(message);
}

// A compound file cut off a third of the way through: its allocation tables point past its end.
const std::string kCorruptName = "Kaputt – ü.MSG";

std::string CorruptFile()
{
    // A third is enough to keep the header at the start of the file, while most of the sectors its
    // tables refer to are gone.
    const std::string whole = BinaryAttachment().FileBytes;
    return whole.substr(0, whole.size() / 3);
}

// Both fetchmail values run the same script and differ only in its last argument, but the octet
// count in the test has to tell them apart.
enum class Client { Poplib, Fetchmail, FetchmailByTop };

// Whichever client runs, it must save each message in outDir under its number, "1", "2" and so on.
// The tests rely on these names. A failed run is left for the caller to check.
e2e::ClientRun Download(Client client, int port, const std::filesystem::path& outDir)
{
    const QString out = QString::fromStdString(outDir.string());
    const QString portText = QString::number(port);
    if (client == Client::Poplib)
        return e2e::RunClient("/usr/bin/python3",
                              {e2e::ClientScript("poplib_download_listed.py"), portText,
                               testsupport::kUser, testsupport::kPassword, out});
    return e2e::RunClient(e2e::ClientScript("fetchmail_download.sh"),
                          {portText, testsupport::kUser, testsupport::kPassword, out,
                           client == Client::Fetchmail ? "keep" : "peek"});
}

// Python's reading of each received file, in the order given.
QJsonArray ReadingsOf(const std::vector<std::filesystem::path>& files,
                      const std::filesystem::path& json)
{
    // The script takes the path for its JSON first and then the mails. The result has one entry
    // per mail in the same order, so readings[i] belongs to files[i].
    QStringList arguments{e2e::ClientScript("mime_summary.py"),
                          QString::fromStdString(json.string())};
    for (const auto& file : files) arguments << QString::fromStdString(file.string());
    const e2e::ClientRun run = e2e::RunClient("/usr/bin/python3", arguments);
    if (!run.finished || run.exitCode != 0)
        throw std::runtime_error("mime_summary.py failed: " + run.output.toStdString());
    QFile out(QString::fromStdString(json.string()));
    if (!out.open(QIODevice::ReadOnly)) throw std::runtime_error("no " + json.string());
    // Output that is not valid JSON gives an empty array here, not an exception, so the number of
    // readings needs checking too.
    return QJsonDocument::fromJson(out.readAll()).array();
}

// A file that cannot be opened counts as empty. For a received message the octet count then
// differs from the listed size, so the test fails there.
QByteArray FileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Differences between what the reader sees and what the file holds, one per line; empty when none.
QString Differences(const QJsonObject& seen, const ExpectedReading& expected, const QString& where);

// An empty result means equal, so callers can simply add up the results. Passing all three texts
// to one arg() call keeps a "%1" inside a subject or body from being replaced.
QString DifferenceOf(const QString& what, const QString& seen, const QString& expected)
{
    if (seen == expected) return {};
    return QStringLiteral("%1: \"%2\", expected \"%3\"\n").arg(what, seen, expected);
}

QString PartDifferences(const QJsonObject& seen, const ExpectedPart& expected, const QString& where)
{
    QString found =
        DifferenceOf(where + " type", seen["type"].toString(), expected.Type) +
        DifferenceOf(where + " file name", seen["filename"].toString(), expected.FileName);
    // Goes into the attached message with the same prefix, so a difference is reported with its
    // full way in, such as "forwarded.msg part 2 part 1 text".
    if (expected.Message)
        return found + Differences(seen["message"].toObject(), *expected.Message, where);
    if (expected.Type.startsWith("text/"))
        return found + DifferenceOf(where + " text", seen["text"].toString(), expected.Text);
    // Contents other than text come as base64 in the JSON. Only the two lengths are reported, as
    // the bytes themselves would not be readable.
    const QByteArray data = QByteArray::fromBase64(seen["data"].toString().toLatin1());
    if (data != expected.Data)
        found += QStringLiteral("%1 bytes: %2 bytes differ from the %3 attached\n")
                     .arg(where)
                     .arg(data.size())
                     .arg(expected.Data.size());
    return found;
}

QString Differences(const QJsonObject& seen, const ExpectedReading& expected, const QString& where)
{
    // A key missing from the JSON reads as an empty string, which equals an empty expectation, as
    // with the inner message's Cc.
    QString found = DifferenceOf(where + " Subject", seen["subject"].toString(), expected.Subject) +
                    DifferenceOf(where + " From", seen["from"].toString(), expected.From) +
                    DifferenceOf(where + " To", seen["to"].toString(), expected.To) +
                    DifferenceOf(where + " Cc", seen["cc"].toString(), expected.Cc) +
                    DifferenceOf(where + " Date", seen["date"].toString(), expected.Date);
    const QJsonArray parts = seen["parts"].toArray();
    // Returns early when the counts differ: from a missing part on, each later one would be
    // compared with the wrong expectation. The message includes the parts seen, as JSON.
    if (parts.size() != static_cast<qsizetype>(expected.Parts.size()))
        return found +
               QStringLiteral("%1: %2 parts, expected %3: %4\n")
                   .arg(where)
                   .arg(parts.size())
                   .arg(expected.Parts.size())
                   .arg(QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact)));
    for (std::size_t i = 0; i < expected.Parts.size(); ++i)
        found += PartDifferences(parts[static_cast<qsizetype>(i)].toObject(), expected.Parts[i],
                                 where + QStringLiteral(" part %1").arg(i + 1));
    return found;
}

// The octets of a received message as the server counts them: CR LF line ends.
qint64 OctetsWithCrLf(const QByteArray& received, bool lineFeedsOnly)
{
    // For a file saved with plain line feeds, each one stands for two octets on the wire: "a\nb\n"
    // has 4 bytes and counts as 6.
    return received.size() + (lineFeedsOnly ? received.count('\n') : 0);
}

}  // namespace

// Lets the enum be stored in a test data column and fetched again. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Client)

class OutlookMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void clientReceivesTheMailEachFileHolds_data();
    void clientReceivesTheMailEachFileHolds();
    void signatureVerifiesAndEveryCodePageReadsAfterDownload();
};

void OutlookMessagesTest::clientReceivesTheMailEachFileHolds_data()
{
    QTest::addColumn<Client>("client");
    QTest::newRow("poplib") << Client::Poplib;
    QTest::newRow("fetchmail") << Client::Fetchmail;
    // fetchmail's own default: TOP n 99999999, which sends no empty line before the final ".".
    QTest::newRow("fetchmail by TOP") << Client::FetchmailByTop;
}

// Serves all fixtures and the cut file, checks what the window reports about them, lets one real
// client download everything, and then compares every message in size and content with what its
// file holds.
void OutlookMessagesTest::clientReceivesTheMailEachFileHolds()
{
    QFETCH(Client, client);
    testsupport::TempDir folder;
    // Separate from the served folder, so the client never writes among the source files.
    testsupport::TempDir received;
    for (const OutlookFixture& fixture : ConvertibleFixtures())
        folder.Write(fixture.FileName, fixture.FileBytes);
    const std::string corrupt = CorruptFile();
    const std::filesystem::path corruptPath = folder.Write(kCorruptName, corrupt);

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), "*.MSG");
    const std::vector<std::string> listed = bridge.Listed();
    // The seven fixtures and the cut file. A file missed because of its upper-case or non-ASCII
    // name would already show here.
    QCOMPARE(listed.size(), ConvertibleFixtures().size() + 1);
    const auto& problems = bridge.Window().CheckProblems();
    QCOMPARE(problems.size(), std::size_t{1});
    QCOMPARE(problems[0].Path, corruptPath.string());
    // The cause in the brackets comes from the reader of the file and is not fixed here; only the
    // text around it is.
    QVERIFY2(
        problems[0].Reason.starts_with("cannot be converted (") &&
            problems[0].Reason.ends_with("); served as a note with the original file attached"),
        problems[0].Reason.c_str());
    // A problem does not mean that the message is missing: the cut file is still served, and so it
    // is counted among the 8 messages ready.
    QVERIFY(!problems[0].LeftOut);
    QVERIFY2(bridge.Window().lblOutcome->text().startsWith("8 messages ready (") &&
                 bridge.Window().lblOutcome->text().contains(" 1 has a problem."),
             qPrintable(bridge.Window().lblOutcome->text()));
    // Noted before the bridge starts, so the comparison after the download does not rely on the
    // list still being filled.
    std::vector<qint64> checkedSizes;
    for (std::size_t i = 0; i < listed.size(); ++i)
        checkedSizes.push_back(bridge.Window().MessageList().Entry(static_cast<int>(i)).Size);

    // One disconnect is enough to stop the bridge, which the last check of this test waits for.
    bridge.Window().chbStopOnDisconnect->setChecked(true);
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const e2e::ClientRun run = Download(client, bridge.Port(), received.Path());
    QVERIFY2(run.finished, run.output.constData());
    QVERIFY2(run.exitCode == 0, run.output.constData());

    std::vector<std::filesystem::path> files;
    for (std::size_t n = 1; n <= listed.size(); ++n)
        files.push_back(received.Path() / std::to_string(n));
    // The JSON lies beside the mails, whose names are plain numbers, so it overwrites none of
    // them.
    const QJsonArray readings = ReadingsOf(files, received.Path() / "readings.json");
    QCOMPARE(readings.size(), static_cast<qsizetype>(listed.size()));

    const std::map<int, qint64> listSizes = e2e::ListedSizes(run.output);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const QString name =
            QString::fromStdString(std::filesystem::path(listed[i]).filename().string());
        // TOP with a count past the end sends the message without RETR's added empty line.
        const qint64 octets = OctetsWithCrLf(FileBytes(files[i]), client != Client::Poplib) +
                              (client == Client::FetchmailByTop ? 2 : 0);
        // The size promised in the listing must be exactly what was sent. Files saved by fetchmail
        // are first counted back to CR LF, and the TOP run gets 2 octets for the empty line that
        // RETR would have added.
        QVERIFY2(octets == checkedSizes[i],
                 qPrintable(QStringLiteral("%1: %2 octets received, %3 listed")
                                .arg(name)
                                .arg(octets)
                                .arg(checkedSizes[i])));
        // Only the poplib script's output is used for the sizes the client itself was told; at()
        // throws if a number is missing from it.
        if (client == Client::Poplib) QCOMPARE(listSizes.at(number), checkedSizes[i]);

        const QJsonObject seen = readings[static_cast<qsizetype>(i)].toObject();
        // The cut file has no fixture to compare with. It must arrive as a note naming the file,
        // followed by the original bytes unchanged.
        if (listed[i] == corruptPath.string()) {
            QVERIFY2(seen["subject"].toString() ==
                         "Unreadable Outlook message: " + QString::fromStdString(kCorruptName),
                     qPrintable(seen["subject"].toString()));
            const QJsonArray parts = seen["parts"].toArray();
            QCOMPARE(parts.size(), 2);
            QCOMPARE(parts[0].toObject()["type"].toString(), QStringLiteral("text/plain"));
            QVERIFY(parts[0].toObject()["text"].toString().contains(
                "could not be read as an Outlook message"));
            // The attachment is compared with the cut bytes that were written to disk, so the user
            // gets back just the file they had.
            const ExpectedPart original = Attachment("application/vnd.ms-outlook",
                                                     QString::fromStdString(kCorruptName), corrupt);
            const QString wrong = PartDifferences(parts[1].toObject(), original, name);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            continue;
        }
        // Looked up by full path, because the bridge's order need not be the order of the
        // fixtures.
        const auto fixture = std::find_if(
            ConvertibleFixtures().begin(), ConvertibleFixtures().end(),
            [&](const OutlookFixture& f) { return folder.Path() / f.FileName == listed[i]; });
        // Must come before the iterator is used: end() points at no fixture.
        QVERIFY(fixture != ConvertibleFixtures().end());
        const QString wrong = Differences(seen, fixture->Reading, name);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
}

// These two messages are checked apart from the fixtures because the check reports a remark for
// each, and because the signed one needs openssl, not just a comparison, to judge what arrived.
void OutlookMessagesTest::signatureVerifiesAndEveryCodePageReadsAfterDownload()
{
    testsupport::TempDir work;
    testsupport::TempDir folder;
    testsupport::TempDir received;
    const std::filesystem::path signedPath = folder.Write("signed.msg", SignedOutlookMessage(work));
    const std::filesystem::path charsetsPath = folder.Write("charsets.msg", MixedCharsetsMessage());

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), "*.MSG");
    const std::vector<std::string> listed = bridge.Listed();
    QCOMPARE(listed.size(), std::size_t{2});
    // The check says how each was read; both are served.
    std::map<std::string, std::string> reasons;
    // Collected by path, since the order of the remarks is not part of what is tested.
    for (const app::EntryProblem& problem : bridge.Window().CheckProblems()) {
        QVERIFY(!problem.LeftOut);
        reasons[problem.Path] = problem.Reason;
    }
    // A file without a remark would give an empty string here, so the comparison fails cleanly
    // without a separate lookup.
    QCOMPARE(reasons[signedPath.string()], std::string("signed (S/MIME)"));
    QVERIFY2(reasons[charsetsPath.string()].starts_with("text read in code page 932:"),
             reasons[charsetsPath.string()].c_str());

    bridge.Window().chbStopOnDisconnect->setChecked(true);
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const e2e::ClientRun run = Download(Client::Poplib, bridge.Port(), received.Path());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());

    std::vector<std::filesystem::path> files = {received.Path() / "1", received.Path() / "2"};
    const QJsonArray readings = ReadingsOf(files, received.Path() / "readings.json");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const QJsonObject seen = readings[static_cast<qsizetype>(i)].toObject();
        const QJsonArray parts = seen["parts"].toArray();
        if (listed[i] == signedPath.string()) {
            const QString in = QString::fromStdString(files[i].string());
            // The option -noverify only skips the check of who issued the certificate, which a
            // self-signed one could not pass. The signature itself is still checked, so a changed
            // byte in the signed content fails the run. The content is written next to the mail.
            const e2e::ClientRun verify = e2e::RunClient(
                "/usr/bin/openssl",
                {"smime", "-verify", "-noverify", "-in", in, "-out", in + ".content"});
            QVERIFY2(verify.finished && verify.exitCode == 0, verify.output.constData());
            QVERIFY(FileBytes(files[i].string() + ".content").contains("Signed words."));
            QCOMPARE(seen["subject"].toString(), QStringLiteral("Signed"));
            QCOMPARE(seen["from"].toString(), QStringLiteral("Ann Example <ann@example.org>"));
            // The signed entity must be the mail itself: its text and its signature appear as the
            // two parts, not as an smime.p7m attachment.
            QCOMPARE(parts.size(), 2);
            QCOMPARE(parts[0].toObject()["text"].toString(), QStringLiteral("Signed words."));
            QCOMPARE(parts[1].toObject()["type"].toString(),
                     QStringLiteral("application/x-pkcs7-signature"));  // as openssl signed it
            continue;
        }
        // Readable only if the subject's bytes were taken as Shift JIS and not as the declared
        // code page.
        QCOMPARE(seen["subject"].toString(), QStringLiteral("日本語"));
        // Unlike the fixture whose RTF wraps HTML, this RTF is the real body. It is expected
        // converted to HTML and also as the RTF itself.
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].toObject()["type"].toString(), QStringLiteral("text/html"));
        const QString html = parts[0].toObject()["text"].toString();
        // Each paragraph must be read in its own font's code page, and the \b in the second one
        // must survive as bold.
        QVERIFY2(html.contains(QStringLiteral("<p>背景音乐</p>")) &&
                     html.contains(QStringLiteral("<p><b>organizačná</b></p>")),
                 qPrintable(html));
        QCOMPARE(parts[1].toObject()["type"].toString(), QStringLiteral("application/rtf"));
    }
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
}

QTEST_MAIN(OutlookMessagesTest)
#include "tst_outlook_messages.moc"
