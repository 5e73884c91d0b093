#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/client_setup_dialog.h"
#include "gui/main_window.h"
#include "gui/settings_store.h"
#include "gui/tls_dialog.h"
#include "net/tls_certificate.h"
#include "tests/support/bridge_window.h"
#include "tests/support/temp_dir.h"

namespace {

template <typename Control>
Control* Child(const QWidget& parent, const char* name)
{
    auto* child = parent.findChild<Control*>(QLatin1String(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

QString FileText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

}  // namespace

// The window's TLS: its tick box and settings, the certificate they show, and a start that
// cannot read the certificate. The data folder is a scratch folder, so that the certificate made
// here is not the user's.
class MainWindowTlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void otherComputersAlwaysGetTls();
    void settingsShowTheGeneratedCertificate();
    void setUpUsesTlsWhenItIsOn();
    void startRefusesACertificateItCannotRead();
    void choicesKeptFromOneRunToTheNext();

private:
    std::string DataFolder() const { return data_.Path().string() + "/mailferry"; }

    testsupport::TempDir data_;
    testsupport::TempDir config_;
};

void MainWindowTlsTest::initTestCase()
{
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config_.Path().string()));
}

// Ticked and locked while other computers may connect or every client must use TLS; the user's
// own choice comes back when neither holds.
void MainWindowTlsTest::otherComputersAlwaysGetTls()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.chbOnlyThisComputer->isChecked());
    QVERIFY(!window.chbTls->isChecked());
    QVERIFY(window.chbTls->isEnabled());
    QVERIFY(!window.CurrentTlsSettings().Offered);

    window.chbOnlyThisComputer->setChecked(false);
    QVERIFY(window.chbTls->isChecked());
    QVERIFY(!window.chbTls->isEnabled());
    QVERIFY(window.CurrentTlsSettings().Offered);
    QVERIFY(window.CurrentTlsSettings().RequiredForRemotePeers);
    window.TlsSettings1->chbAllowPlainLogins->setChecked(true);
    QVERIFY(!window.CurrentTlsSettings().RequiredForRemotePeers);

    window.chbOnlyThisComputer->setChecked(true);
    QVERIFY(!window.chbTls->isChecked());
    QTest::mouseClick(window.chbTls, Qt::LeftButton);
    QVERIFY(window.TlsTicked());
    QVERIFY(window.CurrentTlsSettings().Offered);
    QTest::mouseClick(window.chbTls, Qt::LeftButton);
    QVERIFY(!window.CurrentTlsSettings().Offered);

    // Required of everyone excludes plain logins from other computers, and turns TLS on.
    window.TlsSettings1->chbTlsRequired->setChecked(true);
    QVERIFY(!window.TlsSettings1->chbAllowPlainLogins->isChecked());
    QVERIFY(!window.TlsSettings1->chbAllowPlainLogins->isEnabled());
    QVERIFY(window.chbTls->isChecked());
    QVERIFY(!window.chbTls->isEnabled());
    QVERIFY(window.CurrentTlsSettings().RequiredForAll);
}

