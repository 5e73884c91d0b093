/*
 * Runs a POP3 service and an optional IMAP service over one list of messages and reports their
 * progress to a view. Handlers called by the services don't write to the view themselves: they
 * post effects to effects_, and the stop path drains that queue before its own closing lines.
 * Start sets account, delivery and TLS before it activates POP3, then IMAP, and takes POP3 down
 * again if IMAP fails. A stop is immediate while no retrieval is active; otherwise it waits for a
 * disconnect or a time limit, and both timers end in the same StopNow.
 */
#include "bridge/bridge_controller.h"

#include <QStringList>
#include <QTime>

#include <malloc.h>

#include <string_view>

#include "bridge/port_default.h"
#include "base/state_folder.h"
#include "base/client_text.h"
#include "bridge/port_default.h"
#include "imap/uid_list.h"
#include "net/errors.h"
#include "net/tls_channel.h"
#include "net/tls_context.h"

namespace app {

namespace {

QString Now() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

// The second line of a failed start: the port and the system's reason where there is one.
QString StartFailureDetail(int port, const std::exception& error)
{
    // A bind failure carries its own port, which is shown in preference to the one passed in:
    // callers pass the plain service port, and a start may also involve an implicit TLS port.
    if (const auto* bind = dynamic_cast<const net::EIdCouldNotBindSocket*>(&error))
        return QStringLiteral("Port %1: %2").arg(bind->Port()).arg(QString::fromStdString(bind->SystemReason()));
    return QStringLiteral("Port %1: %2").arg(port).arg(QString::fromUtf8(error.what()));
}

}  // namespace

// maildrop_ is handed this object as well as delivery_; its results come back through Post and
// reach the view as effects.
BridgeController::BridgeController(BridgeView& view) : view_(view), maildrop_(delivery_, *this)
{
    deferredStop_.setObjectName(QStringLiteral("Timer1"));
    // One second. This timer repeats by default, so it is StopNow that ends it, not its first
    // firing.
    deferredStop_.setInterval(1000);
    stopLimit_.setObjectName(QStringLiteral("StopLimitTimer"));
    stopLimit_.setSingleShot(true);
    // The longest wait, 30 seconds, for a running retrieval after a stop was requested; then the
    // stop happens regardless.
    stopLimit_.setInterval(30000);
    connect(&deferredStop_, &QTimer::timeout, this, &BridgeController::StopFromTimer);
    connect(&stopLimit_, &QTimer::timeout, this, &BridgeController::StopFromTimer);
    BindServerEvents();
}

BridgeController::~BridgeController() = default;

// Must be called on the owner thread; both lists are moved on into delivery_.
void BridgeController::LoadSearch(std::vector<source::MessageEntry> served,
                                  std::vector<source::PrebuiltMessage> built)
{
    owner_.AssertOwnerThread();
    delivery_.Load(std::move(served), std::move(built));
}

void BridgeController::ClearSearch()
{
    owner_.AssertOwnerThread();
    delivery_.Clear();
}

void BridgeController::BindServerEvents()
{
    // Both services get the same gate_ and the same logins_ object, so neither keeps a separate
    // account of its own.
    server_.SetAdmissionGate(gate_);
    imap_.SetAdmissionGate(gate_);
    server_.SetLogins(logins_);
    imap_.SetOpener(delivery_);
    imap_.SetLogins(logins_);
    logins_->OnSlowed = [this](const std::string& address, std::size_t failures) {
        PostAddLine("- logins from " + address + " slowed after " + std::to_string(failures) +
                    " failures");
    };
    // The user name is text the client chose: it is shortened first and then made printable before
    // it enters the log.
    server_.OnLoginFailed = [this](pop3::TIdPOP3ServerContext& context, const std::string& user) {
        PostAddLine("- login failed for user \"" + pop3::PrintableText(base::ShortenedClientText(user)) + "\" from " +
                    context.PeerAddressText());
    };
    server_.OnConnect = [this](net::TIdContext& context) { Connected(context); };
    server_.OnDisconnect = [this](net::TIdContext& context) {
        Disconnected(pop3::TIdPOP3ServerContext::Of(context));
    };
    // The exception's type picks the log form: a failed handshake gets a line with the peer's
    // address, anything else is appended as an "EMessage:" text without one.
    server_.OnException = [this](net::TIdContext& context, const std::exception& error) {
        if (dynamic_cast<const net::EIdTLSHandshakeFailed*>(&error))
            TlsHandshakeFailed(context, error);
        else
            ConnectionFailed(error);
    };
    // Over IMAP only failed handshakes are logged; this handler passes over other exceptions
    // silently.
    imap_.OnException = [this](net::TIdContext& context, const std::exception& error) {
        if (dynamic_cast<const net::EIdTLSHandshakeFailed*>(&error)) TlsHandshakeFailed(context, error);
    };
    server_.OnListenException = [this](net::TIdListenerThread&, const std::exception& error) {
        ListenFailed(error);
    };
    server_.OnAfterCommandHandler = [](pop3::TIdCmdTCPServer&, pop3::TIdPOP3ServerContext&) {};
    server_.OnCheckUser = [this](auto&, auto& serverContext) { maildrop_.CheckUser(serverContext); };
    server_.OnAPOP = [this](auto&, const auto& mailbox, auto& password) { maildrop_.Apop(mailbox, password); };
    server_.OnStat = [this](auto& command, auto&, auto&) { maildrop_.Stat(command); };
    server_.OnList = [this](auto& command, auto number) { maildrop_.List(command, number); };
    server_.OnUIDL = [this](auto& command, auto number) { maildrop_.Uidl(command, number); };
    server_.OnRetrieve = [this](auto& command, auto number) { maildrop_.Retrieve(command, number); };
    server_.OnDelete = [this](auto& command, auto) { maildrop_.Delete(command); };
    server_.OnTop = [this](auto& command, auto number, auto lines) { maildrop_.Top(command, number, lines); };
    server_.OnReset = [this](auto&) { maildrop_.Reset(); };
    server_.OnQuit = [this](auto& command) { maildrop_.Quit(command); };
    server_.OnCAPA = [](auto&, auto&) {};
}

// Returns an empty string on success, else the reason, which is also written to the log. The
// account is checked before any counter, timer or service is touched, so a refused account leaves
// a running bridge as it was, apart from the cleared log.
QString BridgeController::Start(BridgeSettings settings)
{
    owner_.AssertOwnerThread();
    view_.ReplaceLog(QString());
    if (!settings.Account.IsComplete()) {
        const QString reason = QStringLiteral("Bridge account needs a user name and a password.");
        view_.AddLine(QStringLiteral("ERROR! ") + reason);
        return reason;
    }
    if (!settings.Account.IsSendable()) {
        const QString reason =
            QStringLiteral("Bridge account: use ASCII letters, digits and signs only, without spaces.");
        view_.AddLine(QStringLiteral("ERROR! ") + reason);
        return reason;
    }
    RetrievedCount = 0;
    view_.ShowRunStarted(delivery_.Pop3View().Count());
    // A deferred stop still pending from the last run would end this one.
    deferredStop_.stop();
    // The limit timer needs the same care: up to 30 seconds could be left on it from an earlier
    // stop request.
    stopLimit_.stop();

    QString failure;
    if (!server_.Active()) {
        // Connection threads read the account; it changes only while none runs.
        maildrop_.StartRun(settings.Account);
        // The order matters from here on: the run's delivery state, ports and TLS are all in place
        // before SetActive(true), after which clients can connect.
        delivery_.StartRun();
        // Forgets the last run's report text; otherwise StopNow would take an equal summary in
        // this run for one already shown.
        shownReport_.clear();
        server_.SetDefaultPort(settings.Port);
        server_.SetLoopbackOnly(settings.LoopbackOnly);
        // A non-empty result, such as an unusable certificate, skips the activation below, and the
        // inactive server then leads to the error lines at the end.
        failure = ApplyTls(settings.Tls);
        try {
            if (failure.isEmpty()) server_.SetActive(true);
        } catch (const std::exception& error) {
            // By now the default port is the one from the settings, so the message names the port
            // that was tried.
            failure = StartFailureDetail(server_.DefaultPort(), error);
            delivery_.StopServing();
        }
    }
    // IMAP starts only once POP3 is up, and the two succeed or fail together: when IMAP cannot
    // start, POP3 is deactivated and the caller gets IMAP's reason.
    if (server_.Active() && settings.ImapPort) {
        failure = StartImap(settings);
        if (!failure.isEmpty()) {
            server_.SetActive(false);
            delivery_.StopServing();
            // Runs effects posted meanwhile, such as a connection's lines or a note about UIDs, so
            // that they stand before the error.
            effects_.Drain();
            view_.AddLine(QStringLiteral("ERROR! IMAP can not be started."));
            view_.AddLine(failure);
            ShowState(BridgeState::Stopped);
            return failure;
        }
    }
    if (server_.Active()) {
        view_.AddLine(QStringLiteral("[ %1 ] MAILFERRY STARTED POP3 at Port:%2").arg(Now()).arg(server_.DefaultPort()));
        if (server_.TLSContext() && server_.ImplicitTLSPort())
            view_.AddLine(QStringLiteral("[ %1 ] MAILFERRY STARTED POP3S at Port:%2").arg(Now()).arg(*server_.ImplicitTLSPort()));
        if (imap_.Active())
            view_.AddLine(QStringLiteral("[ %1 ] MAILFERRY STARTED IMAP at Port:%2").arg(Now()).arg(imap_.DefaultPort()));
        if (imap_.Active() && imap_.TLSContext() && imap_.ImplicitTLSPort())
            view_.AddLine(QStringLiteral("[ %1 ] MAILFERRY STARTED IMAPS at Port:%2").arg(Now()).arg(*imap_.ImplicitTLSPort()));
        view_.AddLine(QString());
        ShowState(BridgeState::Serving);
        return {};
    }
    view_.AddLine(QStringLiteral("ERROR! Bridge can not be started."));
    view_.AddLine(failure);
    // The hint is an extra log line; the returned reason stays the bare failure.
    const QString hint = PrivilegedPortHint(server_.DefaultPort(), failure);
    if (!hint.isEmpty()) view_.AddLine(hint);
    ShowState(BridgeState::Stopped);
    return failure;
}

// The first call during a retrieval only requests the stop and starts the limit timer. A second
// call finds StopRequested and stops at once, without waiting for the retrieval. With no retrieval
// active, the first call already stops.
void BridgeController::Stop()
{
    owner_.AssertOwnerThread();
    if (!maildrop_.RetrievalActive() || state_ == BridgeState::StopRequested) {
        StopNow();
    } else if (server_.Active()) {
        maildrop_.RequestStop();
        stopLimit_.start();
        ShowState(BridgeState::StopRequested);
    }
}

// The IMAP service serves the same checked entries, each folder of the search a mailbox, and
// checks logins against the same account.
QString BridgeController::StartImap(const BridgeSettings& settings)
{
    {
        // The counts are per run, so they are emptied before the service is activated. The mutex
        // is shared with the fetch handler below and with ShowImapFetches.
        const std::lock_guard lock(imapFetchesMutex_);
        imapFetches_.clear();
    }
    imap_.SetDefaultPort(*settings.ImapPort);
    imap_.SetLoopbackOnly(settings.LoopbackOnly);
    // One snapshot is read and used for all mailboxes, so that their places refer to the same list
    // even if a later search replaces it.
    const source::MessageList::Snapshot listed = delivery_.Listed().Read();
    // The mailboxes share the listed entries, where a message's place gives its number.
    std::vector<imap::Mailbox> mailboxes = imap::MailboxesOf(imap::EntryList(listed, &listed->Entries));
    // A problem with stored UIDs doesn't fail the start; it is only logged.
    for (const std::string& problem :
         imap::KeepUids(mailboxes, base::StateFolder(), settings.SearchedFolder)) {
        PostAddLine("- IMAP UIDs and flags of " + problem + "; they last while the bridge runs");
    }
    imap_.SetMailboxes(std::move(mailboxes));
    // The account is captured by copy, because settings is a reference that need not outlive this
    // call while logins go on arriving.
    imap_.CheckLogin = [account = settings.Account](const std::string& user, const std::string& password) {
        return user == account.UserName && account.PasswordMatches(password);
    };
    imap_.OnLoginFailed = [this](const std::string& user, const std::string& peer) {
        PostAddLine("- IMAP login failed for user \"" + pop3::PrintableText(base::ShortenedClientText(user)) + "\" from " +
                    peer);
    };
    // A message fetched whole over IMAP counts in the run's report as one sent by RETR does.
    // Its number is its place in the list, while the list is the one its mailbox was made of.
    imap_.OnMessageFetched = [this](const imap::Mailbox& mailbox, std::size_t index) {
        // Compares the address of the list, not its contents. After a new search the addresses
        // differ and the fetch is left out of the new report, though it still counts for its
        // mailbox below. Places count from 0 and report numbers from 1: place 4 is marked as
        // message 5.
        if (mailbox.Listed.get() == &delivery_.Listed().Read()->Entries)
            delivery_.Report().MarkSent(static_cast<std::int32_t>(mailbox.Places[index]) + 1);
        const std::lock_guard lock(imapFetchesMutex_);
        ++imapFetches_[mailbox.Name];
    };
    // One that cannot be read is logged and counts as failed, as over POP3.
    // IMAP keeps serving every mailbox after a POP3 download has emptied the POP3 view: such a
    // failure counts as one over POP3 does.
    imap_.OnMessageFailed = [this](const imap::Mailbox& mailbox, std::size_t index,
                                   const std::string& path, const std::string& reason) {
        PostAddLine("IMAP: cannot open file \"" + pop3::PrintableText(path) + "\". " + reason);
        const std::int32_t number = static_cast<std::int32_t>(mailbox.Places[index]) + 1;
        try {
            // The path is compared because the list may have been replaced since: another file at
            // the same place must not be marked as failed. A list that has become too short throws
            // out_of_range instead.
            if (delivery_.Listed().Entry(number - 1).Path() == path)
                delivery_.Report().MarkFailed(number, {path, reason});
        } catch (const std::out_of_range&) {
            // A new search emptied the list; the run it belonged to has ended.
        }
    };
    try {
        imap_.SetActive(true);
    } catch (const std::exception& error) {
        // Returned, not logged: Start writes the reason after it has taken POP3 down.
        return StartFailureDetail(*settings.ImapPort, error);
    }
    return {};
}

void BridgeController::StopImap()
{
    if (!imap_.Active()) return;
    // Deactivated before the counts are shown, so that the line tells the totals of the finished
    // service.
    imap_.SetActive(false);
    ShowImapFetches();
}

// "IMAP: 12 messages fetched whole from INBOX, 40 from Customers/2019"
void BridgeController::ShowImapFetches()
{
    const std::lock_guard lock(imapFetchesMutex_);
    QStringList parts;
    for (const auto& [mailbox, count] : imapFetches_) {
        const QString number = QString::fromStdString(delivery::GroupedNumber(count));
        const QString name = QString::fromStdString(mailbox);
        // The first part carries the words "messages fetched whole from", the later ones only
        // number and mailbox; a count of 1 in the first part gives "message". With no fetches no
        // line is written.
        if (parts.isEmpty())
            parts << QStringLiteral("%1 %2 fetched whole from %3")
                         .arg(number, count == 1 ? QStringLiteral("message") : QStringLiteral("messages"), name);
        else
            parts << QStringLiteral("%1 from %2").arg(number, name);
    }
    if (!parts.isEmpty()) view_.AddLine(QStringLiteral("IMAP: ") + parts.join(QStringLiteral(", ")));
}

// Every stop through Stop or a timer ends here. The timers are stopped before the check of the
// server, so a timer that fires after the bridge has already stopped does no more than switch
// itself off.
void BridgeController::StopNow()
{
    owner_.AssertOwnerThread();
    deferredStop_.stop();
    stopLimit_.stop();
    if (!server_.Active()) return;
    server_.SetActive(false);
    StopImap();
    // The run ends only after both services are down, and the report is looked at after the drain
    // below, since a drained disconnect may itself show the report and set shownReport_.
    delivery_.EndRun();
    // The ended connections' disconnect lines come before the stop line.
    effects_.Drain();
    // Each connection thread's allocator kept the pages its replies used; a stopped bridge gives
    // them back instead of holding them until the next run.
    ::malloc_trim(0);
    // The stop tells what went out unless the last disconnect just told it.
    if (delivery_.Report().AnythingWentOut() && delivery_.Report().Summary() != shownReport_)
        ShowRunReport();
    view_.AddLine(QString());
    view_.AddLine(QStringLiteral("[ %1 ] MAILFERRY STOPPED").arg(Now()));
    ShowState(BridgeState::Stopped);
}

// Ends services and run without writing a report, a log line or a state to the view, and without
// draining effects_, unlike StopNow.
void BridgeController::Deactivate()
{
    owner_.AssertOwnerThread();
    if (server_.Active()) server_.SetActive(false);
    if (imap_.Active()) imap_.SetActive(false);
    delivery_.EndRun();
}

// Slot of both timers. Qt does not support exceptions leaving a slot into its event loop, so a
// failure is shown in the view instead.
void BridgeController::StopFromTimer()
{
    try {
        StopNow();
    } catch (const std::exception& error) {
        view_.ShowError(error);
    }
}

void BridgeController::ShowState(BridgeState state)
{
    // Kept as well as shown: Stop reads it to tell a second request from the first.
    state_ = state;
    view_.ShowBridgeState(state);
}

void BridgeController::Connected(net::TIdContext& context)
{
    PostAddLine("- connected from " + context.PeerAddressText());
}

void BridgeController::Disconnected(pop3::TIdPOP3ServerContext& context)
{
    // Taken here while the context is at hand; the posted effect carries only the flag, so it
    // doesn't depend on the connection still existing when it runs.
    const bool sentMessage = maildrop_.TakeSent(context);
    effects_.Post([this, sentMessage] { DisconnectEffect(sentMessage); });
}

void BridgeController::DisconnectEffect(bool sentMessage)
{
    owner_.AssertOwnerThread();
    view_.AddLine(QStringLiteral("- disconnected"));
    view_.AddLine(QString());
    // Only a connection that downloaded empties the maildrop: a client's account test that logs
    // in and quits must leave the folder for the import that follows.
    if (sentMessage) {
        // The report is shown before the POP3 view is emptied, and the view's own maildrop last.
        ShowRunReport();
        delivery_.EmptyPop3View();
        view_.EmptyMaildrop();
    }
    view_.ShowClientGone();
    maildrop_.EndRetrieval();
    const bool stopAfterDownload = sentMessage && stopOnDisconnect_;
    // The stop comes a second later through the timer, not from within this effect, which StopNow
    // itself may be draining. The isActive check keeps further disconnects from restarting the
    // interval: with disconnects at 0 and 0.8 seconds, the stop is still due at 1 second.
    if ((maildrop_.StopRequested() || stopAfterDownload) && !deferredStop_.isActive()) deferredStop_.start();
}

void BridgeController::ShowRunReport()
{
    // Remembered so that StopNow doesn't repeat the same summary.
    shownReport_ = delivery_.Report().Summary();
    const QString summary = QString::fromStdString(shownReport_);
    view_.AddLine(summary);
    view_.ShowRunReport(summary);
}

// Both services get the same certificate and policy. Without any TLS setting nothing changes:
// no context, STLS and STARTTLS refused as before.
QString BridgeController::ApplyTls(const net::TlsSettings& tls)
{
    // Requiring TLS implies offering it. With only Pop3sPort set, both flags stay false: a context
    // is built for the implicit port, while UseTLS becomes utNoTLSSupport and STLS stays off on
    // the plain port.
    const bool required = tls.RequiredForRemotePeers || tls.RequiredForAll;
    const bool offered = tls.Offered || required;
    std::shared_ptr<const net::TlsServerContext> context;
    if (offered || tls.Pop3sPort || tls.ImapsPort) {
        try {
            context = std::make_shared<const net::TlsServerContext>(tls);
        } catch (const std::exception& error) {
            // Leaves before any setter is called, so neither service ends up with half of the new
            // policy.
            return QString::fromUtf8(error.what());
        }
    }
    // The setters also run with a null context and empty ports, which clears the TLS settings of
    // an earlier run.
    server_.SetTLSContext(context);
    server_.UseTLS = required  ? pop3::TIdUseTLS::utUseRequireTLS
                     : offered ? pop3::TIdUseTLS::utUseExplicitTLS
                               : pop3::TIdUseTLS::utNoTLSSupport;
    server_.TLSRequiredForThisComputer = tls.RequiredForAll;
    server_.SetImplicitTLSPort(tls.Pop3sPort);
    imap_.SetTLSContext(context);
    imap_.SetTLSPolicy({offered, tls.RequiredForRemotePeers, tls.RequiredForAll});
    imap_.SetImplicitTLSPort(tls.ImapsPort);
    return {};
}

void BridgeController::TlsHandshakeFailed(const net::TIdContext& context, const std::exception& error)
{
    PostAddLine("- " + std::string(error.what()) + " from " + context.PeerAddressText());
}

void BridgeController::ConnectionFailed(const std::exception& error)
{
    // Uses AppendText where the other failure handlers use AddLine.
    PostAppendText(std::string("EMessage: ") + error.what());
}

void BridgeController::ListenFailed(const std::exception& error)
{
    PostAddLine(std::string("EMessage: ") + error.what());
}

void BridgeController::PostAddLine(std::string text)
{
    // The effect owns the text by move, as the caller's string may be gone when it runs;
    // conversion to QString also waits until then.
    effects_.Post([this, text = std::move(text)] { view_.AddLine(QString::fromStdString(text)); });
}

void BridgeController::PostAppendText(std::string text)
{
    effects_.Post([this, text = std::move(text)] { view_.AppendText(QString::fromStdString(text)); });
}

// Where maildrop_ hands in its results; the whole effect travels as one, so its log steps stay
// together and in order.
void BridgeController::Post(pop3::MaildropEffect effect)
{
    effects_.Post([this, effect = std::move(effect)] { ShowMaildropEffect(effect); });
}

void BridgeController::ShowMaildropEffect(const pop3::MaildropEffect& effect)
{
    owner_.AssertOwnerThread();
    for (const pop3::LogStep& step : effect.Log) {
        const QString text = QString::fromStdString(step.Text);
        if (step.Op == pop3::LogStep::Kind::AddLine) view_.AddLine(text);
        else view_.AppendText(text);
    }
    if (effect.LoggedIn) view_.ShowClientLoggedIn();
    // Incremented before it is shown, so the first message after Start reads 1. The owner-thread
    // check above matters here, as the counter has no lock.
    if (effect.Retrieved) view_.ShowRetrieved(++RetrievedCount);
}

}  // namespace app
