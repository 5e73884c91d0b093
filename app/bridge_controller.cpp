// The bridge controller: Start Bridge, Stop Bridge, the deferred stop through Timer1, and the
// window effects of the server's connection events.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QTimer>

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/port_default.h"
#include "app/process_log.h"
#include "app/status_bar.h"
#include "source/folder_scan.h"
#include "pop3/errors.h"

namespace {

QString Now() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

// The second line of a failed start: the port and the system's reason where there is one.
QString StartFailureDetail(int port, const std::exception& error)
{
    // A failed bind carries the system's own reason, which says more than the exception's general
    // text; other errors fall back to what().
    if (const auto* bind = dynamic_cast<const pop3::EIdCouldNotBindSocket*>(&error))
        return QStringLiteral("Port %1: %2").arg(port).arg(QString::fromStdString(bind->SystemReason()));
    return QStringLiteral("Port %1: %2").arg(port).arg(QString::fromUtf8(error.what()));
}

}  // namespace

// Ties the server's events to this form's methods. The lambdas capture this, so the form must
// outlive the server's connection and listener threads. Those threads run the handlers, which is
// why log lines and window changes are posted and not made in place.
void TForm2::BindServerEvents()
{
    IdPOP3Server1.OnLoginFailed = [this](pop3::TIdPOP3ServerContext& context, const std::string& user) {
        PostAddLine("- login failed for user \"" + app::PrintableText(user) + "\" from " +
                    context.PeerAddressText());
    };
    // The event hands over the general TIdContext; Of gives the POP3 context that the handlers
    // take.
    IdPOP3Server1.OnConnect = [this](pop3::TIdContext& context) {
        IdPOP3Server1Connect(pop3::TIdPOP3ServerContext::Of(context));
    };
    IdPOP3Server1.OnDisconnect = [this](pop3::TIdContext& context) {
        IdPOP3Server1Disconnect(pop3::TIdPOP3ServerContext::Of(context));
    };
    IdPOP3Server1.OnException = [this](pop3::TIdContext& context, const std::exception& error) {
        IdPOP3Server1Exception(pop3::TIdPOP3ServerContext::Of(context), error);
    };
    IdPOP3Server1.OnListenException = [this](pop3::TIdListenerThread& listener,
                                             const std::exception& error) {
        IdPOP3Server1ListenException(listener, error);
    };
    IdPOP3Server1.OnAfterCommandHandler = [](pop3::TIdCmdTCPServer&, pop3::TIdPOP3ServerContext&) {};
    IdPOP3Server1.OnCheckUser = [this](auto& context, auto& serverContext) {
        IdPOP3Server1CheckUser(context, serverContext);
    };
    IdPOP3Server1.OnAPOP = [this](auto& command, const auto& mailbox, auto& password) {
        IdPOP3Server1APOP(command, mailbox, password);
    };
    IdPOP3Server1.OnStat = [this](auto& command, auto& count, auto& size) {
        IdPOP3Server1Stat(command, count, size);
    };
    IdPOP3Server1.OnList = [this](auto& command, auto number) { IdPOP3Server1List(command, number); };
    IdPOP3Server1.OnUIDL = [this](auto& command, auto number) { IdPOP3Server1UIDL(command, number); };
    IdPOP3Server1.OnRetrieve = [this](auto& command, auto number) {
        IdPOP3Server1Retrieve(command, number);
    };
    IdPOP3Server1.OnDelete = [this](auto& command, auto number) {
        IdPOP3Server1Delete(command, number);
    };
    IdPOP3Server1.OnTop = [this](auto& command, auto number, auto lines) {
        IdPOP3Server1Top(command, number, lines);
    };
    IdPOP3Server1.OnReset = [this](auto& command) { IdPOP3Server1Reset(command); };
    IdPOP3Server1.OnQuit = [this](auto& command) { IdPOP3Server1Quit(command); };
    IdPOP3Server1.OnCAPA = [this](auto& context, auto& capabilities) {
        IdPOP3Server1CAPA(context, capabilities);
    };
}

