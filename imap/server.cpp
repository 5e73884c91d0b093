/*
 * Connects the TCP server's per-connection hooks to an IMAP session: each context made here
 * carries its own session, which is told to greet and is then fed the received bytes. The mailbox
 * store is replaced whole under a mutex, so whoever still holds the earlier one can go on using
 * it.
 */
#include "imap/server.h"

#include "imap/session.h"

namespace imap {
namespace {

// A connection's context holds its IMAP session.
class ImapContext : public net::TIdContext {
public:
    ImapContext(ImapServer& server, base::UniqueFd socket, const base::SocketAddress& peer)
        : TIdContext(std::move(socket), peer), session(server, *this)
    {
    }

    static ImapSession& SessionOf(net::TIdContext& context)
    {
        // The cast is unchecked; it relies on MakeContext creating nothing but ImapContext.
        return static_cast<ImapContext&>(context).session;
    }

    ImapSession session;
};

}  // namespace

ImapServer::ImapServer() : store_(std::make_shared<MailboxStore>(std::vector<Mailbox>{}))
{
    SetDefaultPort(143);
}

ImapServer::~ImapServer()
{
    // Done here, while this class's members and overrides still exist for connection threads to
    // use.
    SetActive(false);
}

void ImapServer::SetMailboxes(std::vector<Mailbox> mailboxes)
{
    // Built before the lock is taken, so callers of Store wait only for the pointer to change.
    auto store = std::make_shared<MailboxStore>(std::move(mailboxes), *opener_);
    std::lock_guard lock(storeMutex_);
    store_ = std::move(store);
}

std::shared_ptr<MailboxStore> ImapServer::Store() const
{
    std::lock_guard lock(storeMutex_);
    return store_;
}

std::unique_ptr<net::TIdContext> ImapServer::MakeContext(base::UniqueFd socket,
                                                          const base::SocketAddress& peer)
{
    return std::make_unique<ImapContext>(*this, std::move(socket), peer);
}

void ImapServer::SendGreeting(net::TIdContext& context)
{
    ImapContext::SessionOf(context).Greet();
}

void ImapServer::DoCommandLine(net::TIdContext& context, const std::string& line)
{
    // The session takes raw bytes, so the line is given an ending again.
    ImapContext::SessionOf(context).Receive(line + "\r\n");
}

// Commands are read as raw bytes: a literal may hold any octet, line ends included.
void ImapServer::RunCommands(net::TIdContext& context)
{
    ImapSession& session = ImapContext::SessionOf(context);
    net::TIdTCPConnection& connection = context.Connection();
    std::string bytes;
    while (connection.Connected()) {
        bytes.clear();
        connection.ReadAvailable(bytes);
        session.Receive(bytes);
    }
}

std::string ImapServer::RefusalLine(std::string_view text) const
{
    return "* BYE " + std::string(text);
}

}  // namespace imap
