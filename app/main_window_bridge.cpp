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

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/process_log.h"
#include "app/status_bar.h"
#include "source/folder_scan.h"

// Does nothing unless the window is idle and at least one message is listed, so a click during a
// search or a run has no effect.
void TForm2::btnStartServerClick()
{
    if (messageList_.Count() == 0 || state_ != WindowState::Idle) return;
    // A snapshot of the controls. The folder is searchedFolder_, not the text now in edtSourceDir.
    app::BridgeSettings settings{{edtUserName->text().toStdString(), edtPassword->text().toStdString()},
                                 spnPort->value(),
                                 chbOnlyThisComputer->isChecked(),
                                 std::nullopt,
                                 searchedFolder_};
    if (chbServeImap->isChecked()) settings.ImapPort = spnImapPort->value();
    const QString failure = controller_.Start(std::move(settings));
    // A non-empty text means the start failed; the outcome label is then left alone here.
    if (!failure.isEmpty()) return;
    const int served = messageList_.Count();
    const QString ports = chbServeImap->isChecked()
                              ? QStringLiteral("POP3 port %1 and IMAP port %2").arg(spnPort->value()).arg(spnImapPort->value())
                              : QStringLiteral("port %1").arg(spnPort->value());
    // Three messages on ports 110 and 143 read "Serving 3 messages at POP3 port 110 and IMAP port
    // 143."
    lblOutcome->setText(QStringLiteral("Serving %1 at %2. <a href=\"setup\">Set up your mail client…</a>")
                            .arg(served == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(served), ports));
}

void TForm2::btnStopServerClick()
{
    // The button keeps this handler while its caption is Stop Now, so a second click also arrives
    // at Stop; telling the two apart is up to the controller.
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
    // Both are looked up at each call, so after the folder or the list changes the buttons follow
    // only once ShowState runs again.
    const bool folderExists = source::FolderExists(TrimmedFolderText());
    const bool listed = messageList_.Count() > 0;
    // The order is search, start, stop, settings. Search stays enabled while searching because the
    // same button then reads Abort.
    const auto controls = [&]() -> Controls {
        switch (state) {
        case WindowState::Idle: return {folderExists, listed, false, true};
        case WindowState::Searching: return {true, false, false, false};
        case WindowState::Serving: return {false, false, true, false};
        case WindowState::StopRequested: return {false, false, true, false};
        }
        // Reached only if no case matched; all four flags are then false and everything is
        // disabled.
        return {};
    }();
    state_ = state;
    btnSearch->setEnabled(controls.search);
    btnSearch->setText(state == WindowState::Searching ? QStringLiteral("Abort") : QStringLiteral("Search"));
    btnStartServer->setEnabled(controls.start);
    btnStopServer->setEnabled(controls.stop);
    btnStopServer->setText(state == WindowState::StopRequested ? QStringLiteral("Stop Now")
                                                               : QStringLiteral("Stop Bridge"));
    for (QWidget* setting : std::initializer_list<QWidget*>{edtSourceDir, btnBrowse, edtUserName, edtPassword,
                                                            spnPort, chbOnlyThisComputer, chbServeImap})
        setting->setEnabled(controls.settings);
    // Kept out of the loop because it also depends on the IMAP box: going back to Idle must not
    // unlock the port of a service that is switched off.
    spnImapPort->setEnabled(controls.settings && chbServeImap->isChecked());
    if (state == WindowState::StopRequested)
        StatusBar1->SetPanelText(app::ProgressLabelPanel, QStringLiteral("  Stopping…"));
}

void TForm2::AddLine(const QString& text) { Log().AddLine(text); }

void TForm2::AppendText(const QString& text) { Log().AppendText(text); }

void TForm2::ReplaceLog(const QString& text) { Log().ReplaceText(text); }

// No bridge state maps to WindowState::Searching.
void TForm2::ShowBridgeState(app::BridgeState state)
{
    switch (state) {
    case app::BridgeState::Stopped: ShowState(WindowState::Idle); return;
    case app::BridgeState::Serving: ShowState(WindowState::Serving); return;
    case app::BridgeState::StopRequested: ShowState(WindowState::StopRequested); return;
    }
}

// Prepares the bar without showing it; ShowClientLoggedIn makes it visible.
void TForm2::ShowRunStarted(int total)
{
    ProgressBar1->setMaximum(total);
    ProgressBar1->setValue(0);
}

void TForm2::ShowClientLoggedIn()
{
    ProgressBar1->setVisible(true);
    StatusBar1->SetPanelText(app::ProgressLabelPanel, QStringLiteral("  Progress"));
}

// QProgressBar ignores a value outside its range, hence the minimum: with a maximum of 3, a count
// of 5 sets 3. Comparing in 64 bits also keeps the cast to int from overflowing.
void TForm2::ShowRetrieved(std::int64_t retrieved)
{
    // A position beyond the maximum shows a full bar.
    ProgressBar1->setValue(static_cast<int>(std::min<std::int64_t>(retrieved, ProgressBar1->maximum())));
}

void TForm2::ShowClientGone()
{
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    StatusBar1->SetPanelText(app::ProgressLabelPanel, QString());
}

// Clears through the model rather than messageList_, so that the list view learns of the change.
void TForm2::EmptyMaildrop()
{
    MessageListModel().Clear();
    StatusBar1->SetPanelText(app::ItemsPanel, QStringLiteral("Items: 0"));
}

// "Sent 1,201 of 1,204 messages; 3 failed (see log)", beneath the list as in the log.
void TForm2::ShowRunReport(const QString& summary)
{
    // The label reads its text as rich text; unescaped, a < or & in the summary would be taken for
    // markup.
    lblOutcome->setText(summary.toHtmlEscaped());
}

void TForm2::ShowError(const std::exception& error)
{
    ReportError(error);
}
