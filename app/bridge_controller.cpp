// The bridge controller: Start Bridge, Stop Bridge, the deferred stop through Timer1, and the
// window effects of the server's connection events.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QTimer>

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/process_log.h"
#include "app/status_bar.h"
#include "pop3/errors.h"

namespace {

constexpr int kItemsPanel = 0;
constexpr int kProgressLabelPanel = 1;

QString Now() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

// The second line of a failed start: the port and the system's reason where there is one.
QString StartFailureDetail(int port, const std::exception& error)
{
    if (const auto* bind = dynamic_cast<const pop3::EIdCouldNotBindSocket*>(&error))
        return QStringLiteral("Port %1: %2").arg(port).arg(QString::fromStdString(bind->SystemReason()));
    return QStringLiteral("Port %1: %2").arg(port).arg(QString::fromUtf8(error.what()));
}

}  // namespace

void TForm2::BindServerEvents()
{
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

void TForm2::btnStartServerClick()
{
    if (messageList_.Count() == 0) return;
    Log().ReplaceText(QString());
    const app::BridgeAccount account{edtUserName->text().toStdString(),
                                     edtPassword->text().toStdString()};
    if (!account.IsComplete()) {
        Log().AddLine(QStringLiteral("ERROR! Bridge account needs a user name and a password."));
        return;
    }
    if (!account.IsSendable()) {
        Log().AddLine(QStringLiteral(
            "ERROR! Bridge account: use ASCII letters, digits and signs only, without spaces."));
        return;
    }
    RetrievalActive = false;
    RetrievedCount = 0;
    ProgressBar1->setMaximum(messageList_.Count());
    ProgressBar1->setValue(0);
    btnStopServerTag = 0;
    // A deferred stop still pending from the last run would end this one.
    Timer1->stop();

    QString failure;
    if (!IdPOP3Server1.Active()) {
        // Connection threads read the account; it changes only while none runs.
        account_ = account;
        IdPOP3Server1.SetDefaultPort(spnPort->value());
        try {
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
        ShowServing(true);
    } else {
        Log().AddLine(QStringLiteral("ERROR! Bridge can not be started."));
        Log().AddLine(failure);
        ShowServing(false);
        btnStartServer->setEnabled(true);
        edtSourceDirChange();
    }
}

void TForm2::btnStopServerClick()
{
    if (!RetrievalActive) {
        StopBridge();
    } else if (IdPOP3Server1.Active()) {
        btnStopServerTag = StopRequestedTag;
        btnStopServer->setEnabled(false);
    }
}

void TForm2::StopBridge()
{
    if (!IdPOP3Server1.Active()) return;
    IdPOP3Server1.SetActive(false);
    // The ended connections' disconnect lines come before the stop line.
    effects_.Drain();
    Log().AddLine(QString());
    Log().AddLine(QStringLiteral("[ %1 ] MAILFERRY STOPPED").arg(Now()));
    ShowServing(false);
    btnStartServer->setEnabled(messageList_.Count() > 0);
    edtSourceDirChange();
}

void TForm2::Timer1Timer()
{
    StopBridge();
    Timer1->stop();
}

// Serving: only Stop Bridge among the buttons; the folder and the bridge settings are locked,
// since Start Bridge read them. Idle: the caller decides Start Bridge and the folder rule Search.
void TForm2::ShowServing(bool serving)
{
    btnStopServer->setEnabled(serving);
    for (QWidget* setting : {static_cast<QWidget*>(edtSourceDir), static_cast<QWidget*>(edtUserName),
                             static_cast<QWidget*>(edtPassword), static_cast<QWidget*>(spnPort)})
        setting->setEnabled(!serving);
    if (serving) {
        btnStartServer->setEnabled(false);
        btnSearch->setEnabled(false);
    }
}

void TForm2::IdPOP3Server1Connect(pop3::TIdPOP3ServerContext&)
{
    PostAddLine("- connected");
}

void TForm2::IdPOP3Server1Disconnect(pop3::TIdPOP3ServerContext& context)
{
    const bool sentMessage = downloads_.TakeSent(context);
    effects_.Post([this, sentMessage] { DisconnectEffect(sentMessage); });
}

void TForm2::DisconnectEffect(bool sentMessage)
{
    Log().AddLine(QStringLiteral("- disconnected"));
    Log().AddLine(QString());
    // Only a connection that downloaded empties the maildrop: a client's account test that logs
    // in and quits must leave the folder for the import that follows.
    if (sentMessage) {
        MessageListModel().Clear();
        StatusBar1->SetPanelText(kItemsPanel, QStringLiteral("Items: 0"));
    }
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    StatusBar1->SetPanelText(kProgressLabelPanel, QString());
    RetrievalActive = false;
    const bool stopRequested = btnStopServerTag == StopRequestedTag;
    const bool stopOnDisconnect = sentMessage && chbStopOnDisconnect->isChecked();
    if ((stopRequested || stopOnDisconnect) && !Timer1->isActive()) Timer1->start();
}

void TForm2::IdPOP3Server1Exception(pop3::TIdPOP3ServerContext&, const std::exception& error)
{
    PostAppendText(std::string("EMessage: ") + error.what());
}

void TForm2::IdPOP3Server1ListenException(pop3::TIdListenerThread&, const std::exception& error)
{
    PostAddLine(std::string("EMessage: ") + error.what());
}