// Starts a run in a fixed order: check the list and the account, reset what the last run left,
// hand the account to the maildrop, set the port and the reach, then activate the server. Whether
// it worked is read from Active() afterwards, and both outcomes end in ShowState.
void TForm2::btnStartServerClick()
{
    if (messageList_.Count() == 0 || state_ != WindowState::Idle) return;
    // Cleared before the account is checked, so that a refusal stands alone in the log and not
    // beneath the last run's lines.
    Log().ReplaceText(QString());
    app::BridgeAccount account{edtUserName->text().toStdString(), edtPassword->text().toStdString()};
    // Must come before IsSendable, which lets empty texts pass.
    if (!account.IsComplete()) {
        Log().AddLine(QStringLiteral("ERROR! Bridge account needs a user name and a password."));
        return;
    }
    if (!account.IsSendable()) {
        Log().AddLine(QStringLiteral(
            "ERROR! Bridge account: use ASCII letters, digits and signs only, without spaces."));
        return;
    }
    RetrievedCount = 0;
    ProgressBar1->setMaximum(messageList_.Count());
    ProgressBar1->setValue(0);
    // A deferred stop still pending from the last run would end this one.
    Timer1->stop();
    StopLimitTimer->stop();

    QString failure;
    if (!IdPOP3Server1.Active()) {
        // Connection threads read the account; it changes only while none runs.
        maildrop_.StartRun(std::move(account));
        // Without this, a run whose summary reads the same as the last run's would look already
        // reported to StopBridge, and its report would be left out.
        shownReport_.clear();
        IdPOP3Server1.SetDefaultPort(spnPort->value());
        IdPOP3Server1.SetLoopbackOnly(chbOnlyThisComputer->isChecked());
        try {
            // Throws when the server cannot start, for instance because the port is taken. The
            // text is kept in failure and logged below, after the "can not be started" line.
            IdPOP3Server1.SetActive(true);
        } catch (const std::exception& error) {
            failure = StartFailureDetail(IdPOP3Server1.DefaultPort(), error);
        }
    }
    if (IdPOP3Server1.Active()) {
        Log().AddLine(QStringLiteral("[ %1 ] MAILFERRY STARTED POP3 at Port:%2")
                          .arg(Now())
                          .arg(IdPOP3Server1.DefaultPort()));
        Log().AddLine(QString());
        ShowState(WindowState::Serving);
        lblOutcome->setText(QStringLiteral("Serving %1 at port %2. <a href=\"setup\">Set up your mail client…</a>")
                                .arg(messageList_.Count() == 1 ? QStringLiteral("1 message")
                                                               : QStringLiteral("%1 messages").arg(messageList_.Count()))
                                .arg(IdPOP3Server1.DefaultPort()));
    } else {
        Log().AddLine(QStringLiteral("ERROR! Bridge can not be started."));
        Log().AddLine(failure);
        // Empty where no hint applies to this port and failure; then no extra line is logged.
        const QString hint = app::PrivilegedPortHint(IdPOP3Server1.DefaultPort(), failure);
        if (!hint.isEmpty()) Log().AddLine(hint);
        // The state was Idle already; showing it again sets the controls from the present folder
        // and list.
        ShowState(WindowState::Idle);
    }
}

// While a client downloads, the stop waits for its disconnect, at most StopLimitTimer's interval;
// pressed again meanwhile, it stops at once.
void TForm2::btnStopServerClick()
{
    // Stops at once when nothing is being downloaded or when this is the second press.
    if (!maildrop_.RetrievalActive() || state_ == WindowState::StopRequested) {
        StopBridge();
    } else if (IdPOP3Server1.Active()) {
        // Only notes the wish. DisconnectEffect finds it when a connection ends and starts Timer1,
        // whose timeout calls StopBridge; StopLimitTimer bounds the wait if no disconnect comes.
        maildrop_.RequestStop();
        StopLimitTimer->start();
        ShowState(WindowState::StopRequested);
    }
}

// Every way to stop the bridge shown here ends in this method: the button at once, or Timer1 after
// a disconnect. The server is deactivated first, then the waiting effects are carried out, then
// the report and the stop line are written, so the log reads in the order things happened.
void TForm2::StopBridge()
{
    Timer1->stop();
    StopLimitTimer->stop();
    // Makes a second call harmless: no second stop line is written. Such calls do occur, because a
    // disconnect effect carried out by Drain below can start Timer1 again after it was stopped
    // above.
    if (!IdPOP3Server1.Active()) return;
    IdPOP3Server1.SetActive(false);
    maildrop_.EndRun();
    // The ended connections' disconnect lines come before the stop line.
    effects_.Drain();
    // The stop tells what went out unless the last disconnect just told it.
    if (maildrop_.Report().AnythingWentOut() && maildrop_.Report().Summary() != shownReport_)
        ShowRunReport();
    Log().AddLine(QString());
    Log().AddLine(QStringLiteral("[ %1 ] MAILFERRY STOPPED").arg(Now()));
    ShowState(WindowState::Idle);
}

