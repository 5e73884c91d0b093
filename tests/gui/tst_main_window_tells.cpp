// What the window tells a user beyond the designed controls: why the bridge did not start, what a
// stopped run did, the selected message's header line and its preview, and that no control is
// lost when the window is made small.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeZone>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "gui/interface_language.h"
#include "gui/main_window.h"
#include "gui/message_preview_dialog.h"
#include "gui/process_log.h"
#include "gui/status_bar.h"
#include "tests/support/bridge_window.h"
#include "tests/support/loopback_client.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

constexpr char kMinutes[] =
    "From: Anna Berg <anna@example.org>\r\n"
    "Subject: Minutes\r\n"
    "Date: Tue, 2 Jan 2024 10:03:00 +0100\r\n"
    "\r\n"
    "The minutes of the meeting.\r\n";

// A port some other program holds on the loopback address.
class TakenPort {
public:
    TakenPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 ||
            ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 1) != 0)
            throw std::runtime_error("no loopback listener");
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~TakenPort() { ::close(socket_); }
    int Port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

QString EnglishDate(int hour, int minute, int offsetSeconds)
{
    const QDateTime date(QDate(2024, 1, 2), QTime(hour, minute), QTimeZone(offsetSeconds));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QLocale::ShortFormat);
}

}  // namespace

class MainWindowTellsTest : public QObject {
    Q_OBJECT

private slots:
    void refusalIsShownUnderTheList_data();
    void refusalIsShownUnderTheList();
    void stoppedRunSaysWhatItDid_data();
    void stoppedRunSaysWhatItDid();
    void smallWindowKeepsEveryControl_data();
    void smallWindowKeepsEveryControl();
    void selectedMessageShowsItsHeader_data();
    void selectedMessageShowsItsHeader();
    void selectionOfAnUnreadableMessageSaysSo();
    void doubleClickOpensReadOnlyPreview();
};

void MainWindowTellsTest::refusalIsShownUnderTheList_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");

    QTest::newRow("no password")
        << "no password"
        << "The bridge did not start: type a user name and a password first."
        << "ERROR! Bridge account needs a user name and a password.";
    QTest::newRow("space in the password")
        << "space"
        << "The bridge did not start: use ASCII letters, digits and signs only, without spaces, "
           "in the user name and the password."
        << "ERROR! Bridge account: use ASCII letters, digits and signs only, without spaces.";
    QTest::newRow("port taken") << "port taken"
                                << "The bridge did not start: Port %1: "
                                << "ERROR! Bridge can not be started.";
    QTest::newRow("no messages")
        << "no messages"
        << "There are no messages to serve: search a folder that holds mail first."
        << "";
}

void MainWindowTellsTest::refusalIsShownUnderTheList()
{
    QFETCH(QString, refusal);
    QFETCH(QString, shown);
    QFETCH(QString, logged);

    testsupport::TempDir folder;
    if (refusal != "no messages") folder.Write("a.eml", kMinutes);
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    TakenPort taken;
    if (refusal == "no password") bridge.Start(testsupport::kUser, QString());
    if (refusal == "space") bridge.Start(testsupport::kUser, QStringLiteral("two words"));
    if (refusal == "port taken") {
        bridge.Start(testsupport::kUser, testsupport::kPassword, taken.Port());
        shown = shown.arg(taken.Port());
    }
    // Start Bridge is not offered without messages; the handler still refuses in words.
    if (refusal == "no messages") {
        QVERIFY(!window.btnStartServer->isEnabled());
        window.btnStartServerClick();
    }

    QVERIFY(!bridge.Serving());
    QCOMPARE(window.State(), TForm2::WindowState::Idle);
    const QString line = window.lblOutcome->text();
    QVERIFY2(line.startsWith(QStringLiteral("<b>") + shown.toHtmlEscaped()), qPrintable(line));
    // The check's outcome stays beneath the refusal.
    const QString ready = refusal == "no messages" ? QStringLiteral("0 messages ready (0 bytes).")
                                                   : QStringLiteral("1 message ready (");
    QVERIFY2(line.contains(QStringLiteral("<br>") + ready), qPrintable(line));
    if (!logged.isEmpty()) QVERIFY2(bridge.Log().contains(logged), qPrintable(bridge.Log()));
}