void MainWindowTlsTest::settingsShowTheGeneratedCertificate()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    app::TlsDialog& dialog = *window.TlsSettings1;
    QTest::mouseClick(window.btnTlsSettings, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // Off: nothing made, nothing to save.
    QVERIFY(dialog.edtSha256->text().isEmpty());
    QVERIFY(!dialog.btnSaveCertificate->isEnabled());
    QVERIFY(dialog.lblTlsSummary->text().endsWith(QLatin1String("No TLS.")));

    QTest::mouseClick(window.chbTls, Qt::LeftButton);
    const net::CertificatePair pair = net::GeneratedPairIn(DataFolder());
    QVERIFY(QFile::exists(QString::fromStdString(pair.KeyFile)));
    const net::CertificateIdentity identity = net::ReadCertificatePair(pair);
    QCOMPARE(dialog.edtSha256->text(), QString::fromStdString(identity.Sha256Fingerprint));
    QCOMPARE(dialog.edtMd5->text(), QString::fromStdString(identity.Md5Fingerprint));
    QVERIFY(dialog.lblCertificateProblem->isHidden());
    QVERIFY2(dialog.lblTlsSummary->text().contains(QLatin1String("TLS offered, not required.")),
             qPrintable(dialog.lblTlsSummary->text()));

    QTest::mouseClick(Child<QPushButton>(dialog, "btnCopySha256"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(identity.Sha256Fingerprint));
    QTest::mouseClick(Child<QPushButton>(dialog, "btnCopyMd5"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(identity.Md5Fingerprint));

    const testsupport::TempDir saved;
    const QString target = QString::fromStdString((saved.Path() / "bridge.pem").string());
    dialog.ChooseCertificateFile = [&](QWidget*, const QString&) { return target; };
    QVERIFY(dialog.btnSaveCertificate->isEnabled());
    QTest::mouseClick(dialog.btnSaveCertificate, Qt::LeftButton);
    QCOMPARE(FileText(target.toStdString()), FileText(pair.CertificateFile));
}

void MainWindowTlsTest::setUpUsesTlsWhenItIsOn()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edtIP->setText(QStringLiteral("192.0.2.7"));
    window.chbServeImap->setChecked(true);
    window.spnImapPort->setValue(4143);
    window.TlsSettings1->spnPop3sPort->setValue(4995);
    window.TlsSettings1->spnImapsPort->setValue(0);
    window.chbOnlyThisComputer->setChecked(false);
    window.ShowClientSetup();
    auto* setup = window.findChild<app::ClientSetupDialog*>();
    QVERIFY(setup && setup->isVisible());
    const net::CertificateIdentity identity = net::ReadCertificatePair(net::GeneratedPairIn(DataFolder()));
    const QString sha256 = QString::fromStdString(identity.Sha256Fingerprint);
    QCOMPARE(Child<QLineEdit>(*setup, "edtSecurity")->text(), QStringLiteral("STARTTLS (or SSL/TLS on port 4995)"));
    QVERIFY(Child<QLineEdit>(*setup, "edtSha256")->isVisible());
    QCOMPARE(Child<QLineEdit>(*setup, "edtSha256")->text(), sha256);
    QCOMPARE(Child<QLineEdit>(*setup, "edtMd5")->text(), QString::fromStdString(identity.Md5Fingerprint));
    QVERIFY(Child<QPlainTextEdit>(*setup, "txtMpop")->toPlainText().contains("tls_fingerprint " + sha256 + "\n"));
    QVERIFY(Child<QPlainTextEdit>(*setup, "txtMbsync")->toPlainText().contains("SSLType STARTTLS\n"));
    const QString listening = Child<QLabel>(*setup, "lblListening")->text();
    QVERIFY2(listening.contains(QLatin1String("192.0.2.7")) && listening.contains(QLatin1String("POP3 over TLS port 4995")) &&
                 !listening.contains(QLatin1String("IMAP over TLS")) &&
                 listening.contains(QLatin1String("TLS required of other computers")),
             qPrintable(listening));

    // Back to this computer alone without TLS: the set-up is the plain one again.
    setup->close();
    window.chbOnlyThisComputer->setChecked(true);
    window.ShowClientSetup();
    QCOMPARE(Child<QLineEdit>(*setup, "edtSecurity")->text(), app::NoEncryption());
    QVERIFY(Child<QLineEdit>(*setup, "edtSha256")->isHidden());
    QVERIFY(Child<QPlainTextEdit>(*setup, "txtMpop")->toPlainText().contains("\ntls off\n"));
}

void MainWindowTlsTest::startRefusesACertificateItCannotRead()
{
    const testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nbody\r\n");
    testsupport::BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    app::TlsDialog& dialog = *window.TlsSettings1;
    dialog.chbOwnCertificate->setChecked(true);
    const std::string missing = (folder.Path() / "mine.pem").string();
    dialog.edtCertificateFile->setText(QString::fromStdString(missing));
    dialog.edtKeyFile->setText(QString::fromStdString((folder.Path() / "mine.key").string()));
    QTest::mouseClick(window.chbTls, Qt::LeftButton);
    QTest::mouseClick(window.btnStartServer, Qt::LeftButton);
    QVERIFY(!window.IdPOP3Server1.Active());
    QCOMPARE(window.State(), TForm2::WindowState::Idle);
    QVERIFY2(window.lblOutcome->text().contains(
                 QString::fromStdString("The bridge did not start: Cannot read the TLS certificate " + missing)),
             qPrintable(window.lblOutcome->text()));

    // With the user's own pair in place the bridge starts and says what it offers.
    const net::CertificatePair generated = net::GeneratedPairIn(DataFolder());
    net::EnsureGeneratedCertificate(DataFolder(), net::MachineCertificateNames());
    dialog.edtCertificateFile->setText(QString::fromStdString(generated.CertificateFile));
    dialog.edtKeyFile->setText(QString::fromStdString(generated.KeyFile));
    QTest::mouseClick(window.btnStartServer, Qt::LeftButton);
    QVERIFY(window.IdPOP3Server1.Active());
    QVERIFY2(window.lblOutcome->text().endsWith(QLatin1String("TLS offered, not required.")),
             qPrintable(window.lblOutcome->text()));
    window.StopBridge();
}

void MainWindowTlsTest::choicesKeptFromOneRunToTheNext()
{
    {
        TForm2 window;
        window.RememberSettings(app::UserSettings());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.chbOnlyThisComputer->setChecked(true);
        QTest::mouseClick(window.chbTls, Qt::LeftButton);
        window.chbOnlyThisComputer->setChecked(false);
        app::TlsDialog& dialog = *window.TlsSettings1;
        dialog.chbAllowPlainLogins->setChecked(true);
        dialog.chbOwnCertificate->setChecked(true);
        dialog.edtCertificateFile->setText(QStringLiteral("/etc/ssl/mine.pem"));
        dialog.edtKeyFile->setText(QStringLiteral("/etc/ssl/mine.key"));
        dialog.spnPop3sPort->setValue(3995);
        dialog.spnImapsPort->setValue(0);
        window.close();
    }
    TForm2 window;
    window.RememberSettings(app::UserSettings());
    const app::TlsDialog& dialog = *window.TlsSettings1;
    QVERIFY(!window.chbOnlyThisComputer->isChecked());
    QVERIFY(window.TlsTicked());
    QVERIFY(dialog.chbAllowPlainLogins->isChecked());
    QVERIFY(!dialog.chbTlsRequired->isChecked());
    QVERIFY(dialog.chbOwnCertificate->isChecked());
    QCOMPARE(dialog.edtCertificateFile->text(), QStringLiteral("/etc/ssl/mine.pem"));
    QCOMPARE(dialog.edtKeyFile->text(), QStringLiteral("/etc/ssl/mine.key"));
    QCOMPARE(dialog.spnPop3sPort->value(), 3995);
    QCOMPARE(dialog.spnImapsPort->value(), 0);
    // Only this computer again: the tick the user gave comes back, not the forced one.
    window.chbOnlyThisComputer->setChecked(true);
    QVERIFY(window.chbTls->isChecked());
}

QTEST_MAIN(MainWindowTlsTest)
#include "tst_main_window_tls.moc"
