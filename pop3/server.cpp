/*
 * Drives a POP3 session: builds the command table, greets the client and answers each command
 * through the application's events. A table entry calls its Command method, which first checks TLS
 * or login state, then reads the parameters and raises the event. Refusals are written into
 * command.Reply, while exceptions from events and strict number readings pass on to the caller.
 * The session context carries what later commands need, such as the user name, the APOP challenge
 * and the count of failed logins.
 */
#include "pop3/server.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "base/ascii.h"
#include "base/constant_time.h"
#include "base/host_name.h"
#include "pop3/apop.h"
#include "net/errors.h"
#include "pop3/number.h"

namespace pop3 {
namespace {

void SetNotHandled(TIdCommand& command)
{
    command.Reply.SetReply("-ERR", "Command Not Handled: " + base::AsciiUpperCase(command.CommandHandler().Command));
}

// Used by USER, PASS and APOP before they store or check anything; the connection ends as well, so
// a client has to send STLS first on a new one.
void SetMustUseSTLS(TIdCommand& command)
{
    command.Reply.SetReply("-ERR", "Must use STLS");
    command.Disconnect = true;
}

// Every entry by name, case ignored; each followed by its description indented and an empty line.
std::vector<std::string> HelpList(const std::vector<TIdCommandHandler>& handlers)
{
    std::vector<const TIdCommandHandler*> sorted;
    for (const TIdCommandHandler& handler : handlers) sorted.push_back(&handler);
    // Pointers are sorted, not the handlers, because the table's own order decides the matching.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return base::LessIgnoringAsciiCase(a->Command, b->Command);
    });
    std::vector<std::string> lines;
    for (const TIdCommandHandler* handler : sorted) {
        lines.push_back(handler->Command);
        for (const std::string& description : handler->Description) lines.push_back("  " + description);
        lines.emplace_back();
    }
    return lines;
}

}  // namespace

TIdPOP3Server::TIdPOP3Server() = default;

TIdPOP3Server::~TIdPOP3Server() { SetActive(false); }

void TIdPOP3Server::PrepareForActivation()
{
    // A table that already has entries is kept; building again would append every command a second
    // time.
    if (commandHandlers_.empty()) BuildCommandTable();
}

void TIdPOP3Server::BuildCommandTable()
{
    struct Entry {
        const char* name;
        void (TIdPOP3Server::*procedure)(TIdCommand&);
        bool parseParams;
        const char* normalReplyText;
        bool disconnect;
    };
    // The order is the order of matching.
    static constexpr Entry table[] = {
        {"USER", &TIdPOP3Server::CommandUser, true, "", false},
        {"PASS", &TIdPOP3Server::CommandPass, true, "", false},
        {"LIST", &TIdPOP3Server::CommandList, true, "", false},
        {"RETR", &TIdPOP3Server::CommandRetr, true, "", false},
        {"DELE", &TIdPOP3Server::CommandDele, true, "", false},
        {"UIDL", &TIdPOP3Server::CommandUidl, true, "", false},
        {"STAT", &TIdPOP3Server::CommandStat, false, "", false},
        {"TOP", &TIdPOP3Server::CommandTop, true, "", false},
        {"NOOP", nullptr, false, "NOOP", false},
        {"APOP", &TIdPOP3Server::CommandApop, true, "", false},
        {"RSET", &TIdPOP3Server::CommandRset, false, "Reset", false},
        {"QUIT", &TIdPOP3Server::CommandQuit, false, "Closing Connection Channel.", true},
        {"STLS", &TIdPOP3Server::CommandStls, true, "", false},
        {"CAPA", &TIdPOP3Server::CommandCapa, true, "", false},
    };
    for (const Entry& entry : table) {
        TIdCommandHandler& handler = commandHandlers_.emplace_back();
        handler.Command = entry.name;
        if (entry.procedure) {
            // The lambda holds this server's address and its own copy of the method pointer. NOOP
            // has no method, so its OnCommand stays unset and the table's reply text is all it
            // brings.
            handler.OnCommand = [this, procedure = entry.procedure](TIdCommand& command) {
                (this->*procedure)(command);
            };
        }
        handler.ParseParams = entry.parseParams;
        handler.NormalReply.SetText(entry.normalReplyText);
        handler.Disconnect = entry.disconnect;
    }
    // Comes last, so that the help list covers the commands added above.
    if (HelpReply.ReplyExists()) AddHelpEntry();
}

