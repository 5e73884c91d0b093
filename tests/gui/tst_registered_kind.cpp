// A kind of entry registered at start-up, with nothing else changed: the file type box offers it
// under its caption with its key, the command line takes its key, a search lists its files and
// IMAP serves them in the mailbox its source names.
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <string>

#include "cli/command_line.h"
#include "base/ascii.h"
#include "delivery/entry_kinds.h"
#include "source/mail_file.h"
#include "tests/support/bridge_window.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kKey = "note";
constexpr const char* kLabel = "*.NOTE";

// A note file is a mail file served in one mailbox for every note, wherever it lies.
class NoteSource : public source::MailFileSource {
public:
    using MailFileSource::MailFileSource;
    // The place given to the constructor has no influence here, so a note found in "Kitchen" is
    // still served in "Notes".
    std::string MailboxPath() const override { return "Notes"; }
};

// Has to run before a window or a command line asks for the kinds; initTestCase does this once,
// ahead of the tests.
void RegisterNotes()
{
    delivery::RegisterEntryKind(
        {kKey, kLabel, kLabel,
         [](const delivery::FoundFile& file) {
             // The length check keeps the subtraction below from wrapping round on short paths,
             // and it asks for at least one character before the ending. "a.note" has 6
             // characters, so its last 5 are compared, in either case of letters. Files inside a
             // Maildir are left to other kinds.
             return !file.InMaildir && file.Path.size() > 5 &&
                    base::EqualsIgnoringAsciiCase(
                        std::string_view(file.Path).substr(file.Path.size() - 5), ".note");
         },
         [](const delivery::FoundFile& file, delivery::Sources& sources) {
             sources.push_back(std::make_shared<NoteSource>(file.Path, file.Place));
         }});
}

// Every line of an IMAP reply up to the tagged one, literals included.
std::string ImapReply(testsupport::LoopbackClient& client, const std::string& tag,
                      const std::string& command)
{
    client.Send(tag + " " + command + "\r\n");
    std::string reply;
    // An empty line from the client ends the loop, so the caller gets what has arrived so far and
    // its own check fails with that text.
    for (std::string line = client.ReadLine(); !line.empty(); line = client.ReadLine()) {
        reply += line;
        // The space after the tag keeps a line that merely begins with the same letter from ending
        // the reply.
        if (line.starts_with(tag + " ")) break;
        // A line ending in "{38}" announces 38 bytes of literal. They are read by count, so a mail
        // line that looks like a tagged reply cannot end the loop; stoul stops at the closing
        // brace.
        if (const std::size_t open = line.rfind('{');
            open != std::string::npos && line.ends_with("}\r\n"))
            reply += client.ReadBytes(std::stoul(line.substr(open + 1)));
    }
    return reply;
}

}  // namespace

class RegisteredKindTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterNotes(); }
    void offeredInTheFileTypeBox();
    void takenByTheCommandLine();
    void listedAndServedInItsMailbox();
};

void RegisteredKindTest::offeredInTheFileTypeBox()
{
    testsupport::BridgeWindow bridge;
    const QComboBox& box = *bridge.Window().ComboBox1;
    const int note = box.findData(QString::fromLatin1(kKey));
    // findData gives -1 when no entry has the key.
    QVERIFY(note >= 0);
    QCOMPARE(box.itemText(note), QString::fromLatin1(kLabel));
    // Every kind comes before the choice of all of them.
    QCOMPARE(box.itemData(box.count() - 1).toString(), QStringLiteral("all"));
}

void RegisteredKindTest::takenByTheCommandLine()
{
    const app::CommandLine serve = app::ReadCommandLine(
        {QStringLiteral("mailferry"), QStringLiteral("serve"), QStringLiteral("mail"),
         QStringLiteral("--type"), QString::fromLatin1(kKey)});
    QCOMPARE(serve.action, app::CommandLine::Action::Serve);
    QCOMPARE(serve.serve.fileType, QString::fromLatin1(kKey));
    // One letter more than the registered key must be refused. The message has to name the new
    // kind too, after the built-in ones and before "all".
    const app::CommandLine wrong = app::ReadCommandLine(
        {QStringLiteral("mailferry"), QStringLiteral("serve"), QStringLiteral("mail"),
         QStringLiteral("--type"), QStringLiteral("notes")});
    QCOMPARE(wrong.action, app::CommandLine::Action::Refuse);
    QVERIFY2(wrong.text.startsWith(QStringLiteral(
                 "Unknown --type 'notes': use eml, emlx, msg, mbox, maildir, pst, note or all.")),
             qPrintable(wrong.text));
}

void RegisteredKindTest::listedAndServedInItsMailbox()
{
    testsupport::TempDir folder;
    const std::string note = "Subject: a note\r\n\r\nremember the milk\r\n";
    folder.Write("Kitchen/shopping.note", note);
    folder.Write("Kitchen/other.eml", "Subject: not a note\r\n\r\nleft out\r\n");

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), QString::fromLatin1(kLabel));
    // The .eml file lies in the same folder but belongs to another kind, so only the note may be
    // listed.
    QCOMPARE(bridge.Listed(),
             std::vector<std::string>{(folder.Path() / "Kitchen/shopping.note").string()});
    bridge.Window().chbServeImap->setChecked(true);
    const int imapPort = testsupport::FreePort();
    bridge.Window().spnImapPort->setValue(imapPort);
    bridge.ClickStart();
    QVERIFY(bridge.Serving());

    testsupport::LoopbackClient client(imapPort);
    // The server's greeting comes before any command; left unread, it would end up in the reply to
    // LOGIN.
    client.ReadLine();
    const std::string login = ImapReply(
        client, "a",
        "LOGIN " + testsupport::kUser.toStdString() + " " + testsupport::kPassword.toStdString());
    QVERIFY2(login.find("a OK") != std::string::npos, login.c_str());
    const std::string list = ImapReply(client, "b", "LIST \"\" \"*\"");
    // IMAP allows a mailbox name with or without quotes, so both forms are accepted.
    QVERIFY2(list.find(" Notes\r\n") != std::string::npos ||
                 list.find(" \"Notes\"\r\n") != std::string::npos,
             list.c_str());
    // The folder the note lies in must not show up as a mailbox.
    QVERIFY2(list.find("Kitchen") == std::string::npos, list.c_str());
    const std::string select = ImapReply(client, "c", "SELECT Notes");
    QVERIFY2(select.find("* 1 EXISTS") != std::string::npos, select.c_str());
    const std::string fetch = ImapReply(client, "d", "FETCH 1 BODY[]");
    // The file must come back byte for byte, with its header, blank line and body.
    QVERIFY2(fetch.find(note) != std::string::npos, fetch.c_str());
    ImapReply(client, "e", "LOGOUT");
    bridge.ClickStop();
    QVERIFY(!bridge.Serving());
}

QTEST_MAIN(RegisteredKindTest)
#include "tst_registered_kind.moc"
