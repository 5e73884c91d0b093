// The window's side of the bridge: Start Bridge and Stop Bridge read the controls and drive the
// controller, and what the controller shows lands in the log, the progress bar, the status bar
// and the controls' states.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "gui/error_report.h"
#include "gui/main_window.h"
#include "gui/message_list_model.h"
#include "gui/process_log.h"
#include "gui/status_bar.h"
#include "source/folder_scan.h"

void TForm2::btnStartServerClick()
{
    if (state_ != WindowState::Idle) return;
    if (messageList_.Count() == 0) {
        ShowRefusal(tr("There are no messages to serve: search a folder that holds mail first."));
        return;
    }
    app::BridgeSettings settings{{edtUserName->text().toStdString(), edtPassword->text().toStdString()},
                                 spnPort->value(),
                                 chbOnlyThisComputer->isChecked(),
                                 std::nullopt,
                                 searchedFolder_,
                                 CurrentTlsSettings()};
    if (chbServeImap->isChecked()) settings.ImapPort = spnImapPort->value();
    app::CertificateShown certificate;
    const app::ClientSetup setup = CurrentClientSetup(certificate);
    if (!certificate.problem.isEmpty()) {
        ShowRefusal(tr("The bridge did not start: %1").arg(certificate.problem));
        return;
    }
    const bool complete = settings.Account.IsComplete();
    const bool sendable = settings.Account.IsSendable();
    const QString failure = controller_.Start(std::move(settings));
    if (!failure.isEmpty()) {
        if (!complete)
            ShowRefusal(tr("The bridge did not start: type a user name and a password first."));
        else if (!sendable)
            ShowRefusal(
                tr("The bridge did not start: use ASCII letters, digits and signs only, without "
                   "spaces, in the user name and the password."));
        else
            ShowRefusal(tr("The bridge did not start: %1").arg(failure));
        return;
    }
    const int served = messageList_.Count();
    const QString ports =
        chbServeImap->isChecked()
            ? tr("POP3 port %1 and IMAP port %2").arg(spnPort->value()).arg(spnImapPort->value())
            : tr("port %1").arg(spnPort->value());
    const QString messages = served == 1
                                 ? tr("%1 message", nullptr, served).arg(ShownNumber(served))
                                 : tr("%1 messages", nullptr, served).arg(ShownNumber(served));
    QString serving = tr("Serving %1 at %2. <a href=\"setup\">Set up your mail client…</a>").arg(messages, ports);
    if (setup.tls.Offered) serving += QStringLiteral("<br>") + app::ListeningSummary(setup).toHtmlEscaped();
    lblOutcome->setText(serving);
}

// Above the check's outcome, which still holds; shown until the next start, search or stop.
void TForm2::ShowRefusal(const QString& text)
{
    lblOutcome->setText(
        QStringLiteral("<b>%1</b><br>%2").arg(text.toHtmlEscaped(), CheckOutcomeLine()));
}

// "Sent 1,201 of 1,204 messages; 3 failed (see log)", as the log says it, in the interface's
// language.
QString TForm2::RunReportSentence()
{
    const delivery::RunReport::Tally counts = Delivery().Report().Counts();
    const QString sent = tr("Sent %1 of %2 messages", nullptr, counts.Total)
                             .arg(ShownNumber(counts.Sent), ShownNumber(counts.Total));
    if (counts.Failed == 0) return sent;
    return tr("%1; %2 failed (see log)", nullptr, static_cast<int>(counts.Failed))
        .arg(sent, ShownNumber(counts.Failed));
}

void TForm2::btnStopServerClick()
{
    controller_.Stop();
}

void TForm2::StopBridge()
{
    controller_.StopNow();
}

void TForm2::Timer1Timer()
{
    controller_.StopNow();
}

