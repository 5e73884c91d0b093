#include "imap/session.h"

#include <algorithm>
#include <iterator>

#include "base/ascii.h"
#include "imap/server.h"

namespace imap {
namespace {

constexpr std::string_view kReadOnly = "[CANNOT] This archive is read-only";
constexpr std::string_view kNotAllowedNow = "Command not allowed now";

}  // namespace

struct ImapSession::CommandEntry {
    using States = unsigned;
    static constexpr States kNotAuthenticated = static_cast<States>(State::NotAuthenticated);
    static constexpr States kSelected = static_cast<States>(State::Selected);
    static constexpr States kLoggedIn = static_cast<States>(State::Authenticated) | kSelected;
    static constexpr States kAny = kNotAuthenticated | kLoggedIn;

    std::string_view name;  // in upper case
    Handler handler;
    States states;  // where it may run; elsewhere it is "not allowed now"
    bool uidForm;   // the UID prefix takes it
};

const ImapSession::CommandEntry* ImapSession::FindCommand(std::string_view name)
{
    using E = CommandEntry;
    static constexpr CommandEntry kCommands[] = {
        {"CAPABILITY", &ImapSession::Capability, E::kAny, false},
        {"NOOP", &ImapSession::Noop, E::kAny, false},
        {"LOGOUT", &ImapSession::Logout, E::kAny, false},
        {"ID", &ImapSession::Id, E::kAny, false},
        {"LOGIN", &ImapSession::Login, E::kNotAuthenticated, false},
        {"AUTHENTICATE", &ImapSession::Authenticate, E::kNotAuthenticated, false},
        {"STARTTLS", &ImapSession::StartTls, E::kNotAuthenticated, false},
        {"SELECT", &ImapSession::Select, E::kLoggedIn, false},
        {"EXAMINE", &ImapSession::Examine, E::kLoggedIn, false},
        {"LIST", &ImapSession::List, E::kLoggedIn, false},
        {"LSUB", &ImapSession::Lsub, E::kLoggedIn, false},
        {"STATUS", &ImapSession::Status, E::kLoggedIn, false},
        {"NAMESPACE", &ImapSession::Namespace, E::kLoggedIn, false},
        {"SUBSCRIBE", &ImapSession::Subscribe, E::kLoggedIn, false},
        {"UNSUBSCRIBE", &ImapSession::Subscribe, E::kLoggedIn, false},
        {"ENABLE", &ImapSession::Enable, E::kLoggedIn, false},
        {"IDLE", &ImapSession::Idle, E::kLoggedIn, false},
        {"CREATE", &ImapSession::RefuseChange, E::kLoggedIn, false},
        {"DELETE", &ImapSession::RefuseChange, E::kLoggedIn, false},
        {"RENAME", &ImapSession::RefuseChange, E::kLoggedIn, false},
        {"APPEND", &ImapSession::RefuseChange, E::kLoggedIn, false},
        {"FETCH", &ImapSession::Fetch, E::kSelected, true},
        {"SEARCH", &ImapSession::Search, E::kSelected, true},
        {"STORE", &ImapSession::Store, E::kSelected, true},
        {"COPY", &ImapSession::RefuseChange, E::kSelected, true},
        {"MOVE", &ImapSession::RefuseChange, E::kSelected, true},
        {"EXPUNGE", &ImapSession::RefuseChange, E::kSelected, true},
        {"CHECK", &ImapSession::Check, E::kSelected, false},
        {"CLOSE", &ImapSession::Close, E::kSelected, false},
        {"UNSELECT", &ImapSession::Close, E::kSelected, false},
        {"UID", &ImapSession::Uid, E::kSelected, false},
    };
    const auto found =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [name](const CommandEntry& entry) { return entry.name == name; });
    return found == std::end(kCommands) ? nullptr : found;
}

ImapSession::ImapSession(ImapServer& server, net::TIdContext& context)
    : server_(server), context_(context)
{
}

ImapSession::~ImapSession() = default;

// The bridge is stopping: a long command ends where it is, with no reply, as the connection does.
bool ImapSession::Stopping() const
{
    return !server_.Active();
}

void ImapSession::Send(std::string_view bytes)
{
    if (!gathering_) {
        context_.Connection().WriteExact(bytes);
        return;
    }
    gathered_ += bytes;
    if (gathered_.size() >= kSendThreshold) SendGathered();
}

void ImapSession::SendGathered()
{
    if (gathered_.empty()) return;
    context_.Connection().WriteExact(gathered_);
    gathered_.clear();
}

void ImapSession::Reply(const std::string& tag, std::string_view status, std::string_view text)
{
    Send(tag + " " + std::string(status) + " " + std::string(text) + "\r\n");
}

void ImapSession::Untagged(std::string_view text)
{
    Send("* " + std::string(text) + "\r\n");
}

