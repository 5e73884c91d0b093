// The change from plain text to TLS in both services: a client's byte stream, with STLS or
// STARTTLS anywhere in it, served under a TLS policy the first input byte chooses (bit 0: POP3 or
// IMAP; bits 1-2: TLS not offered, offered, required for other computers, required for all).
// What the client sends after the command is never a TLS handshake the server can finish, so the
// stream ends in a failed handshake or a closed connection. Once the server has said TLS begins,
// nothing it sends may be plain text: a command that came with STLS in the same packet must not be
// answered outside TLS.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/unique_fd.h"
#include "imap/server.h"
#include "net/tls_context.h"
#include "pop3/server.h"
#include "tests/support/tls_certificate.h"
#include "tests/fuzz/fuzz_require.h"
#include "tests/fuzz/socket_conversation.h"

namespace {

using fuzz::Converse;
using fuzz::Require;

struct Services {
    Services()
    {
        net::TlsSettings settings;
        settings.CertificateFile = certificate.CertificateFile();
        settings.KeyFile = certificate.KeyFile();
        const auto tls = std::make_shared<const net::TlsServerContext>(settings);
        for (net::TIdCustomTCPServer* server : {static_cast<net::TIdCustomTCPServer*>(&pop3),
                                                static_cast<net::TIdCustomTCPServer*>(&imap)}) {
            server->SetTLSContext(tls);
            server->SetIdleTimeout(std::chrono::seconds(5));
        }
        pop3.SetLoginFailureDelay(std::chrono::milliseconds(0));
        pop3.OnCheckUser = [](auto&, auto& session) {
            if (session.Username != "alice" || session.Password != "secret")
                throw net::EIdException("Wrong user or password");
        };
        imap.SetLoginFailureDelay(std::chrono::milliseconds(0));
        imap.CheckLogin = [](const std::string& user, const std::string& password) {
            return user == "alice" && password == "secret";
        };
        for (const auto& logins : {pop3.Logins(), imap.Logins()})
            logins->SetPace({.AfterFailure = std::chrono::milliseconds(0), .Slowed = std::chrono::milliseconds(0)});
    }

    void SetPolicy(int policy)
    {
        const bool offered = policy >= 1;
        pop3.UseTLS = policy >= 2 ? pop3::TIdUseTLS::utUseRequireTLS
                      : offered   ? pop3::TIdUseTLS::utUseExplicitTLS
                                  : pop3::TIdUseTLS::utNoTLSSupport;
        pop3.TLSRequiredForThisComputer = policy == 3;
        imap.SetTLSPolicy({offered, policy == 2, policy == 3});
    }

    testsupport::TlsCertificate certificate;
    pop3::TIdPOP3Server pop3;
    imap::ImapServer imap;
};

// After the line that begins TLS only TLS records follow: a handshake message or an alert.
void CheckNothingPlainAfterBegin(std::string_view received, std::string_view beginLine)
{
    const std::size_t begin = received.find(beginLine);
    if (begin == std::string_view::npos) return;
    const std::string_view after = received.substr(begin + beginLine.size());
    Require(after.empty() || after.front() == '\x15' || after.front() == '\x16',
            "nothing but TLS follows the start of TLS");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Services services;
    if (size == 0) return 0;
    const bool imap = data[0] & 1;
    services.SetPolicy((data[0] >> 1) & 3);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    int pair[2];
    Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0, "socketpair");
    base::UniqueFd server(pair[0]);
    const base::UniqueFd client(pair[1]);
    std::string received;
    std::thread talker([&] { received = Converse(client, input); });
    if (imap)
        services.imap.ServeConnection(std::move(server));
    else
        services.pop3.ServeConnection(std::move(server));
    talker.join();

    CheckNothingPlainAfterBegin(received, imap ? " OK Begin TLS negotiation now\r\n" : "+OK Begin TLS negotiation\r\n");
    return 0;
}
