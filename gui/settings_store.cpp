/*
 * Carries the window's and the TLS dialog's fields to and from the user's settings, under one
 * fixed key per field. Loading treats each value by itself: one that is missing, or a port or file
 * type that does not fit, leaves the field as the window set it up. The TLS tick is loaded after
 * the fields that can force it.
 */
#include "gui/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>

#include <optional>
#include <string>

#include "gui/main_window.h"
#include "delivery/entry_kinds.h"
#include "gui/tls_dialog.h"

namespace app {
namespace {

// These keys are the stored format: a renamed one no longer finds the value saved before, and its
// field falls back to the window's default. The part before a slash is the group in QSettings.
const QString kFolder = QStringLiteral("folder");
const QString kFileType = QStringLiteral("fileType");
const QString kSearchInSubDirs = QStringLiteral("searchInSubDirs");
const QString kStopOnDisconnect = QStringLiteral("stopOnDisconnect");
const QString kUserName = QStringLiteral("userName");
const QString kPort = QStringLiteral("port");
const QString kOnlyThisComputer = QStringLiteral("onlyThisComputer");
const QString kServeImap = QStringLiteral("serveImap");
const QString kImapPort = QStringLiteral("imapPort");
const QString kTls = QStringLiteral("tls/offered");
const QString kTlsRequired = QStringLiteral("tls/requiredOfEveryClient");
const QString kAllowPlainLogins = QStringLiteral("tls/allowPlainLoginsFromOtherComputers");
const QString kOwnCertificate = QStringLiteral("tls/ownCertificate");
const QString kCertificateFile = QStringLiteral("tls/certificateFile");
const QString kKeyFile = QStringLiteral("tls/keyFile");
const QString kPop3sPort = QStringLiteral("tls/pop3sPort");
const QString kImapsPort = QStringLiteral("tls/imapsPort");
const QString kGeometry = QStringLiteral("window/geometry");

// The box's present state serves as the default, so a missing key changes nothing.
void LoadTicked(const QSettings& settings, const QString& key, QCheckBox& box)
{
    box.setChecked(settings.value(key, box.isChecked()).toBool());
}

// toInt reports failure for a missing key as well as for text that is no number. The range is
// checked here because setValue would clamp: in a box from 1 to 65535, a stored 70000 would become
// 65535, whereas now the port stays as it was.
void LoadPort(const QSettings& settings, const QString& key, QSpinBox& port)
{
    bool isNumber = false;
    const int value = settings.value(key).toInt(&isNumber);
    if (isNumber && value >= port.minimum() && value <= port.maximum()) port.setValue(value);
}

}  // namespace

// The first name is the organisation, the second the application; both decide where QSettings
// keeps the values, so changing either one leaves the saved settings behind.
std::unique_ptr<QSettings> UserSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("mailferry"), QStringLiteral("mailferry"));
}

void LoadWindowSettings(const QSettings& settings, TForm2& window)
{
    // Asking contains first tells a saved empty text, which is restored, from a missing one, which
    // leaves the field alone.
    if (settings.contains(kFolder)) window.edtSourceDir->setText(settings.value(kFolder).toString());
    // A key, or the caption that settings kept before keys.
    const std::optional<std::string> fileTypeKey =
        delivery::FileTypeKey(settings.value(kFileType).toString().toStdString());
    // findData also gives -1 for a key that the box does not list, so the selection then stays.
    const int fileType = fileTypeKey ? window.ComboBox1->findData(QString::fromStdString(*fileTypeKey)) : -1;
    if (fileType >= 0) window.ComboBox1->setCurrentIndex(fileType);
    LoadTicked(settings, kSearchInSubDirs, *window.chbSearchInSubDirs);
    LoadTicked(settings, kStopOnDisconnect, *window.chbStopOnDisconnect);
    LoadTicked(settings, kOnlyThisComputer, *window.chbOnlyThisComputer);
    if (settings.contains(kUserName))
        window.edtUserName->setText(settings.value(kUserName).toString());
    LoadPort(settings, kPort, *window.spnPort);
    LoadTicked(settings, kServeImap, *window.chbServeImap);
    LoadPort(settings, kImapPort, *window.spnImapPort);
    const TlsDialog& tls = *window.TlsSettings1;
    LoadTicked(settings, kTlsRequired, *tls.chbTlsRequired);
    LoadTicked(settings, kAllowPlainLogins, *tls.chbAllowPlainLogins);
    LoadTicked(settings, kOwnCertificate, *tls.chbOwnCertificate);
    if (settings.contains(kCertificateFile))
        tls.edtCertificateFile->setText(settings.value(kCertificateFile).toString());
    if (settings.contains(kKeyFile)) tls.edtKeyFile->setText(settings.value(kKeyFile).toString());
    LoadPort(settings, kPop3sPort, *tls.spnPop3sPort);
    LoadPort(settings, kImapsPort, *tls.spnImapsPort);
    // This must come after onlyThisComputer and requiredOfEveryClient are loaded: SetTlsTicked
    // calls ShowTlsChoice, which reads both boxes to decide whether TLS is forced.
    window.SetTlsTicked(settings.value(kTls, window.TlsTicked()).toBool());
    // Without a saved geometry the array is empty, and restoreGeometry leaves the window as it is.
    window.restoreGeometry(settings.value(kGeometry).toByteArray());
}

void SaveWindowSettings(QSettings& settings, const TForm2& window)
{
    settings.setValue(kFolder, window.edtSourceDir->text());
    // The item's data is stored, not its caption, as loading looks the item up by its data.
    settings.setValue(kFileType, window.ComboBox1->currentData());
    settings.setValue(kSearchInSubDirs, window.chbSearchInSubDirs->isChecked());
    settings.setValue(kStopOnDisconnect, window.chbStopOnDisconnect->isChecked());
    settings.setValue(kOnlyThisComputer, window.chbOnlyThisComputer->isChecked());
    settings.setValue(kUserName, window.edtUserName->text());
    settings.setValue(kPort, window.spnPort->value());
    settings.setValue(kServeImap, window.chbServeImap->isChecked());
    settings.setValue(kImapPort, window.spnImapPort->value());
    const TlsDialog& tls = *window.TlsSettings1;
    // Taken from TlsTicked() and not from chbTls, whose tick may be forced; saving the box would
    // turn a forced tick into the user's choice.
    settings.setValue(kTls, window.TlsTicked());
    settings.setValue(kTlsRequired, tls.chbTlsRequired->isChecked());
    settings.setValue(kAllowPlainLogins, tls.chbAllowPlainLogins->isChecked());
    settings.setValue(kOwnCertificate, tls.chbOwnCertificate->isChecked());
    // Both file names are saved even while the own certificate is unticked, so they are there
    // again when it is ticked.
    settings.setValue(kCertificateFile, tls.edtCertificateFile->text());
    settings.setValue(kKeyFile, tls.edtKeyFile->text());
    settings.setValue(kPop3sPort, tls.spnPop3sPort->value());
    settings.setValue(kImapsPort, tls.spnImapsPort->value());
    settings.setValue(kGeometry, window.saveGeometry());
    // Writes the values out now instead of leaving it to QSettings to do so later.
    settings.sync();
}

}  // namespace app
