// The window's TLS: the tick box, the TLS settings and the certificate they come to.
#include "gui/main_window.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "base/state_folder.h"
#include "bridge/tls_choice.h"
#include "gui/tls_dialog.h"

namespace {

// Surrounding spaces are trimmed, so a field of blanks gives an empty name; the rest becomes bytes
// in the system's file name encoding.
std::string FileName(const QLineEdit& field) { return QFile::encodeName(field.text().trimmed()).toStdString(); }

}  // namespace

void TForm2::SetTlsTicked(bool ticked)
{
    // The user's own choice is kept apart from the box, which ShowTlsChoice may force on; when
    // nothing forces it any more, the box goes back to this value.
    tlsTicked_ = ticked;
    ShowTlsChoice();
}

// The tick box shows the user's choice unless other computers may connect or every client must
// use TLS; then TLS is on whatever it says, and it says so.
void TForm2::ShowTlsChoice()
{
    const bool forced = !chbOnlyThisComputer->isChecked() || TlsSettings1->chbTlsRequired->isChecked();
    {
        // With its signals blocked, nothing connected to chbTls hears of this setChecked, so a
        // forced tick does not pass for a click.
        const QSignalBlocker quiet(chbTls);
        chbTls->setChecked(forced || tlsTicked_);
    }
    chbTls->setEnabled(state_ == WindowState::Idle && !forced);
    // A hidden dialog is left as it is, because ShowTlsSettings fills in the plan before showing
    // it.
    if (TlsSettings1->isVisible()) ShowTlsPlan();
}

net::TlsSettings TForm2::CurrentTlsSettings() const
{
    const app::TlsDialog& dialog = *TlsSettings1;
    app::TlsChoice choice;
    // Read from the box and not from tlsTicked_, so that a forced TLS counts as offered.
    choice.Offered = chbTls->isChecked();
    choice.RequiredForAll = dialog.chbTlsRequired->isChecked();
    choice.AllowPlainLogins = dialog.chbAllowPlainLogins->isChecked();
    // Unticked, both names keep their defaults, even if the fields still hold text.
    if (dialog.chbOwnCertificate->isChecked()) {
        choice.CertificateFile = FileName(*dialog.edtCertificateFile);
        choice.KeyFile = FileName(*dialog.edtKeyFile);
    }
    choice.Pop3sPort = dialog.spnPop3sPort->value();
    choice.ImapsPort = dialog.spnImapsPort->value();
    return app::TlsSettingsFor(choice, chbOnlyThisComputer->isChecked(), chbServeImap->isChecked(),
                               base::DataFolder());
}

app::ClientSetup TForm2::CurrentClientSetup(app::CertificateShown& shown) const
{
    const std::optional<int> imapPort =
        chbServeImap->isChecked() ? std::optional<int>(spnImapPort->value()) : std::nullopt;
    app::ClientSetup setup{edtIP->text(), chbOnlyThisComputer->isChecked(), spnPort->value(),
                           edtUserName->text(), imapPort, CurrentTlsSettings()};
    // Without TLS no certificate is prepared, and shown stays as the caller passed it.
    if (!setup.tls.Offered) return setup;
    try {
        // If this throws, the setup is still returned, without fingerprints, and shown carries the
        // reason.
        const net::CertificateIdentity identity = app::PrepareCertificate(setup.tls, base::DataFolder());
        shown.sha256 = setup.sha256Fingerprint = QString::fromStdString(identity.Sha256Fingerprint);
        shown.md5 = setup.md5Fingerprint = QString::fromStdString(identity.Md5Fingerprint);
        shown.pem = QString::fromStdString(identity.CertificatePem);
    } catch (const std::exception& error) {
        shown.problem = QString::fromUtf8(error.what());
    }
    return setup;
}

void TForm2::ShowTlsPlan()
{
    app::CertificateShown shown;
    const app::ClientSetup setup = CurrentClientSetup(shown);
    TlsSettings1->ShowPlan(app::ListeningSummary(setup), setup.tls.Offered ? &shown : nullptr);
}

void TForm2::ShowTlsSettings()
{
    ShowTlsPlan();
    TlsSettings1->show();
    TlsSettings1->raise();
    TlsSettings1->activateWindow();
}
