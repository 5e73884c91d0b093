// Logging in: LOGIN and AUTHENTICATE PLAIN.

#include "imap/session.h"

#include <openssl/evp.h>

#include "base/ascii.h"
#include "imap/server.h"
#include "net/errors.h"

namespace imap {
namespace {

// A logged-in client's commands may hold more (a search's literals), never a message to store.
constexpr std::size_t kMaxAuthenticatedCommand = 4 * 1024 * 1024;

// EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero bytes,
// so one byte is taken off per trailing "=". "AGEAYg==" decodes to 6 bytes and is cut to 4: NUL,
// "a", NUL, "b". Without the cut, the password would end in stray NULs.
std::optional<std::string> DecodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(length);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
    out.resize(size);
    return out;
}

}  // namespace

void ImapSession::Login(const Command& command, bool)
{
    // Comes before the arguments are looked at, so no password is checked while logins must wait
    // for TLS.
    if (RefusedUntilTls(command.Tag)) return;
    const auto& arguments = command.Arguments;
    if (arguments.size() != 2 || !arguments[0].IsAString() || !arguments[1].IsAString()) {
        Reply(command.Tag, "BAD", "LOGIN expects a user name and a password");
        return;
    }
    LoginChecked(command.Tag, arguments[0].text, arguments[1].text);
}

void ImapSession::Authenticate(const Command& command, bool)
{
    if (RefusedUntilTls(command.Tag)) return;
    const auto& arguments = command.Arguments;
    if (arguments.empty() || arguments.size() > 2 ||
        !base::EqualsIgnoringAsciiCase(arguments[0].text, "PLAIN")) {
        Reply(command.Tag, "NO", "Only AUTHENTICATE PLAIN is offered");
        return;
    }
    if (arguments.size() == 2) {
        // A lone "=" is how an initial response says it is empty; it decodes to no bytes, so
        // FinishPlain answers BAD.
        FinishPlain(command.Tag, arguments[1].text == "=" ? "" : arguments[1].text);
        return;
    }
    // The client's next line carries no tag, so this one is kept for the final reply. The reader
    // is switched before the "+" invites that line, which is data and not a command.
    authenticateTag_ = command.Tag;
    reader_.ReadNextLineWhole();
    Send("+ \r\n");
}

void ImapSession::FinishPlain(const std::string& tag, std::string_view base64)
{
    const auto decoded = DecodeBase64(base64);
    const std::size_t first = decoded ? decoded->find('\0') : std::string::npos;
    // A failed decode, no NUL and a single NUL all leave second at npos, so one test below covers
    // them.
    const std::size_t second = first == std::string::npos ? first : decoded->find('\0', first + 1);
    if (second == std::string::npos) {
        Reply(tag, "BAD", "Invalid PLAIN response");
        return;
    }
    const std::string authorise = decoded->substr(0, first);
    const std::string user = decoded->substr(first + 1, second - first - 1);
    // Takes all that follows the second NUL. For NUL, "a", NUL, "b", first is 0 and second is 2,
    // giving an empty authorise, user "a" and password "b".
    const std::string password = decoded->substr(second + 1);
    if (!authorise.empty() && authorise != user) {
        Reply(tag, "NO", "[AUTHORIZATIONFAILED] Cannot act as another user");
        return;
    }
    LoginChecked(tag, user, password);
}

void ImapSession::LoginChecked(const std::string& tag, const std::string& user,
                               const std::string& password)
{
    net::TIdTCPConnection& connection = context_.Connection();
    net::LoginLimiter::Turn turn =
        server_.Logins()->WaitForTurn(context_.Peer(), connection.InterruptToken());
    // An empty turn ends the session by exception before the password is checked.
    if (!turn) throw net::EIdConnClosedGracefully();
    // With no CheckLogin set, every login fails.
    if (server_.CheckLogin && server_.CheckLogin(user, password)) {
        turn.Succeeded();
        state_ = State::Authenticated;
        context_.MarkAuthenticated();
        connection.SetReadTimeout(server_.AuthenticatedIdleTimeout());
        reader_.SetMaxCommand(kMaxAuthenticatedCommand);
        Reply(tag, "OK", "[CAPABILITY " + Capabilities() + "] Logged in");
        return;
    }
    turn.Failed();
    if (server_.OnLoginFailed) server_.OnLoginFailed(user, context_.PeerAddressText());
    // The delay precedes the NO, so the client waits to learn the result.
    context_.Connection().Pause(server_.LoginFailureDelay());
    Reply(tag, "NO", "[AUTHENTICATIONFAILED] Invalid user name or password");
    // Counts LOGIN and AUTHENTICATE failures together; the failure that reaches the limit still
    // gets its tagged NO before the BYE.
    if (++failedLogins_ >= ImapServer::MaxFailedLogins) {
        Untagged("BYE Too many failed logins");
        context_.Connection().Disconnect();
    }
}

}  // namespace imap