void MainWindowTellsTest::stoppedRunSaysWhatItDid_data()
{
    QTest::addColumn<int>("retrieved");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing fetched") << 0 << "Sent 0 of 2 messages";
    QTest::newRow("one of two fetched") << 1 << "Sent 1 of 2 messages";
    QTest::newRow("both fetched") << 2 << "Sent 2 of 2 messages";
}

void MainWindowTellsTest::stoppedRunSaysWhatItDid()
{
    QFETCH(int, retrieved);
    QFETCH(QString, line);

    testsupport::TempDir folder;
    folder.Write("a.eml", kMinutes);
    folder.Write("b.eml", kMinutes);
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    bridge.Start();
    QVERIFY(bridge.Serving());
    QVERIFY2(window.lblOutcome->text().startsWith(QStringLiteral("Serving 2 messages at port ")),
             qPrintable(window.lblOutcome->text()));
    if (retrieved > 0) {
        testsupport::Pop3Session client(bridge.Port());
        QVERIFY(client.LogInWithTheTestAccount());
        for (int number = 1; number <= retrieved; ++number)
            QVERIFY(client.MultiLine("RETR " + std::to_string(number)).starts_with("+OK"));
        QVERIFY(client.Command("QUIT").starts_with("+OK"));
        QVERIFY(bridge.WaitForLog(line));
    }
    bridge.ClickStop();
    QVERIFY(!bridge.Serving());
    QCOMPARE(window.lblOutcome->text(), line);
}

void MainWindowTellsTest::smallWindowKeepsEveryControl_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("asked");
    for (const char* language : {"en_US", "de_DE", "fr_FR"}) {
        QTest::newRow(QByteArray(language) + " at 480x380") << language << QSize(480, 380);
        QTest::newRow(QByteArray(language) + " at 1x1") << language << QSize(1, 1);
    }
}

void MainWindowTellsTest::smallWindowKeepsEveryControl()
{
    QFETCH(QString, language);
    QFETCH(QSize, asked);

    app::InstallInterfaceLanguage(QLocale(language));
    const auto english =
        qScopeGuard([] { app::InstallInterfaceLanguage(QLocale(QLocale::English)); });
    TForm2 window;
    window.chbOnlyThisComputer->setChecked(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(asked);
    QTRY_COMPARE(window.size(), asked.expandedTo(window.minimumSize()));
    QCoreApplication::processEvents();

    // Every control is shown whole: none is cut by the window's edge nor squeezed away.
    QList<QWidget*> controls = window.pnlTop->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    controls += window.GroupBox1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* part :
         std::initializer_list<QWidget*>{window.ListBox1, window.memLog, window.StatusBar1})
        controls.append(part);
    for (const QWidget* control : controls) {
        if (control->isHidden()) continue;
        for (const QWidget* outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
            const QRect inOuter(control->mapTo(outer, QPoint()), control->size());
            QVERIFY2(
                !inOuter.isEmpty() && outer->rect().contains(inOuter),
                control->objectName().toLatin1() + " is cut by " + outer->objectName().toLatin1());
            if (outer == &window) break;
        }
    }
    QVERIFY(window.ListBox1->height() > 3 * window.ListBox1->fontMetrics().height());
}