// Each state enables the controls that make sense in it; the folder, the account and the port are
// locked while the bridge serves, since Start Bridge read them.
void TForm2::ShowState(WindowState state)
{
    struct Controls {
        bool search, start, stop, settings;
    };
    const bool folderExists = source::FolderExists(TrimmedFolderText());
    const bool listed = messageList_.Count() > 0;
    const auto controls = [&]() -> Controls {
        switch (state) {
        case WindowState::Idle: return {folderExists, listed, false, true};
        case WindowState::Searching: return {true, false, false, false};
        case WindowState::Serving: return {false, false, true, false};
        case WindowState::StopRequested: return {false, false, true, false};
        }
        return {};
    }();
    state_ = state;
    btnSearch->setEnabled(controls.search);
    btnSearch->setText(state == WindowState::Searching ? tr("Abort") : tr("Search"));
    btnStartServer->setEnabled(controls.start);
    btnStopServer->setEnabled(controls.stop);
    btnStopServer->setText(state == WindowState::StopRequested ? tr("Stop Now")
                                                               : tr("Stop Bridge"));
    for (QWidget* setting : std::initializer_list<QWidget*>{edtSourceDir, btnBrowse, edtUserName, edtPassword,
                                                            spnPort, chbOnlyThisComputer, chbServeImap})
        setting->setEnabled(controls.settings);
    spnImapPort->setEnabled(controls.settings && chbServeImap->isChecked());
    TlsSettings1->SetChoicesEnabled(controls.settings);
    ShowTlsChoice();
    if (state == WindowState::StopRequested)
        StatusBar1->SetPanelText(app::ProgressLabelPanel, tr("  Stopping…"));
}

void TForm2::AddLine(const QString& text)
{
    windowThread_.AssertOwnerThread();
    Log().AddLine(text);
}

void TForm2::AppendText(const QString& text)
{
    windowThread_.AssertOwnerThread();
    Log().AppendText(text);
}

void TForm2::ReplaceLog(const QString& text) { Log().ReplaceText(text); }

void TForm2::ShowBridgeState(app::BridgeState state)
{
    windowThread_.AssertOwnerThread();
    switch (state) {
        case app::BridgeState::Stopped: {
            // What the run did replaces "Serving …"; a start that failed says why itself.
            const bool served =
                state_ == WindowState::Serving || state_ == WindowState::StopRequested;
            ShowState(WindowState::Idle);
            if (served) lblOutcome->setText(RunReportSentence().toHtmlEscaped());
            return;
        }
    case app::BridgeState::Serving: ShowState(WindowState::Serving); return;
    case app::BridgeState::StopRequested: ShowState(WindowState::StopRequested); return;
    }
}

void TForm2::ShowRunStarted(int total)
{
    ProgressBar1->setMaximum(total);
    ProgressBar1->setValue(0);
}

void TForm2::ShowClientLoggedIn()
{
    ProgressBar1->setVisible(true);
    StatusBar1->SetPanelText(app::ProgressLabelPanel, tr("  Progress"));
}

void TForm2::ShowRetrieved(std::int64_t retrieved)
{
    windowThread_.AssertOwnerThread();
    // A position beyond the maximum shows a full bar.
    ProgressBar1->setValue(static_cast<int>(std::min<std::int64_t>(retrieved, ProgressBar1->maximum())));
}

void TForm2::ShowClientGone()
{
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    StatusBar1->SetPanelText(app::ProgressLabelPanel, QString());
}

void TForm2::EmptyMaildrop()
{
    windowThread_.AssertOwnerThread();
    MessageListModel().Clear();
    StatusBar1->SetPanelText(app::ItemsPanel, tr("Items: %1").arg(0));
}

// "Sent 1,201 of 1,204 messages; 3 failed (see log)", beneath the list as in the log.
void TForm2::ShowRunReport(const QString&)
{
    lblOutcome->setText(RunReportSentence().toHtmlEscaped());
}

void TForm2::ShowError(const std::exception& error)
{
    ReportError(error);
}