// The stop runs from the event loop and not inside DisconnectEffect, because StopBridge drains the
// effect queue and would otherwise do so in the middle of one of its effects.
void TForm2::Timer1Timer()
{
    StopBridge();
}

// Each state enables the controls that make sense in it; the folder, the account and the port are
// locked while the bridge serves, since Start Bridge read them.
void TForm2::ShowState(WindowState state)
{
    struct Controls {
        bool search, start, stop, settings;
    };
    // Looked up anew at each change of state, since the folder may have come or gone meanwhile.
    const bool folderExists = source::FolderExists(TrimmedFolderText());
    const bool listed = messageList_.Count() > 0;
    // One row per state, in the order search, start, stop, settings. Idle with an existing folder
    // and an empty list gives true, false, false, true: searching is possible, starting is not. A
    // new state needs its own row, or it falls through to the last return and disables everything.
    const auto controls = [&]() -> Controls {
        switch (state) {
        case WindowState::Idle: return {folderExists, listed, false, true};
        // Search stays enabled while searching because the same button then reads "Abort".
        case WindowState::Searching: return {true, false, false, false};
        case WindowState::Serving: return {false, false, true, false};
        case WindowState::StopRequested: return {false, false, true, false};
        }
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
                                                            spnPort, chbOnlyThisComputer})
        setting->setEnabled(controls.settings);
    // DisconnectEffect empties this panel again.
    if (state == WindowState::StopRequested)
        StatusBar1->SetPanelText(app::ProgressLabelPanel, QStringLiteral("  Stopping…"));
}

void TForm2::IdPOP3Server1Connect(pop3::TIdPOP3ServerContext&)
{
    PostAddLine("- connected");
}

// Runs on the connection's thread. The question whether this connection sent a message is settled
// here, and only the answer travels to the window's thread, so the effect holds no reference to a
// context that may be gone by then.
void TForm2::IdPOP3Server1Disconnect(pop3::TIdPOP3ServerContext& context)
{
    const bool sentMessage = maildrop_.TakeSent(context);
    effects_.Post([this, sentMessage] { DisconnectEffect(sentMessage); });
}

// Window thread. Closes the books on one connection: a report and an empty list if it downloaded
// something, a reset progress display in either case, and then the decision whether the bridge
// should stop.
void TForm2::DisconnectEffect(bool sentMessage)
{
    Log().AddLine(QStringLiteral("- disconnected"));
    Log().AddLine(QString());
    // Only a connection that downloaded empties the maildrop: a client's account test that logs
    // in and quits must leave the folder for the import that follows.
    if (sentMessage) {
        ShowRunReport();
        MessageListModel().Clear();
        StatusBar1->SetPanelText(app::ItemsPanel, QStringLiteral("Items: 0"));
    }
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    StatusBar1->SetPanelText(app::ProgressLabelPanel, QString());
    maildrop_.EndRetrieval();
    // A stop asked for by the button takes effect at any disconnect; the check box counts only for
    // a connection that sent a message. A mere account test therefore does not stop the bridge
    // through the check box.
    const bool stopRequested = maildrop_.StopRequested();
    const bool stopOnDisconnect = sentMessage && chbStopOnDisconnect->isChecked();
    // Starting a running QTimer restarts its interval, so without the isActive check further
    // disconnects would keep pushing the stop back.
    if ((stopRequested || stopOnDisconnect) && !Timer1->isActive()) Timer1->start();
}

// "Sent 1,201 of 1,204 messages; 3 failed (see log)", in the log and beneath the list.
void TForm2::ShowRunReport()
{
    // Remembered so that StopBridge can tell whether the report it is about to show is already on
    // display.
    shownReport_ = maildrop_.Report().Summary();
    const QString summary = QString::fromStdString(shownReport_);
    Log().AddLine(summary);
    // The label also shows markup, such as the setup link of a started bridge, so plain text is
    // escaped for it.
    lblOutcome->setText(summary.toHtmlEscaped());
}

void TForm2::IdPOP3Server1Exception(pop3::TIdPOP3ServerContext&, const std::exception& error)
{
    PostAppendText(std::string("EMessage: ") + error.what());
}

void TForm2::IdPOP3Server1ListenException(pop3::TIdListenerThread&, const std::exception& error)
{
    PostAddLine(std::string("EMessage: ") + error.what());
}
