#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

#include "gui/about_dialog.h"
#include "gui/client_setup_dialog.h"
#include "gui/client_setup_text.h"
#include "gui/main_window.h"
#include "tests/gui/message_box_catcher.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

using TextBuilder = std::function<QString(const app::ClientSetup&)>;

const app::ClientSetup kShared{QStringLiteral("192.0.2.7"), false, 2110, QStringLiteral("alice"),
                               {}};
const app::ClientSetup kLocalOnly{QStringLiteral("192.0.2.7"), true, 1110, QStringLiteral("bob"),
                                  {}};

template <typename Control>
Control* Child(const QWidget& parent, const char* name)
{
    auto* child = parent.findChild<Control*>(QLatin1String(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

}  // namespace

Q_DECLARE_METATYPE(TextBuilder)
Q_DECLARE_METATYPE(app::ClientSetup)

class ClientSetupTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void otherComputersServer_data();
    void otherComputersServer();
    void imapNote();
    void fieldNamesInTheUserNameStay();
    void fetchmailReadsItsConfiguration();
    void dialogShowsTheWindowsSettings();
    void startedBridgeLinksToTheSetUp();
    void copyButtons_data();
    void copyButtons();
    void aboutBox();
    void ctrlQLeaves();
};

void ClientSetupTest::texts_data()
{
    QTest::addColumn<TextBuilder>("builder");
    QTest::addColumn<app::ClientSetup>("setup");
    QTest::addColumn<QStringList>("contained");

    QTest::newRow("Thunderbird") << TextBuilder(app::ThunderbirdSteps) << kShared
        << QStringList{"POP3, hostname 127.0.0.1, port 2110", "connection security None",
                       "authentication Normal password, username alice",
                       "I understand the risks"};
    QTest::newRow("Evolution") << TextBuilder(app::EvolutionSteps) << kShared
        << QStringList{"server type POP, server 127.0.0.1, port 2110, username alice",
                       "encryption method No encryption", "authentication Password"};
    QTest::newRow("Outlook, network open") << TextBuilder(app::OutlookSteps) << kShared
        << QStringList{"server 192.0.2.7, port 2110", "This server requires an encrypted",
                       "Secure Password Authentication (SPA)", "user name alice"};
    QTest::newRow("Outlook, only this computer") << TextBuilder(app::OutlookSteps) << kLocalOnly
        << QStringList{"First untick \"Only this computer\"",
                       "server this computer's address, port 1110", "user name bob"};
    QTest::newRow("fetchmail") << TextBuilder(app::FetchmailConfig) << kShared
        << QStringList{"poll 127.0.0.1 service 2110 protocol pop3", "user \"alice\"",
                       "sslproto ''"};
    QTest::newRow("getmail") << TextBuilder(app::GetmailConfig) << kShared
        << QStringList{"type = SimplePOP3Retriever\nserver = 127.0.0.1\nport = 2110\n"
                       "username = alice\n"};
    QTest::newRow("mpop") << TextBuilder(app::MpopConfig) << kLocalOnly
        << QStringList{"host 127.0.0.1\nport 1110\nuser bob\ntls off\nauth user\n"};
}

void ClientSetupTest::texts()
{
    QFETCH(TextBuilder, builder);
    QFETCH(app::ClientSetup, setup);
    QFETCH(QStringList, contained);

    const QString text = builder(setup);
    for (const QString& part : contained) QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1Char('{')), qPrintable(text));
}

void ClientSetupTest::otherComputersServer_data()
{
    QTest::addColumn<app::ClientSetup>("setup");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("network open") << kShared << "192.0.2.7" << true;
    QTest::newRow("only this computer") << kLocalOnly
                                        << "none while \"Only this computer\" is ticked" << false;
    QTest::newRow("address unknown") << app::ClientSetup{QString(), false, 110, "u", {}}
                                     << "this computer's address (not known)" << false;
}

void ClientSetupTest::otherComputersServer()
{
    QFETCH(app::ClientSetup, setup);
    QFETCH(QString, server);
    QFETCH(bool, reachable);

    QCOMPARE(app::OtherComputersServer(setup), server);
    QCOMPARE(app::ReachableFromOtherComputers(setup), reachable);
}