void ImapSession::Greet()
{
    Untagged("OK [CAPABILITY " + Capabilities() + "] Mailferry IMAP ready");
}

void ImapSession::Receive(std::string_view bytes)
{
    reader_.Append(bytes);
    while (context_.Connection().Connected()) {
        auto event = reader_.Next();
        if (!event) return;
        Handle(*event);
    }
}

void ImapSession::Handle(ReaderEvent& event)
{
    switch (event.kind) {
        case ReaderEvent::Kind::LiteralWanted:
            Send("+ Ready for literal data\r\n");
            return;
        case ReaderEvent::Kind::Bad:
            Reply(event.tag, "BAD", event.text);
            return;
        case ReaderEvent::Kind::Line:
            HandleLine(event.text);
            return;
        case ReaderEvent::Kind::Command:
            Dispatch(event.command);
            return;
        case ReaderEvent::Kind::Close:
            Untagged("BYE " + event.text);
            context_.Connection().Disconnect();
            return;
    }
}

void ImapSession::HandleLine(const std::string& line)
{
    if (idleTag_) {
        const std::string tag = *std::exchange(idleTag_, std::nullopt);
        if (base::EqualsIgnoringAsciiCase(line, "DONE"))
            Reply(tag, "OK", "IDLE terminated");
        else
            Reply(tag, "BAD", "Expected DONE");
        return;
    }
    if (authenticateTag_) {
        const std::string tag = *std::exchange(authenticateTag_, std::nullopt);
        if (line == "*")
            Reply(tag, "BAD", "Authentication cancelled");
        else
            FinishPlain(tag, line);
    }
}

void ImapSession::Dispatch(const Command& command)
{
    const CommandEntry* entry = FindCommand(command.Name);
    if (!entry) {
        Reply(command.Tag, "BAD", "Unknown command " + command.Name);
        return;
    }
    if ((entry->states & static_cast<CommandEntry::States>(state_)) == 0) {
        Reply(command.Tag, "BAD", kNotAllowedNow);
        return;
    }
    (this->*entry->handler)(command, false);
}

// UID FETCH, SEARCH, STORE and the refused COPY, MOVE and EXPUNGE: the command named by the first
// argument, run on the rest with UIDs in place of message numbers.
void ImapSession::Uid(const Command& command, bool)
{
    // Without a command name after it, UID is no command this state allows.
    if (command.Arguments.empty() || command.Arguments[0].kind != Token::Kind::Atom) {
        Reply(command.Tag, "BAD", kNotAllowedNow);
        return;
    }
    const Command inner{command.Tag,
                        base::AsciiUpperCase(command.Arguments[0].text),
                        {command.Arguments.begin() + 1, command.Arguments.end()}};
    const CommandEntry* entry = FindCommand(inner.Name);
    if (!entry || !entry->uidForm) {
        Reply(command.Tag, "BAD", "Unknown UID command");
        return;
    }
    (this->*entry->handler)(inner, true);
}

void ImapSession::Capability(const Command& command, bool)
{
    Untagged("CAPABILITY " + Capabilities());
    Reply(command.Tag, "OK", "CAPABILITY completed");
}

void ImapSession::Noop(const Command& command, bool)
{
    Reply(command.Tag, "OK", "NOOP completed");
}

void ImapSession::Logout(const Command& command, bool)
{
    Untagged("BYE Logging out");
    Reply(command.Tag, "OK", "LOGOUT completed");
    context_.Connection().Disconnect();
}

void ImapSession::Id(const Command& command, bool)
{
    Untagged("ID (\"name\" \"Mailferry\")");
    Reply(command.Tag, "OK", "ID completed");
}

void ImapSession::Namespace(const Command& command, bool)
{
    Untagged("NAMESPACE ((\"\" \"/\")) NIL NIL");
    Reply(command.Tag, "OK", "NAMESPACE completed");
}

// Every mailbox counts as subscribed, whatever the client asks.
void ImapSession::Subscribe(const Command& command, bool)
{
    Reply(command.Tag, "OK", command.Name + " completed");
}

void ImapSession::Enable(const Command& command, bool)
{
    Untagged("ENABLED");
    Reply(command.Tag, "OK", "ENABLE completed");
}

void ImapSession::Idle(const Command& command, bool)
{
    idleTag_ = command.Tag;
    reader_.ReadNextLineWhole();
    Send("+ idling\r\n");
}

void ImapSession::RefuseChange(const Command& command, bool)
{
    Reply(command.Tag, "NO", kReadOnly);
}

void ImapSession::Check(const Command& command, bool)
{
    Reply(command.Tag, "OK", "CHECK completed");
}

void ImapSession::Close(const Command& command, bool)
{
    Deselect();
    Reply(command.Tag, "OK", command.Name + " completed");
}

}  // namespace imap
