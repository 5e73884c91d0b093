#pragma once
// One IMAP connection's session: its state (not authenticated, authenticated, selected), the
// command reader, and the answer to every command. Used on the connection's thread only.
//
// Commands are found in one table of names, each with the states it may run in and whether the
// UID prefix takes it. The handlers lie in a file per group: session_auth.cpp (logging in),
// session_mailbox.cpp (LIST, STATUS, SELECT), session_selected.cpp (the selected mailbox's
// messages), session_fetch.cpp, session_search.cpp and session_store.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/command_reader.h"
#include "imap/fetch_items.h"
#include "imap/loaded_message.h"
#include "imap/mailbox_store.h"
#include "imap/message_text.h"
#include "net/tcp_context.h"

namespace imap {

class ImapServer;

class ImapSession {
public:
    ImapSession(ImapServer& server, net::TIdContext& context);
    ~ImapSession();

    void Greet();
    // Bytes from the client, in pieces of any size.
    void Receive(std::string_view bytes);

private:
    // One bit each, so that a command's allowed states are a set of them.
    enum class State : unsigned { NotAuthenticated = 1, Authenticated = 2, Selected = 4 };
    // A command's handler; byUid: it came after the UID prefix.
    using Handler = void (ImapSession::*)(const Command& command, bool byUid);
    struct CommandEntry;
    class Target;

    static const CommandEntry* FindCommand(std::string_view name);

    void Handle(ReaderEvent& event);
    void HandleLine(const std::string& line);
    void Dispatch(const Command& command);

    // session.cpp: the commands of every state, and those too small for a group.
    void Capability(const Command& command, bool byUid);
    void Noop(const Command& command, bool byUid);
    void Logout(const Command& command, bool byUid);
    void Id(const Command& command, bool byUid);
    void Namespace(const Command& command, bool byUid);
    void Subscribe(const Command& command, bool byUid);
    void Enable(const Command& command, bool byUid);
    void Idle(const Command& command, bool byUid);
    void RefuseChange(const Command& command, bool byUid);
    void Check(const Command& command, bool byUid);
    void Close(const Command& command, bool byUid);
    void Uid(const Command& command, bool byUid);

    // session_auth.cpp
    void Login(const Command& command, bool byUid);
    void Authenticate(const Command& command, bool byUid);
    void StartTls(const Command& command, bool byUid);
    // starttls.cpp: STARTTLS and what TLS changes: the capabilities listed, and whether logins
    // wait for TLS.
    std::string Capabilities() const;
    bool LoginDisabled() const;
    bool RefusedUntilTls(const std::string& tag);
    void FinishPlain(const std::string& tag, std::string_view base64);
    void LoginChecked(const std::string& tag, const std::string& user, const std::string& password);

    // session_mailbox.cpp
    void List(const Command& command, bool byUid);
    void Lsub(const Command& command, bool byUid);
    void ListMatching(const Command& command, bool subscribedOnly);
    void Status(const Command& command, bool byUid);
    void Select(const Command& command, bool byUid);
    void Examine(const Command& command, bool byUid);
    void Open(const Command& command, bool readOnly);
    void Deselect();

    // session_selected.cpp
    const source::MessageEntry& Entry(std::size_t index) const;
    // The indices a sequence set, or a UID set, names.
    std::vector<std::size_t> Resolve(const std::string& set, bool byUid) const;
    LoadedMessage& Load(std::size_t index, bool whole);
    // Message index could not be read: told to the server, and kept for the tagged reply.
    void ReadFailed(std::size_t index, const source::MessageReadError& error);
    // The tagged NO of a command that could not read a message, and forgets why.
    std::string FailureText();
    // The command's tagged reply: NO with FailureText when a message could not be read.
    void ReplyCompleted(const Command& command, bool failed);
    // Keeps the flags changed so far; false, with the tagged NO sent, when they cannot be kept.
    bool SaveFlags(const std::string& tag);

    // session_fetch.cpp
    void Fetch(const Command& command, bool byUid);
    void FetchMessage(std::size_t index, const std::vector<FetchItem>& items, bool& failed);
    void PrepareFetch(std::size_t index, const std::vector<FetchItem>& items);
    void AppendItem(std::string& out, std::size_t index, const FetchItem& item, bool& failed);
    void SendWhole(std::string& out, std::size_t index, bool& failed);
    void SendSection(std::string& out, std::size_t index, const FetchItem& item, bool& failed);
    bool SendText(std::string& out, std::size_t index, std::optional<TextRange> range,
                  bool& failed);
    bool SetsSeen(const FetchItem& item) const;

    // session_search.cpp
    void Search(const Command& command, bool byUid);

    // session_store.cpp
    void Store(const Command& command, bool byUid);

    bool Stopping() const;
    // Writes at once, or while gathering_ keeps the bytes for SendGathered (which Send calls
    // itself once they are many).
    void Send(std::string_view bytes);
    void SendGathered();
    // A FETCH response, or what Send gathered, is written whenever this much of it is held.
    static constexpr std::size_t kSendThreshold = 256 * 1024;
    void Reply(const std::string& tag, std::string_view status, std::string_view text);
    void Untagged(std::string_view text);

    ImapServer& server_;
    net::TIdContext& context_;
    CommandReader reader_;
    State state_ = State::NotAuthenticated;
    int failedLogins_ = 0;
    std::optional<std::string> idleTag_;          // IDLE waits for DONE
    std::optional<std::string> authenticateTag_;  // AUTHENTICATE waits for its response

    std::shared_ptr<MailboxStore> store_;  // what the selected mailbox belongs to
    std::size_t selected_ = 0;
    bool readOnly_ = true;
    std::unique_ptr<LoadedMessage> loaded_;  // the last message read, for the next item
    std::string readFailure_;  // why the current command's first unreadable message was not read
    bool gathering_ = false;   // a FETCH's responses are being gathered
    std::string gathered_;     // what Send gathered and has not written yet
};

}  // namespace imap