void TIdPOP3Server::AddHelpEntry()
{
    TIdCommandHandler& help = commandHandlers_.emplace_back();
    help.Command = "Help";
    help.NormalReply.Assign(HelpReply);
    help.ExceptionReplyCode.clear();
    help.Description = {"Displays commands that the servers supports."};
    // The entry is already in the table with its name and description, so Help lists itself too.
    // Nothing may be added to the table between taking the reference help and this line, as growth
    // could move the entries.
    help.Response = HelpList(commandHandlers_);
}

void TIdPOP3Server::SendGreeting(net::TIdContext& connectionContext)
{
    TIdPOP3ServerContext& context = TIdPOP3ServerContext::Of(connectionContext);
    if (!Greeting.ReplyExists()) return;
    // The challenge is made only when APOP can be answered; otherwise the greeting goes out as
    // set, with all its lines.
    if (!OnAPOP) {
        context.Connection().WriteReply(Greeting.FormattedReply());
        return;
    }
    const std::uint64_t clock = ChallengeClockNumber(FileTimeTicks(std::chrono::system_clock::now()));
    // Kept in the session because CommandApop must digest exactly the string the client was shown.
    // This greeting is one line: "+OK", the first text line or "Welcome", then the challenge.
    context.APOP3Challenge =
        MakeAPOPChallenge(static_cast<std::uint64_t>(::getpid()), clock, base::LocalHostName());
    const std::string text = Greeting.Text().empty() ? "Welcome" : Greeting.Text().front();
    context.Connection().WriteReply({"+OK " + text + " " + context.APOP3Challenge});
}

// On false the reply is already filled in and the caller just returns. Login is tested first, so a
// client that has not logged in gets "Please login first" even for a command without an event.
bool TIdPOP3Server::LoginChecked(TIdCommand& command, bool eventBound) const
{
    if (!command.Context().Authenticated) {
        command.Reply.SetReply("-ERR", "Please login first");
        return false;
    }
    if (!eventBound) {
        SetNotHandled(command);
        return false;
    }
    return true;
}

void TIdPOP3Server::CommandUser(TIdCommand& command)
{
    // Tested before the name is stored, so a name sent without required TLS is not kept.
    if (TLSIsRequired(command.Context())) return SetMustUseSTLS(command);
    if (!command.Params.empty()) command.Context().Username = command.Params.front();
    command.Reply.SetReply("+OK", "Password required");
}

void TIdPOP3Server::CommandPass(TIdCommand& command)
{
    if (TLSIsRequired(command.Context())) return SetMustUseSTLS(command);
    TIdPOP3ServerContext& session = command.Context();
    if (!command.Params.empty()) session.Password = command.Params.front();
    // Without a check nobody may log in.
    if (!OnCheckUser) return SetNotHandled(command);
    // Taken outside the try block: a wait that is broken off throws from here and is not counted
    // as a failed login.
    net::LoginLimiter::Turn turn = WaitForLoginTurn(session);
    try {
        // The event refuses a login by throwing; a plain return means the user is accepted.
        OnCheckUser(session, session);
    } catch (...) {
        // The limiter learns the outcome before LoginFailed begins its pause. The exception is
        // then thrown on, so no "Login OK" is set.
        turn.Failed();
        LoginFailed(command, session.Username);
        throw;
    }
    turn.Succeeded();
    session.Authenticated = true;
    session.MarkAuthenticated();
    command.Reply.SetReply("+OK", "Login OK");
}

