#pragma once
// One IMAP connection's session: its state (not authenticated, authenticated, selected), the
// command reader, and the answer to every command. Used on the connection's thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/command_reader.h"
#include "imap/fetch_items.h"
#include "imap/mailbox_store.h"
#include "imap/message_structure.h"
#include "imap/message_text.h"
#include "pop3/tcp_context.h"

namespace imap {

class ImapServer;

class ImapSession {
public:
    ImapSession(ImapServer& server, pop3::TIdContext& context);
    ~ImapSession();

    void Greet();
    // Bytes from the client, in pieces of any size.
    void Receive(std::string_view bytes);

private:
    enum class State { NotAuthenticated, Authenticated, Selected };
    struct LoadedMessage;
    class Target;

    void Handle(ReaderEvent& event);
    void HandleLine(const std::string& line);
    void Dispatch(const Command& command);
    bool DispatchAnyState(const Command& command);
    bool DispatchNotAuthenticated(const Command& command);
    bool DispatchAuthenticated(const Command& command);
    bool DispatchSelected(const Command& command, bool byUid);

    void Login(const Command& command);
    void Authenticate(const Command& command);
    void FinishPlain(const std::string& tag, std::string_view base64);
    void LoginChecked(const std::string& tag, const std::string& user, const std::string& password);
    void List(const Command& command, bool subscribedOnly);
    void Status(const Command& command);
    void Select(const Command& command, bool readOnly);
    void Fetch(const Command& command, const std::vector<Token>& arguments, bool byUid);
    void FetchMessage(std::size_t index, const std::vector<FetchItem>& items, bool& failed);
    void PrepareFetch(std::size_t index, const std::vector<FetchItem>& items);
    void AppendItem(std::string& out, std::size_t index, const FetchItem& item, bool& failed);
    void SendSection(std::string& out, std::size_t index, const FetchItem& item, bool& failed);
    void StreamWhole(std::string& out, std::size_t index, bool& failed);
    void Search(const Command& command, const std::vector<Token>& arguments, bool byUid);
    void Store(const Command& command, const std::vector<Token>& arguments, bool byUid);

    LoadedMessage& Load(std::size_t index, bool whole);
    // Message index could not be read: told to the server, and kept for the tagged reply.
    void ReadFailed(std::size_t index, const source::MessageReadError& error);
    // The tagged NO of a command that could not read a message, and forgets why.
    std::string FailureText();
    // The indices a sequence set, or a UID set, names.
    std::vector<std::size_t> Resolve(const std::string& set, bool byUid) const;
    // Keeps the flags changed so far; false, with the tagged NO sent, when they cannot be kept.
    bool SaveFlags(const std::string& tag);
    bool SetsSeen(const FetchItem& item) const;

    bool Stopping() const;
    // Writes at once, or while gathering_ keeps the bytes for SendGathered (which Send calls
    // itself once they are many).
    void Send(std::string_view bytes);
    void SendGathered();
    void Reply(const std::string& tag, std::string_view status, std::string_view text);
    void Untagged(std::string_view text);

    ImapServer& server_;
    pop3::TIdContext& context_;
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
