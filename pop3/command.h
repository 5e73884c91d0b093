#pragma once
// TIdCommand: one received command line being served; TIdCommandHandler: one entry of the command
// table; TIdCmdTCPServer: the line-command server that matches lines against its table.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pop3/context.h"
#include "pop3/reply.h"
#include "net/tcp_server.h"

namespace pop3 {

class TIdCommand;

// An entry of the command table. Built before the first activation, read-only while active.
struct TIdCommandHandler {
    std::string Command;                       // matched without regard to letter case
    std::function<void(TIdCommand&)> OnCommand;  // empty: the entry only replies
    bool ParseParams = true;
    TIdReplyPOP3 NormalReply;
    std::string ExceptionReplyCode = "-ERR";
    std::vector<std::string> Response;         // fixed response list (Help only)
    bool Disconnect = false;
    bool Enabled = true;
    std::vector<std::string> Description;
};

// Lives on the connection's thread for one line's dispatch; every member is used on that thread.
class TIdCommand {
public:
    TIdCommand(const TIdCommandHandler& handler, TIdPOP3ServerContext& context);

    std::string RawLine;
    std::string UnparsedParams;
    std::vector<std::string> Params;
    TIdReplyPOP3 Reply;
    std::vector<std::string> Response;
    bool SendEmptyResponse = false;
    bool Disconnect;

    bool PerformReply() const { return performReply_; }
    const TIdCommandHandler& CommandHandler() const { return handler_; }
    TIdPOP3ServerContext& Context() const { return context_; }

    // Clears PerformReply, then writes the lines of Reply.FormattedReply() in the 7-bit encoding, in
    // one buffered write. Every call writes.
    void SendReply();
    // Clears PerformReply, then writes the bytes exactly as they stand, in one buffered write. Only
    // for message content, whose lines the caller has already cut and ended with CR LF.
    // moreFollows: the reply goes on after them.
    void SendReplyExact(std::string_view wireText, bool moreFollows = false);
    // Clears PerformReply, then sends length bytes of file from offset as they stand (see
    // TIdTCPConnection::WriteFileBytes). Returns the bytes sent, fewer where the file ends sooner;
    // nothing when the connection's channel cannot send files (the caller sends the bytes).
    std::optional<std::uint64_t> SendFileBytes(int file, std::uint64_t offset, std::uint64_t length);

private:
    const TIdCommandHandler& handler_;
    TIdPOP3ServerContext& context_;
    bool performReply_ = true;
};

class TIdCmdTCPServer : public net::TIdCustomTCPServer {
public:
    // Events of the dispatch, raised on the connection's thread. Set them while inactive.
    std::function<void(TIdCmdTCPServer&, std::string& line, TIdPOP3ServerContext&)>
        OnBeforeCommandHandler;
    std::function<void(TIdCmdTCPServer&, TIdPOP3ServerContext&)> OnAfterCommandHandler;

    // The failure reply of an entry without a failure code of its own. Set it while inactive.
    TIdReplyPOP3 ExceptionReply{"-ERR", "Unknown Internal Error"};

    // Any thread, once activated: the table never changes afterwards.
    const std::vector<TIdCommandHandler>& CommandHandlers() const { return commandHandlers_; }

protected:
    // Every connection's context is a TIdPOP3ServerContext.
    std::unique_ptr<net::TIdContext> MakeContext(base::UniqueFd socket,
                                            const base::SocketAddress& peer) override;
    // Connection thread. Matches the line in table order, runs the command, replies; an unmatched
    // line gets "-ERR Sorry, Unknown Command: <first word>" after OnAfterCommandHandler, with each
    // control character of the word shown as "?".
    void DoCommandLine(net::TIdContext& context, const std::string& line) override;

    std::vector<TIdCommandHandler> commandHandlers_;  // built before the first activation

private:
    const TIdCommandHandler* FindCommandHandler(std::string_view line) const;
    void RunCommand(const TIdCommandHandler& handler, TIdPOP3ServerContext& context,
                    const std::string& line) const;
    void SendFailureReply(TIdCommand& command, const std::exception& failure) const;
};

}  // namespace pop3