void TIdPOP3Server::CommandApop(TIdCommand& command)
{
    TIdPOP3ServerContext& session = command.Context();
    if (session.Authenticated) return command.Reply.SetReply("-ERR", "Wrong State");
    if (TLSIsRequired(command.Context())) return SetMustUseSTLS(command);
    if (!OnAPOP) return SetNotHandled(command);

    // A missing mailbox throws here, before a turn is waited for.
    const std::string mailbox = ParamWord(command.Params, 0);
    std::string password;
    net::LoginLimiter::Turn turn = WaitForLoginTurn(session);
    try {
        OnAPOP(command, mailbox, password);
    } catch (...) {
        turn.Failed();
        LoginFailed(command, mailbox);
        throw;
    }
    // OnAPOP has filled in the user's password; the digest of it with the greeting's challenge is
    // what the client's second word must equal.
    const std::string expected = APOPDigest(session.APOP3Challenge, password);
    session.Authenticated = base::ConstantTimeEquals(expected, ParamWord(command.Params, 1));
    if (session.Authenticated) {
        turn.Succeeded();
        session.MarkAuthenticated();
        command.Reply.SetReply("+OK", "Login OK");
    } else {
        // A wrong digest is an ordinary result, not an exception, so this branch repeats the steps
        // of the catch block and sets its own reply.
        turn.Failed();
        LoginFailed(command, mailbox);
        command.Reply.SetReply("-ERR", "Login failed");
    }
}

// A check waits for its address's turn; a deactivation while it waits ends the connection.
net::LoginLimiter::Turn TIdPOP3Server::WaitForLoginTurn(TIdPOP3ServerContext& session) const
{
    net::LoginLimiter::Turn turn = logins_->WaitForTurn(session.Peer(), session.Connection().InterruptToken());
    // An empty turn means the wait was interrupted; the exception keeps the caller from checking a
    // password without one.
    if (!turn) throw net::EIdConnClosedGracefully();
    return turn;
}

// Slows password guessing down: the failure's reply waits, and a connection that keeps failing is
// closed after its reply. The wait holds this connection only.
void TIdPOP3Server::LoginFailed(TIdCommand& command, const std::string& userName) const
{
    TIdPOP3ServerContext& session = command.Context();
    ++session.FailedLogins;
    // PASS and APOP share the count: with a limit of 5, three failures of one and two of the other
    // end the connection.
    if (session.FailedLogins >= MaxFailedLogins) command.Disconnect = true;
    if (OnLoginFailed) OnLoginFailed(session, userName);
    // Last, so OnLoginFailed is told at once; the callers return or throw only after the pause,
    // which holds the reply back.
    session.Connection().Pause(loginFailureDelay_);
}

void TIdPOP3Server::CommandStat(TIdCommand& command)
{
    if (!LoginChecked(command, static_cast<bool>(OnStat))) return;
    // Zeros stand if the event sets nothing, giving "+OK 0 0"; a count of 3 and a size of 1200
    // give "+OK 3 1200".
    std::int32_t count = 0;
    std::int32_t size = 0;
    OnStat(command, count, size);
    command.Reply.SetReply("+OK", std::to_string(count) + " " + std::to_string(size));
}

void TIdPOP3Server::CommandList(TIdCommand& command)
{
    if (!LoginChecked(command, static_cast<bool>(OnList))) return;
    // -1 tells the event that no usable number came: "LIST 2" passes 2, while "LIST", "LIST x" and
    // "LIST 1 2" all pass -1. UIDL works the same way.
    OnList(command, ReadNumberOr(JoinedParams(command.Params), -1));
}

void TIdPOP3Server::CommandUidl(TIdCommand& command)
{
    if (!LoginChecked(command, static_cast<bool>(OnUIDL))) return;
    OnUIDL(command, ReadNumberOr(JoinedParams(command.Params), -1));
}

void TIdPOP3Server::CommandRetr(TIdCommand& command)
{
    if (!LoginChecked(command, static_cast<bool>(OnRetrieve))) return;
    // Only the first word counts, so "RETR 1 2" asks for message 1. A missing word or a non-number
    // throws before the event is raised.
    OnRetrieve(command, ReadNumberStrict(ParamWord(command.Params, 0)));
}

