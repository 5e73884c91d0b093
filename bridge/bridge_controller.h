#pragma once
// The bridge controller: Start, Stop (deferred while a client downloads, at most StopLimitTimer's
// interval), the stop a second after a downloading client disconnects, the server's connection
// events and the run report. It owns the POP3 and IMAP servers, the gate and the login limiter they
// share (200 connections for both together, 20 waiting for a login from any other computer's
// address; password checks of one address one at a time, slowed after failures), the maildrop and
// the queue that brings the connection threads' effects to its own thread, and shows everything
// through a BridgeView: the window and the headless mode drive the same controller.
//
// Every member is for the controller's thread (the one that made it) only, except where marked.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "delivery/bridge_account.h"
#include "bridge/effect_queue.h"
#include "base/thread_owner.h"
#include "delivery/delivery.h"
#include "imap/server.h"
#include "pop3/maildrop.h"
#include "net/tls_settings.h"
#include "pop3/server.h"

namespace app {

enum class BridgeState { Stopped, Serving, StopRequested };

// What a start reads: the account every login is checked against, and where to listen.
struct BridgeSettings {
    delivery::BridgeAccount Account;
    int Port = 0;
    bool LoopbackOnly = false;
    // The IMAP service beside POP3, which keeps the folder tree below SearchedFolder; nothing for
    // POP3 alone.
    std::optional<int> ImapPort;
    std::string SearchedFolder;
    net::TlsSettings Tls;
};

// What the bridge shows, called on the controller's thread.
class BridgeView {
public:
    virtual ~BridgeView() = default;

    // The process log's three operations.
    virtual void AddLine(const QString& text) = 0;
    virtual void AppendText(const QString& text) = 0;
    virtual void ReplaceLog(const QString& text) = 0;

    virtual void ShowBridgeState(BridgeState state) = 0;
    // A run over total messages begins: no message sent yet.
    virtual void ShowRunStarted(int total) = 0;
    // A client logged in; the progress shows.
    virtual void ShowClientLoggedIn() = 0;
    // RETR sent one more message; retrieved in this run so far.
    virtual void ShowRetrieved(std::int64_t retrieved) = 0;
    // A client disconnected; the progress hides.
    virtual void ShowClientGone() = 0;
    // A client that downloaded disconnected: POP3 now serves nothing, so that the next client
    // finds nothing left to fetch; the shown list empties with it.
    virtual void EmptyMaildrop() = 0;
    // "Sent 3 of 4 messages; 1 failed (see log)", also written to the log.
    virtual void ShowRunReport(const QString& summary) = 0;
    // A stop started by a timer failed.
    virtual void ShowError(const std::exception& error) = 0;
};

class BridgeController : public QObject, private pop3::MaildropSink {
    Q_OBJECT

public:
    // view must outlive the controller.
    explicit BridgeController(BridgeView& view);
    ~BridgeController() override;

    // While the bridge is stopped: the search's checked entries, in list order, and the messages
    // the check built become what the bridge serves (no more than BuiltBudget of them kept).
    void LoadSearch(std::vector<source::MessageEntry> served, std::vector<source::PrebuiltMessage> built);
    // While the bridge is stopped: nothing to serve, nothing kept; a search begins.
    void ClearSearch();

    // Starts serving the list with settings, replacing the log; returns why it did not start
    // ("Port 110: Permission denied"), empty when it serves.
    QString Start(BridgeSettings settings);
    // Stop Bridge: at once, unless a client is downloading; then RETR is refused and the stop
    // waits for the client's disconnect, at most StopLimitTimer's interval. Called again while
    // it waits, it stops at once.
    void Stop();
    // Stops at once: the connections end, their effects are shown, then the report and the stop
    // line.
    void StopNow();
    // Ends every connection without a word in the log, for a window or program that closes.
    void Deactivate();
    // Whether a download's disconnect stops the bridge, a second later.
    void SetStopOnDisconnect(bool stop) { stopOnDisconnect_ = stop; }

    BridgeState State() const { return state_; }
    pop3::TIdPOP3Server& Server() { return server_; }
    imap::ImapServer& Imap() { return imap_; }
    // Shared by both servers; their settings take effect for the next client or check.
    net::ConnectionGate& Gate() { return *gate_; }
    net::LoginLimiter& Logins() { return *logins_; }
    pop3::Maildrop& Maildrop() { return maildrop_; }
    // The list served, what is built for it and the report; for the controller's thread but for
    // what it says of itself.
    delivery::Delivery& Delivery() { return delivery_; }
    // Fires a second after the disconnect that ends a download or a requested stop.
    QTimer& DeferredStopTimer() { return deferredStop_; }
    // Ends a requested stop whose client never disconnects.
    QTimer& StopLimitTimer() { return stopLimit_; }

    // Messages sent by RETR in this run. Any thread may read it.
    std::atomic<std::int64_t> RetrievedCount{0};

    // The server's events; connection and listener threads. They only post effects.
    void Connected(net::TIdContext& context);
    void Disconnected(pop3::TIdPOP3ServerContext& context);
    void ConnectionFailed(const std::exception& error);
    void ListenFailed(const std::exception& error);

private:
    void BindServerEvents();
    void ShowState(BridgeState state);
    void DisconnectEffect(bool sentMessage);
    void ShowRunReport();
    void StopFromTimer();
    QString StartImap(const BridgeSettings& settings);
    QString ApplyTls(const net::TlsSettings& tls);
    void TlsHandshakeFailed(const net::TIdContext& context, const std::exception& error);
    void StopImap();
    void ShowImapFetches();
    // Any thread: hands one effect of the maildrop, a log line or text to this thread.
    void Post(pop3::MaildropEffect effect) override;
    void ShowMaildropEffect(const pop3::MaildropEffect& effect);
    void PostAddLine(std::string text);
    void PostAppendText(std::string text);

    base::ThreadOwner owner_;  // the controller's thread
    BridgeView& view_;
    BridgeState state_ = BridgeState::Stopped;
    bool stopOnDisconnect_ = false;
    std::string shownReport_;  // the report as the log last told it in this run
    QTimer deferredStop_;
    QTimer stopLimit_;
    EffectQueue effects_;     // any thread
    delivery::Delivery delivery_;
    pop3::Maildrop maildrop_;  // connection threads, but for what it says of itself
    std::mutex imapFetchesMutex_;
    std::map<std::string, std::int64_t> imapFetches_;  // guarded by imapFetchesMutex_; by mailbox
    const std::shared_ptr<net::ConnectionGate> gate_ = std::make_shared<net::ConnectionGate>();
    const std::shared_ptr<net::LoginLimiter> logins_ = std::make_shared<net::LoginLimiter>();
    // Last, so that they go first: no connection thread outlives the maildrop or the queue.
    pop3::TIdPOP3Server server_;
    imap::ImapServer imap_;
};

}  // namespace app
