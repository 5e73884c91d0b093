#pragma once
// TIdPOP3Server: the POP3 session engine. The 15-entry command table, the greeting with its APOP
// challenge, each session's login state, and one event per command for the application's answers.
// Events run on the connection's thread; set them, and the settings, while the server is inactive.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pop3/command.h"
#include "net/login_limiter.h"

namespace pop3 {

// How the server offers TLS. STLS is offered with utUseExplicitTLS and utUseRequireTLS once the
// server has a TLS context; utUseRequireTLS makes USER, PASS and APOP answer "Must use STLS" until
// TLS is active (for clients on this computer only with TLSRequiredForThisComputer). The
// implicit-TLS port is the transport's setting, ImplicitTLSPort.
enum class TIdUseTLS { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };

class TIdPOP3Server : public TIdCmdTCPServer {
public:
    // A connection is closed after its reply to this many failed PASS or APOP commands.
    static constexpr int MaxFailedLogins = 5;
    static constexpr std::chrono::milliseconds DefaultLoginFailureDelay = std::chrono::seconds(2);

    TIdPOP3Server();  // owning thread
    ~TIdPOP3Server() override;  // owning thread; deactivates first

    // The owning thread, while inactive: how long the reply to a failed PASS or APOP waits, on that
    // connection only (deactivation cuts the wait short).
    std::chrono::milliseconds LoginFailureDelay() const { return loginFailureDelay_; }
    void SetLoginFailureDelay(std::chrono::milliseconds delay) { loginFailureDelay_ = delay; }

    // Every PASS and APOP check waits for its turn here; the servers of one bridge share one.
    // The owning thread, while inactive.
    const std::shared_ptr<net::LoginLimiter>& Logins() const { return logins_; }
    void SetLogins(std::shared_ptr<net::LoginLimiter> logins) { logins_ = std::move(logins); }

    TIdReplyPOP3 Greeting{"+OK", "POP3 Server Ready"};  // no code: no greeting
    TIdReplyPOP3 HelpReply{"+OK", "Help follows"};      // no code: no Help entry
    TIdUseTLS UseTLS = TIdUseTLS::utNoTLSSupport;
    // With utUseRequireTLS: clients on this computer must start TLS too.
    bool TLSRequiredForThisComputer = true;

    std::function<void(TIdPOP3ServerContext& aContext, TIdPOP3ServerContext& aServerContext)>
        OnCheckUser;
    std::function<void(TIdCommand& aCmd, const std::string& aMailboxID, std::string& vUsersPassword)>
        OnAPOP;
    std::function<void(TIdCommand& aCmd, std::int32_t& oCount, std::int32_t& oSize)> OnStat;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnList;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnUIDL;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnRetrieve;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnDelete;
    std::function<void(TIdCommand& aCmd, std::int32_t aMsgNo, std::int32_t aLines)> OnTop;
    std::function<void(TIdCommand& aCmd)> OnReset;
    std::function<void(TIdCommand& aCmd)> OnQuit;
    std::function<void(TIdPOP3ServerContext& aContext, std::vector<std::string>& aCapabilities)>
        OnCAPA;
    // A PASS (user name: the last USER's) or APOP (user name: its mailbox) that failed, raised
    // before the delayed reply.
    std::function<void(TIdPOP3ServerContext& aContext, const std::string& userName)> OnLoginFailed;

protected:
    void PrepareForActivation() override;
    void SendGreeting(net::TIdContext& context) override;

private:
    void BuildCommandTable();
    void AddHelpEntry();
    bool CanUseExplicitTLS() const;
    bool TLSIsRequired(TIdPOP3ServerContext& session) const;
    bool LoginChecked(TIdCommand& command, bool eventBound) const;
    net::LoginLimiter::Turn WaitForLoginTurn(TIdPOP3ServerContext& session) const;
    void LoginFailed(TIdCommand& command, const std::string& userName) const;

    void CommandUser(TIdCommand& command);
    void CommandPass(TIdCommand& command);
    void CommandList(TIdCommand& command);
    void CommandRetr(TIdCommand& command);
    void CommandDele(TIdCommand& command);
    void CommandUidl(TIdCommand& command);
    void CommandStat(TIdCommand& command);
    void CommandTop(TIdCommand& command);
    void CommandApop(TIdCommand& command);
    void CommandRset(TIdCommand& command);
    void CommandQuit(TIdCommand& command);
    void CommandStls(TIdCommand& command);
    void CommandCapa(TIdCommand& command);

    std::chrono::milliseconds loginFailureDelay_ = DefaultLoginFailureDelay;
    std::shared_ptr<net::LoginLimiter> logins_ = std::make_shared<net::LoginLimiter>();
};

}  // namespace pop3
