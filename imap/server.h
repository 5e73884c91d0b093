#pragma once
// ImapServer: the IMAP4rev1 service of a read-only archive, on the same transport as POP3 (a
// thread per connection, limits, idle time-out, deactivation). It serves the mailboxes given to
// SetMailboxes; logins are checked by CheckLogin, each in its turn at Logins. Before a login the
// inactivity limit is IdleTimeout (10 minutes), after it AuthenticatedIdleTimeout (30 minutes,
// the least a client may count on, IDLE included); a write the client accepts nothing of ends the
// connection after IdleTimeout whatever the state. Set the settings and events while inactive.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/entry_opener.h"
#include "imap/mailbox.h"
#include "imap/mailbox_store.h"
#include "net/login_limiter.h"
#include "net/tcp_server.h"

namespace imap {

class ImapServer : public net::TIdCustomTCPServer {
public:
    static constexpr int MaxFailedLogins = 5;
    static constexpr std::chrono::milliseconds DefaultLoginFailureDelay = std::chrono::seconds(2);
    // A logged-in client may stay silent this long (an idling one renews its IDLE well before).
    static constexpr std::chrono::milliseconds DefaultAuthenticatedIdleTimeout = std::chrono::minutes(30);

    ImapServer();            // owning thread; port 143
    ~ImapServer() override;  // owning thread; deactivates first

    // The owning thread, while inactive.
    std::chrono::milliseconds LoginFailureDelay() const { return loginFailureDelay_; }
    void SetLoginFailureDelay(std::chrono::milliseconds delay) { loginFailureDelay_ = delay; }
    std::chrono::milliseconds AuthenticatedIdleTimeout() const { return authenticatedIdleTimeout_; }
    void SetAuthenticatedIdleTimeout(std::chrono::milliseconds timeout) { authenticatedIdleTimeout_ = timeout; }
    // Every LOGIN and AUTHENTICATE check waits for its turn here; the servers of one bridge share
    // one.
    const std::shared_ptr<net::LoginLimiter>& Logins() const { return logins_; }
    void SetLogins(std::shared_ptr<net::LoginLimiter> logins) { logins_ = std::move(logins); }

    // Who may start TLS with STARTTLS, and who must before LOGIN and AUTHENTICATE (they are told
    // LOGINDISABLED). Only with a TLS context; the owning thread, while inactive.
    struct StartTLSPolicy {
        bool Offered = false;
        bool RequiredForOtherComputers = false;
        bool RequiredForAll = false;
    };
    const StartTLSPolicy& TLSPolicy() const { return tlsPolicy_; }
    void SetTLSPolicy(const StartTLSPolicy& policy) { tlsPolicy_ = policy; }

    // The owning thread, while inactive: how the mailboxes set from now on open their messages;
    // it must outlive the server. Without it each message is opened from its source.
    void SetOpener(delivery::EntryOpener& opener) { opener_ = &opener; }
    // Any thread: the mailboxes every later SELECT, LIST or STATUS sees; a selected mailbox stays
    // as it was until it is closed. Flags set so far remain only where their UID lists keep them.
    void SetMailboxes(std::vector<Mailbox> mailboxes);
    std::shared_ptr<MailboxStore> Store() const;

    // Events, on connection threads. CheckLogin: whether the user name and password are the
    // account's (no login succeeds without it).
    std::function<bool(const std::string& user, const std::string& password)> CheckLogin;
    std::function<void(const std::string& user, const std::string& peer)> OnLoginFailed;
    // A message sent whole (BODY[], RFC822), by its mailbox and index in its entries.
    std::function<void(const Mailbox& mailbox, std::size_t index)> OnMessageFetched;
    // A message that could not be read for a FETCH or SEARCH: its entry's path, and why.
    std::function<void(const Mailbox& mailbox, std::size_t index, const std::string& path,
                       const std::string& reason)>
        OnMessageFailed;

protected:
    std::unique_ptr<net::TIdContext> MakeContext(base::UniqueFd socket,
                                                  const base::SocketAddress& peer) override;
    void SendGreeting(net::TIdContext& context) override;
    void DoCommandLine(net::TIdContext& context, const std::string& line) override;
    void RunCommands(net::TIdContext& context) override;
    std::string RefusalLine(std::string_view text) const override;

private:
    std::chrono::milliseconds loginFailureDelay_ = DefaultLoginFailureDelay;
    std::chrono::milliseconds authenticatedIdleTimeout_ = DefaultAuthenticatedIdleTimeout;
    StartTLSPolicy tlsPolicy_;
    std::shared_ptr<net::LoginLimiter> logins_ = std::make_shared<net::LoginLimiter>();
    delivery::EntryOpener* opener_ = &delivery::OpenerWithoutCache();
    mutable std::mutex storeMutex_;
    std::shared_ptr<MailboxStore> store_;  // guarded by storeMutex_
};

}  // namespace imap
