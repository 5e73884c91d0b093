/*
 * Dispatches one received line to an entry of the command table and sends what comes of it.
 * DoCommandLine lets an event rewrite the line, looks up the entry and has RunCommand serve it
 * through a TIdCommand that lives for that line only. The reply goes out first, then the response
 * lines, then the disconnect if asked. Whatever writes a reply through the command first clears
 * its performReply_ flag, which keeps RunCommand from replying again and tells SendFailureReply
 * whether a failure can still be reported to the client.
 */
#include "pop3/command.h"

#include <exception>

#include "base/ascii.h"

namespace pop3 {
namespace {

// The line is the name alone, or the name followed by one space and the parameter text.
bool MatchesName(std::string_view line, std::string_view name)
{
    // The size test comes first because the later parts index by the name's length. The space test
    // keeps a longer word from matching: "STATUS" is not "STAT", since "U" follows the name.
    return line.size() >= name.size() && base::EqualsIgnoringAsciiCase(line.substr(0, name.size()), name) &&
           (line.size() == name.size() || line[name.size()] == ' ');
}

std::string ParameterText(std::string_view line, std::size_t nameLength)
{
    // Relies on MatchesName having accepted the line, so that the character skipped is the space:
    // "LIST 3" gives "3", while "LIST" and "LIST " both give an empty text.
    return line.size() > nameLength ? std::string(line.substr(nameLength + 1)) : std::string();
}

// Only spaces separate; runs of them give no empty words.
std::vector<std::string> SplitParams(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        // In "a  b" the second search finds a space right where it starts, so end equals start and
        // no word is added.
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The command's own lines take precedence over the entry's fixed ones. SendEmptyResponse makes an
// empty list count as the command's own instead of falling back.
void SendResponse(TIdCommand& command)
{
    net::TIdTCPConnection& connection = command.Context().Connection();
    if (!command.Response.empty() || command.SendEmptyResponse) {
        connection.WriteResponse(command.Response);
    } else if (!command.CommandHandler().Response.empty()) {
        connection.WriteResponse(command.CommandHandler().Response);
    }
}

void DisconnectIfAsked(TIdCommand& command)
{
    if (command.Disconnect) command.Context().Connection().Disconnect();
}

void SendUnknownCommandReply(TIdPOP3ServerContext& context, std::string_view line)
{
    TIdReplyPOP3 reply;
    reply.SetCode("-ERR");
    // The word ends at a CR too, and no other control character is echoed: a client must not be
    // able to end the reply's line or add one of its own.
    const std::string_view word = line.substr(0, line.find_first_of(" \r"));
    reply.Text().push_back("Sorry, Unknown Command: " + base::ReplaceControlCharacters(word));
    context.Connection().WriteReply(reply.FormattedReply());
}

}  // namespace

// Disconnect is copied from the entry so that a handler can change it for this line alone. The
// handler and the context are held by reference and must outlive the command.
TIdCommand::TIdCommand(const TIdCommandHandler& handler, TIdPOP3ServerContext& context)
    : Disconnect(handler.Disconnect), handler_(handler), context_(context)
{
}

void TIdCommand::SendReply()
{
    // Cleared before the write: if the write throws, part of the reply may be out, and
    // SendFailureReply must not add another to it.
    performReply_ = false;
    context_.Connection().WriteReply(Reply.FormattedReply());
}

void TIdCommand::SendReplyExact(std::string_view wireText, bool moreFollows)
{
    performReply_ = false;
    context_.Connection().WriteExact(wireText, moreFollows);
}

std::optional<std::uint64_t> TIdCommand::SendFileBytes(int file, std::uint64_t offset, std::uint64_t length)
{
    // Cleared even when the channel then declines the file, so a caller that gets no value has to
    // send the bytes itself; RunCommand will not reply for it.
    performReply_ = false;
    return context_.Connection().WriteFileBytes(file, offset, length);
}

// This is what makes the unchecked cast in TIdPOP3ServerContext::Of valid.
std::unique_ptr<net::TIdContext> TIdCmdTCPServer::MakeContext(base::UniqueFd socket,
                                                         const base::SocketAddress& peer)
{
    return std::make_unique<TIdPOP3ServerContext>(std::move(socket), peer);
}

void TIdCmdTCPServer::DoCommandLine(net::TIdContext& connectionContext, const std::string& receivedLine)
{
    TIdPOP3ServerContext& context = TIdPOP3ServerContext::Of(connectionContext);
    if (receivedLine.empty()) return;
    // A copy, because the event may change the line; matching, parsing and the unknown-command
    // reply all use the changed text.
    std::string line = receivedLine;
    if (OnBeforeCommandHandler) OnBeforeCommandHandler(*this, line, context);

    const TIdCommandHandler* handler = FindCommandHandler(line);
    std::exception_ptr failure;
    if (handler) {
        try {
            RunCommand(*handler, context, line);
        } catch (...) {
            // Held back so that OnAfterCommandHandler runs after a failed command too; the same
            // exception is thrown on afterwards.
            failure = std::current_exception();
        }
    }
    if (OnAfterCommandHandler) OnAfterCommandHandler(*this, context);
    if (failure) std::rethrow_exception(failure);
    if (!handler) SendUnknownCommandReply(context, line);
}

// The first enabled match wins. A disabled entry is passed over, so its name is answered as
// unknown unless a later entry takes it.
const TIdCommandHandler* TIdCmdTCPServer::FindCommandHandler(std::string_view line) const
{
    for (const TIdCommandHandler& handler : commandHandlers_) {
        if (handler.Enabled && MatchesName(line, handler.Command)) return &handler;
    }
    return nullptr;
}

void TIdCmdTCPServer::RunCommand(const TIdCommandHandler& handler, TIdPOP3ServerContext& context,
                                 const std::string& line) const
{
    TIdCommand command(handler, context);
    command.RawLine = line;
    command.UnparsedParams = ParameterText(line, handler.Command.size());
    if (handler.ParseParams) command.Params = SplitParams(command.UnparsedParams);

    try {
        if (handler.OnCommand) handler.OnCommand(command);
        // Applies where the handler set no code or the entry has no handler. If the handler has
        // already sent its reply, PerformReply is false and this one is not written.
        if (command.Reply.Code().empty()) command.Reply.Assign(handler.NormalReply);
    } catch (const std::exception& failure) {
        SendFailureReply(command, failure);
    }
    if (command.PerformReply()) command.SendReply();
    SendResponse(command);
    DisconnectIfAsked(command);
}

// Called while the failure is being handled. Before any reply went out, the client is told the
// failure's message and the connection goes on; after it, the failure ends the connection.
void TIdCmdTCPServer::SendFailureReply(TIdCommand& command, const std::exception& failure) const
{
    // The entry's own code goes before the server's. If both are empty there is no failure reply,
    // and the exception is thrown on.
    const std::string& code = command.CommandHandler().ExceptionReplyCode.empty()
                                  ? ExceptionReply.Code()
                                  : command.CommandHandler().ExceptionReplyCode;
    if (!command.PerformReply() || code.empty()) {
        // The exception about to leave skips the end of RunCommand, so a requested disconnect has
        // to happen here.
        DisconnectIfAsked(command);
        throw;
    }
    // Drops whatever the handler had put into the reply before it failed.
    command.Reply.Clear();
    command.Reply.SetReply(code, failure.what());
    try {
        command.SendReply();
    } catch (...) {
        DisconnectIfAsked(command);
        // Throws on the failure of the send, not the command's, because the inner exception is the
        // one being handled here.
        throw;
    }
}

}  // namespace pop3
