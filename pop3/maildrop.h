#pragma once
// The maildrop: the bridge's answers to a mail client's STAT, LIST, UIDL, RETR, TOP, DELE, RSET,
// QUIT and logins, from the delivery's POP3 view and the messages it opens. Every answer runs on its
// connection's thread, sends its reply itself and hands the window one effect.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "delivery/bridge_account.h"
#include "delivery/delivery.h"
#include "pop3/download_tracker.h"
#include "pop3/server.h"

namespace pop3 {

// One change to the process log: a line of its own, or text appended as it stands.
struct LogStep {
    enum class Kind { AddLine, AppendText };
    Kind Op;
    std::string Text;
};

// What one answer changes in the window, carried out on the window's thread.
struct MaildropEffect {
    std::vector<LogStep> Log;
    bool LoggedIn = false;   // a client logged in: the progress shows
    bool Retrieved = false;  // RETR sent one more message
};

// Where effects go. Any thread; never waits.
class MaildropSink {
public:
    virtual ~MaildropSink() = default;
    virtual void Post(MaildropEffect effect) = 0;
};

class Maildrop {
public:
    // delivery and sink must outlive every connection.
    Maildrop(delivery::Delivery& delivery, MaildropSink& sink);

    // Window thread, while the server is inactive: a new run with this account.
    void StartRun(delivery::BridgeAccount account);

    // Window thread: a stop waits for the download; RETR is then refused.
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_; }
    // Any thread: a RETR ran since the run began or the last disconnect.
    bool RetrievalActive() const { return retrievalActive_; }
    // Window thread: a disconnect ends the retrieval in progress.
    void EndRetrieval() { retrievalActive_ = false; }

    // Any thread: whether the connection sent a message; forgets it.
    bool TakeSent(const pop3::TIdPOP3ServerContext& connection) { return downloads_.TakeSent(connection); }

    // Connection threads.
    void CheckUser(pop3::TIdPOP3ServerContext& context);
    void Apop(const std::string& mailboxId, std::string& password);
    void Stat(pop3::TIdCommand& command);
    void List(pop3::TIdCommand& command, std::int32_t number);
    void Uidl(pop3::TIdCommand& command, std::int32_t number);
    void Retrieve(pop3::TIdCommand& command, std::int32_t number);
    void Delete(pop3::TIdCommand& command);
    void Top(pop3::TIdCommand& command, std::int32_t number, std::int32_t lines);
    void Reset();
    void Quit(pop3::TIdCommand& command);

private:
    // Sends text as the whole reply, then hands the window the log steps before it, the reply
    // itself (appended, or as a line of its own) and the steps after it.
    void Reply(pop3::TIdCommand& command, std::string text, std::vector<LogStep> before,
               LogStep::Kind shownAs, std::vector<LogStep> after);
    // Sends a multi-line reply: first, a line for every entry of maildrop by appendLine, ".", in
    // pieces as it is made; the log gets heading and the first piece, then a count of the lines
    // after it.
    template <typename AppendLine>
    void SendListing(pop3::TIdCommand& command, const std::string& first, LogStep heading,
                     const source::MessageList::Snapshot& maildrop, AppendLine appendLine);
    // Sends the failure and throws it, so the engine's failure path reports it.
    // Opens message number (entry) once the entries after it are queued to be built ahead.
    // Throws MessageReadError.
    std::unique_ptr<source::MessageReader> OpenBuildingAhead(const source::MessageList::Snapshot& maildrop,
                                                             std::int32_t number,
                                                             const source::MessageEntry& entry);
    [[noreturn]] void Fail(std::int32_t number, const source::MessageEntry& entry,
                           const std::string& reason, MaildropEffect effect);

    delivery::Delivery& delivery_;
    MaildropSink& sink_;
    delivery::BridgeAccount account_;  // changed only while no connection runs
    DownloadTracker downloads_;
    std::atomic<bool> retrievalActive_{false};
    std::atomic<bool> stopRequested_{false};
};

// A text from outside (a path, a user name) with its control characters shown escaped ("\r" as
// "\x0D"), for the log.
std::string PrintableText(const std::string& text);

}  // namespace pop3