void ClientSetupTest::imapNote()
{
    app::ClientSetup withImap = kShared;
    withImap.imapPort = 2143;
    QCOMPARE(app::ImapNote(withImap), QStringLiteral("To keep the folders, choose IMAP in place of "
                                                     "POP3: server 127.0.0.1, port 2143, the other "
                                                     "values as for POP3."));
    QVERIFY(app::ImapNote(kShared).isEmpty());
}

void ClientSetupTest::fieldNamesInTheUserNameStay()
{
    const app::ClientSetup setup{QString(), true, 110, QStringLiteral("{port}{server}"), {}};
    QVERIFY(app::MpopConfig(setup).contains(QLatin1String("\nuser {port}{server}\n")));
    QVERIFY(app::FetchmailConfig(setup).contains(QLatin1String("user \"{port}{server}\"")));
}

// The configuration as shown is one that fetchmail itself reads, with the values in place.
void ClientSetupTest::fetchmailReadsItsConfiguration()
{
    const QString fetchmail = QStandardPaths::findExecutable(QStringLiteral("fetchmail"));
    if (fetchmail.isEmpty()) QSKIP("fetchmail is not installed");
    testsupport::TempDir home;
    const auto rc = home.Write("fetchmailrc", app::FetchmailConfig(kShared).toStdString());
    QFile::setPermissions(QString::fromStdString(rc.string()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Path().string()));
    environment.insert(QStringLiteral("FETCHMAILHOME"), QString::fromStdString(home.Path().string()));
    process.setProcessEnvironment(environment);
    process.start(fetchmail, {QStringLiteral("-f"), QString::fromStdString(rc.string()),
                              QStringLiteral("--configdump")});
    QVERIFY(process.waitForFinished(10000));
    const QString dump = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(process.exitCode() == 0, qPrintable(process.readAllStandardError()));
    for (const char* part : {"\"pollname\":\"127.0.0.1\"", "\"protocol\":\"POP3\"",
                             "\"service\":\"2110\"", "\"remote\":\"alice\"", "\"sslproto\":\"\"",
                             "'uidl':TRUE", "'keep':TRUE", "'fetchall':FALSE"})
        QVERIFY2(dump.contains(QLatin1String(part)), part);
}