void TIdPOP3Server::CommandDele(TIdCommand& command)
{
    if (!LoginChecked(command, static_cast<bool>(OnDelete))) return;
    // All words are joined here, unlike in RETR, so "DELE 1 2" throws and deletes nothing.
    OnDelete(command, ReadNumberStrict(JoinedParams(command.Params)));
}

void TIdPOP3Server::CommandTop(TIdCommand& command)
{
    if (!LoginChecked(command, static_cast<bool>(OnTop))) return;
    if (command.Params.size() == 2) {
        // The fallbacks 0 and -1 lie just outside the accepted ranges, so an unreadable word ends
        // in "Invalid Syntax" like a bad number. "TOP 1 0" is valid and asks for no body lines.
        const std::int32_t messageNumber = ReadNumberOr(command.Params[0], 0);
        const std::int32_t lineCount = ReadNumberOr(command.Params[1], -1);
        if (messageNumber >= 1 && lineCount >= 0) return OnTop(command, messageNumber, lineCount);
    }
    command.Reply.SetReply("-ERR", "Invalid Syntax");
}

void TIdPOP3Server::CommandRset(TIdCommand& command)
{
    if (LoginChecked(command, static_cast<bool>(OnReset))) OnReset(command);
}

void TIdPOP3Server::CommandQuit(TIdCommand& command)
{
    // Needs no login; the closing text and the disconnect come from the table entry.
    if (OnQuit) OnQuit(command);
}

bool TIdPOP3Server::CanUseExplicitTLS() const
{
    return TLSContext() &&
           (UseTLS == TIdUseTLS::utUseExplicitTLS || UseTLS == TIdUseTLS::utUseRequireTLS);
}

bool TIdPOP3Server::TLSIsRequired(TIdPOP3ServerContext& session) const
{
    // Once TLS is active nothing more is required. Before that, a client on this computer is let
    // off only when TLSRequiredForThisComputer is false.
    if (UseTLS != TIdUseTLS::utUseRequireTLS || session.Connection().UsingTLS()) return false;
    return TLSRequiredForThisComputer || !session.FromThisComputer();
}

// The reply goes out before the handshake; what the client said before it is forgotten, as it was
// not protected.
void TIdPOP3Server::CommandStls(TIdCommand& command)
{
    TIdPOP3ServerContext& session = command.Context();
    if (!CanUseExplicitTLS()) return SetNotHandled(command);
    if (session.Connection().UsingTLS())
        return command.Reply.SetReply("-ERR", "Command not permitted when TLS active");
    if (session.Authenticated) return command.Reply.SetReply("-ERR", "Command not permitted in this state");
    command.Reply.SetReply("+OK", "Begin TLS negotiation");
    // Sent by hand, since a reply left until the method returns would come after StartTLS, while
    // the client waits for "+OK" before its handshake.
    command.SendReply();
    session.Connection().StartTLS(*TLSContext());
    // The login state needs no reset, as a session already logged in was refused above. The APOP
    // challenge stays, so the one from the greeting still holds after the handshake.
    session.Username.clear();
    session.Password.clear();
}

void TIdPOP3Server::CommandCapa(TIdCommand& command)
{
    std::vector<std::string> capabilities;
    // STLS is listed only while CommandStls could accept it as far as TLS goes, so it disappears
    // from the list once TLS is active.
    if (CanUseExplicitTLS() && !command.Context().Connection().UsingTLS())
        capabilities.emplace_back("STLS");
    if (OnTop) capabilities.emplace_back("TOP");
    if (OnUIDL) capabilities.emplace_back("UIDL");
    capabilities.emplace_back("USER");
    // Raised after the built-in entries are in, so the application can add to the list or take
    // entries out.
    if (OnCAPA) OnCAPA(command.Context(), capabilities);
    // Set only now, so that a failing handler gets its "-ERR" without a list behind it.
    command.Reply.SetReply("+OK", "Capability list follows");
    command.Response = std::move(capabilities);
    command.SendEmptyResponse = true;
}

}  // namespace pop3
