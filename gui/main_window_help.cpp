// The Help menu, "Set up your mail client", and the warning while other computers may connect.
#include "gui/main_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "gui/about_dialog.h"
#include "gui/client_setup_dialog.h"

void TForm2::chbOnlyThisComputerToggled()
{
    lblNetworkWarning->setHidden(chbOnlyThisComputer->isChecked());
    ShowTlsChoice();
}

void TForm2::ShowClientSetup()
{
    if (!clientSetup_) clientSetup_ = new app::ClientSetupDialog(this);
    app::CertificateShown certificate;
    const app::ClientSetup setup = CurrentClientSetup(certificate);
    clientSetup_->ShowSetup(setup, certificate.problem);
}

void TForm2::About1Click() { app::ShowAbout(this); }