void ClientSetupTest::dialogShowsTheWindowsSettings()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edtIP->setText(QStringLiteral("192.0.2.7"));
    window.edtUserName->setText(QStringLiteral("carol"));
    window.spnPort->setValue(3110);
    window.ClientSetup1->trigger();

    auto* dialog = window.findChild<app::ClientSetupDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    const app::ClientSetup shown{QStringLiteral("192.0.2.7"), true, 3110, QStringLiteral("carol"),
                                 {}};
    QCOMPARE(Child<QLineEdit>(*dialog, "edtLocalServer")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(Child<QLineEdit>(*dialog, "edtOtherServer")->text(), app::OtherComputersServer(shown));
    QVERIFY(!Child<QPushButton>(*dialog, "btnCopyOtherServer")->isEnabled());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtPort")->text(), QStringLiteral("3110"));
    QCOMPARE(Child<QLineEdit>(*dialog, "edtUser")->text(), QStringLiteral("carol"));
    QCOMPARE(Child<QLineEdit>(*dialog, "edtSecurity")->text(), app::NoEncryption());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtAuthentication")->text(), app::NormalPassword());
    QCOMPARE(Child<QPlainTextEdit>(*dialog, "txtFetchmail")->toPlainText(),
             app::FetchmailConfig(shown));
    QCOMPARE(Child<QPlainTextEdit>(*dialog, "txtOutlook")->toPlainText(), app::OutlookSteps(shown));
    QVERIFY(Child<QLineEdit>(*dialog, "edtImapPort")->isHidden());
    QVERIFY(Child<QPushButton>(*dialog, "btnCopyImapPort")->isHidden());
    QVERIFY(Child<QLabel>(*dialog, "lblImapNote")->isHidden());

    // Opened again, from the menu or the log's link, the same dialog shows the settings of now.
    dialog->close();
    window.chbOnlyThisComputer->setChecked(false);
    window.spnPort->setValue(4110);
    window.chbServeImap->setChecked(true);
    window.spnImapPort->setValue(4143);
    window.ShowClientSetup();
    QCOMPARE(window.findChildren<app::ClientSetupDialog*>().size(), 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtOtherServer")->text(), QStringLiteral("192.0.2.7"));
    QVERIFY(Child<QPushButton>(*dialog, "btnCopyOtherServer")->isEnabled());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtPort")->text(), QStringLiteral("4110"));
    QVERIFY(Child<QLineEdit>(*dialog, "edtImapPort")->isVisible());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtImapPort")->text(), QStringLiteral("4143"));
    QVERIFY(Child<QLabel>(*dialog, "lblImapNote")->isVisible());
    QVERIFY(Child<QLabel>(*dialog, "lblImapNote")->text().contains(QLatin1String("port 4143")));
}

// Once serving, the line beneath the list says what is served where and opens the set-up.
void ClientSetupTest::startedBridgeLinksToTheSetUp()
{
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nbody\r\n");
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edtSourceDir->setText(QString::fromStdString(folder.Path().string()));
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    QVERIFY(testsupport::WaitUntil([&] { return window.State() == TForm2::WindowState::Idle; }));
    window.edtPassword->setText(QStringLiteral("secret"));
    window.spnPort->setValue(testsupport::FreePort());
    QTest::mouseClick(window.btnStartServer, Qt::LeftButton);
    QVERIFY(window.IdPOP3Server1.Active());

    QCOMPARE(window.lblOutcome->text(),
             QStringLiteral("Serving 1 message at port %1. <a href=\"setup\">Set up your mail client…</a>")
                 .arg(window.spnPort->value()));
    emit window.lblOutcome->linkActivated(QStringLiteral("setup"));
    auto* dialog = window.findChild<app::ClientSetupDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    window.StopBridge();
}

void ClientSetupTest::copyButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("copied");

    const app::ClientSetup shown{QStringLiteral("192.0.2.7"), false, 2110, QStringLiteral("dave"),
                                 2143};
    QTest::newRow("server here") << "btnCopyLocalServer" << "127.0.0.1";
    QTest::newRow("server elsewhere") << "btnCopyOtherServer" << "192.0.2.7";
    QTest::newRow("port") << "btnCopyPort" << "2110";
    QTest::newRow("user") << "btnCopyUser" << "dave";
    QTest::newRow("security") << "btnCopySecurity" << app::NoEncryption();
    QTest::newRow("authentication") << "btnCopyAuthentication" << app::NormalPassword();
    QTest::newRow("fetchmail") << "btnCopyFetchmail" << app::FetchmailConfig(shown);
    QTest::newRow("getmail") << "btnCopyGetmail" << app::GetmailConfig(shown);
    QTest::newRow("mpop") << "btnCopyMpop" << app::MpopConfig(shown);
    QTest::newRow("IMAP port") << "btnCopyImapPort" << "2143";
}

void ClientSetupTest::copyButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, copied);

    app::ClientSetupDialog dialog(nullptr);
    dialog.ShowSetup({QStringLiteral("192.0.2.7"), false, 2110, QStringLiteral("dave"), 2143});
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QGuiApplication::clipboard()->clear();
    Child<QPushButton>(dialog, qPrintable(button))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void ClientSetupTest::aboutBox()
{
    const QString text = app::AboutText(QStringLiteral("1.2.3"));
    for (const QString& part : {QStringLiteral("Vantrel Mailferry 1.2.3"),
                                QStringLiteral("Licence: proprietary"),
                                QStringLiteral("Qt ") + QLatin1String(qVersion()),
                                QStringLiteral("OpenSSL's libcrypto")})
        QVERIFY2(text.contains(part), qPrintable(text));

    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MessageBoxCatcher catcher;
    window.About1->trigger();
    QCOMPARE(catcher.Caught().size(), 1);
    QCOMPARE(catcher.Caught().front().text, app::AboutText(QStringLiteral("9.8.7")));
}

void ClientSetupTest::ctrlQLeaves()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy chosen(window.Exit1, &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(chosen.size(), 1);
}

QTEST_MAIN(ClientSetupTest)
#include "tst_client_setup.moc"