void MainWindowTellsTest::selectedMessageShowsItsHeader_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain header") << "*.EML" << QByteArray(kMinutes) << 0
                                  << "Minutes — from Anna Berg <anna@example.org>, " +
                                         EnglishDate(10, 3, 3600) + ", 125 bytes";
    QTest::newRow("encoded and folded fields")
        << "*.EML"
        << QByteArray(
               "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_?=\n =?UTF-8?B?S8O2bG4=?=\n"
               "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@example.org>\n"
               "Date: Tue, 02 Jan 2024 23:59:00 -0500\n\nHallo\n")
        << 0
        << "Grüße aus Köln — from Jörg Müller <jm@example.org>, " + EnglishDate(23, 59, -5 * 3600) +
               ", 173 bytes";
    QTest::newRow("no subject, sender or date")
        << "*.EML" << QByteArray("X-Note: kept\r\n\r\nJust a body.\r\n") << 0
        << "(no subject) — from (no sender), (no date), 32 bytes";
    QTest::newRow("header past the first kilobyte")
        << "*.EML"
        << QByteArray("Received: ") + QByteArray(3000, 'x') + "\r\nSubject: Late\r\n\r\nBody\r\n"
        << 0 << QStringLiteral("Late — from (no sender), (no date), 3.0 KB");
    QTest::newRow("second message of an mbox")
        << "mbox files"
        << QByteArray(
               "From a@example.org Tue Jan  2 10:03:00 2024\nSubject: First\n\nOne\n\n"
               "From b@example.org Tue Jan  2 10:04:00 2024\nSubject: Second\nFrom: B "
               "<b@example.org>\n\nTwo\n")
        << 1 << "Second — from B <b@example.org>, (no date), 51 bytes";
}

void MainWindowTellsTest::selectedMessageShowsItsHeader()
{
    QFETCH(QString, fileType);
    QFETCH(QByteArray, bytes);
    QFETCH(int, row);
    QFETCH(QString, line);

    testsupport::TempDir folder;
    folder.Write(fileType == "mbox files" ? "inbox.mbox" : "a.eml", bytes.toStdString());
    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), fileType);
    TForm2& window = bridge.Window();
    QCOMPARE(window.ListBox1->model()->rowCount(), row + 1);
    QVERIFY(window.lblSelectedMessage->isHidden());

    const QModelIndex item = window.ListBox1->model()->index(row, 0);
    QTest::mouseClick(window.ListBox1->viewport(), Qt::LeftButton, {},
                      window.ListBox1->visualRect(item).center());
    QCOMPARE(window.lblSelectedMessage->text(), line);
    QVERIFY(window.lblSelectedMessage->isVisible());
    // A new search forgets the selection and its line.
    bridge.Search(folder.Path(), fileType);
    QVERIFY(window.lblSelectedMessage->isHidden());
}

void MainWindowTellsTest::selectionOfAnUnreadableMessageSaysSo()
{
    testsupport::TempDir folder;
    const auto file = folder.Write("a.eml", kMinutes);
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    std::filesystem::remove(file);
    window.ListBox1->setCurrentIndex(window.ListBox1->model()->index(0, 0));
    QVERIFY2(window.lblSelectedMessage->text().startsWith(
                 QStringLiteral("This message cannot be read: ")),
             qPrintable(window.lblSelectedMessage->text()));
}

void MainWindowTellsTest::doubleClickOpensReadOnlyPreview()
{
    testsupport::TempDir folder;
    folder.Write("a.eml", kMinutes);
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    const QModelIndex item = window.ListBox1->model()->index(0, 0);
    // As a mouse gives it: a click, then the second press that makes it a double click.
    const QPoint at = window.ListBox1->visualRect(item).center();
    QTest::mouseClick(window.ListBox1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window.ListBox1->viewport(), Qt::LeftButton, {}, at);

    auto* preview = window.findChild<app::MessagePreviewDialog*>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    auto* text = preview->findChild<QPlainTextEdit*>(QStringLiteral("txtMessage"));
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), QString::fromLatin1(kMinutes).remove(QLatin1Char('\r')));
    const QDateTime sent(QDate(2024, 1, 2), QTime(10, 3), QTimeZone(3600));
    QCOMPARE(
        preview->findChild<QLabel*>(QStringLiteral("lblPreviewFields"))->text(),
        "Subject: Minutes\nFrom: Anna Berg <anna@example.org>\nDate: " +
            QLocale(QLocale::English, QLocale::UnitedStates).toString(sent, QLocale::LongFormat));
    preview->close();
    QTRY_VERIFY(!window.findChild<app::MessagePreviewDialog*>());
}

QTEST_MAIN(MainWindowTellsTest)
#include "tst_main_window_tells.moc"
