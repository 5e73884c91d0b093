// STARTTLS (RFC 3501 6.2.1, RFC 9051 6.2.1) and the capabilities that depend on TLS: STARTTLS
// while it may be started (before a login, without TLS), LOGINDISABLED (without AUTH=PLAIN) while this client must start it
// before it logs in.
#include <string>

#include "imap/server.h"
#include "imap/session.h"

namespace imap {
namespace {

constexpr std::string_view kBaseCapabilities =
    "IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE ENABLE UNSELECT CHILDREN";

}  // namespace

std::string ImapSession::Capabilities() const
{
    std::string capabilities(kBaseCapabilities);
    const bool offered = server_.TLSContext() && server_.TLSPolicy().Offered;
    if (offered && state_ == State::NotAuthenticated && !context_.Connection().UsingTLS())
        capabilities += " STARTTLS";
    capabilities += LoginDisabled() ? " LOGINDISABLED" : " AUTH=PLAIN";
    return capabilities;
}

bool ImapSession::LoginDisabled() const
{
    if (!server_.TLSContext() || context_.Connection().UsingTLS()) return false;
    const ImapServer::StartTLSPolicy& policy = server_.TLSPolicy();
    return policy.RequiredForAll || (policy.RequiredForOtherComputers && !context_.FromThisComputer());
}

// A login from a client that must start TLS first is refused before its arguments are read.
bool ImapSession::RefusedUntilTls(const std::string& tag)
{
    if (!LoginDisabled()) return false;
    Reply(tag, "NO", "[PRIVACYREQUIRED] Use STARTTLS first");
    return true;
}

// The reply goes out before the handshake. Whatever the client sent after the command was sent
// before TLS protected it, so it is dropped with the reader's state.
void ImapSession::StartTls(const Command& command, bool)
{
    if (!server_.TLSContext() || !server_.TLSPolicy().Offered) {
        Reply(command.Tag, "NO", "TLS is not offered");
        return;
    }
    if (context_.Connection().UsingTLS()) {
        Reply(command.Tag, "BAD", "TLS is already active");
        return;
    }
    Reply(command.Tag, "OK", "Begin TLS negotiation now");
    reader_ = CommandReader();
    context_.Connection().StartTLS(*server_.TLSContext());
}

}  // namespace imap
