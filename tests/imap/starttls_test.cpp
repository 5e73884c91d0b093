// STARTTLS: what each policy lists and lets a client of this computer or of another one do before
// TLS, and what a client sees once TLS is active.

#include <gtest/gtest.h>

#include "tests/imap/imap_fixture.h"
#include "tests/support/program_run.h"

namespace {

// Every loopback address is this computer's, so no client here could be another computer's; the
// gate's own-address test is replaced so that 127.0.0.2 counts as one, as a LAN client would.
const std::string kOtherComputer = "127.0.0.2";
const std::string kCapabilities = "IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE ENABLE UNSELECT CHILDREN";

// Sends tag line and returns every line up to and including the tagged one.
std::string Ask(testsupport::LoopbackClient& client, const std::string& tag, const std::string& line)
{
    client.Send(tag + " " + line + "\r\n");
    std::string reply;
    for (;;) {
        const std::string received = client.ReadLine();
        reply += received;
        if (received.empty() || received.starts_with(tag + " ")) return reply;
    }
}

struct PolicyCase {
    const char* name;
    bool tls;  // a certificate given at all
    imap::ImapServer::StartTLSPolicy policy;
    bool fromOtherComputer;
    std::string capabilities;  // after IMAP4rev1 … CHILDREN
    std::string login;         // the tagged reply to a right LOGIN
    std::string starttls;      // the tagged reply to STARTTLS on a fresh connection
};

class Policy : public testing::TestWithParam<PolicyCase> {};

TEST_P(Policy, CapabilitiesAndLoginBeforeTlsFollowThePolicy)
{
    const PolicyCase& c = GetParam();
    const testsupport::TlsCertificate certificate;
    imaptest::ServedTree tree;
    if (c.tls) tree.OfferTls(certificate, c.policy);
    tree.Server().AdmissionGate()->SetOwnAddressTest(
        [](const base::SocketAddress& peer, const base::SocketAddress&) { return peer.HostText() != kOtherComputer; });
    const auto connect = [&] {
        return c.fromOtherComputer ? testsupport::LoopbackClient(tree.Port(), kOtherComputer)
                                   : testsupport::LoopbackClient(tree.Port());
    };
    testsupport::LoopbackClient client = connect();
    const std::string caps = kCapabilities + c.capabilities;
    EXPECT_EQ(client.ReadLine(), "* OK [CAPABILITY " + caps + "] Mailferry IMAP ready\r\n");
    EXPECT_EQ(Ask(client, "a", "CAPABILITY"), "* CAPABILITY " + caps + "\r\na OK CAPABILITY completed\r\n");
    EXPECT_EQ(Ask(client, "b", std::string("LOGIN ") + imaptest::kUser + " \"" + imaptest::kPassword + "\""),
              c.login);
    testsupport::LoopbackClient fresh = connect();
    fresh.ReadLine();
    EXPECT_EQ(Ask(fresh, "c", "STARTTLS"), c.starttls);
}

const std::string kLoggedIn = "b OK [CAPABILITY " + kCapabilities + " AUTH=PLAIN] Logged in\r\n";
const std::string kLoginDisabled = "b NO [PRIVACYREQUIRED] Use STARTTLS first\r\n";
const std::string kNotOffered = "c NO TLS is not offered\r\n";
const std::string kBegin = "c OK Begin TLS negotiation now\r\n";

INSTANTIATE_TEST_SUITE_P(
    PeerTimesSetting, Policy,
    testing::Values(
        PolicyCase{"NoCertificate", false, {}, true, " AUTH=PLAIN", kLoggedIn, kNotOffered},
        PolicyCase{"NotOffered", true, {}, false, " AUTH=PLAIN", kLoggedIn, kNotOffered},
        PolicyCase{"OfferedThisComputer", true, {.Offered = true}, false, " STARTTLS AUTH=PLAIN", kLoggedIn, kBegin},
        PolicyCase{"OfferedOtherComputer", true, {.Offered = true}, true, " STARTTLS AUTH=PLAIN", kLoggedIn, kBegin},
        PolicyCase{"RemoteRequiredThisComputer", true, {.Offered = true, .RequiredForOtherComputers = true}, false,
                   " STARTTLS AUTH=PLAIN", kLoggedIn, kBegin},
        PolicyCase{"RemoteRequiredOtherComputer", true, {.Offered = true, .RequiredForOtherComputers = true}, true,
                   " STARTTLS LOGINDISABLED", kLoginDisabled, kBegin},
        PolicyCase{"AllRequiredThisComputer", true, {.Offered = true, .RequiredForAll = true}, false,
                   " STARTTLS LOGINDISABLED", kLoginDisabled, kBegin}),
    [](const testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST(Starttls, AuthenticatePlainIsRefusedWhileLoginIsDisabled)
{
    const testsupport::TlsCertificate certificate;
    imaptest::ServedTree tree;
    tree.OfferTls(certificate, {.Offered = true, .RequiredForAll = true});
    imaptest::Session session(tree.Port());
    // "\0archive\0s3cret pass"
    EXPECT_EQ(session.Command("a", "AUTHENTICATE PLAIN AGFyY2hpdmUAczNjcmV0IHBhc3M="),
              "a NO [PRIVACYREQUIRED] Use STARTTLS first\r\n");
    EXPECT_EQ(session.Command("b", "SELECT INBOX"), "b BAD Command not allowed now\r\n");
}

std::string Output(const std::string& commandLine)
{
    return testsupport::RunProgram(commandLine).output;
}

// Inside TLS: no STARTTLS offered any more, a second one refused, a login allowed; a command sent
// in the same packet as STARTTLS was not protected and is never answered.
TEST(Starttls, OpensslClientSeesTheTlsCapabilitiesAndPipelinedCommandsAreDropped)
{
    const testsupport::TlsCertificate certificate;
    imaptest::ServedTree tree;
    tree.OfferTls(certificate, {.Offered = true, .RequiredForAll = true});
    const std::string session = Output(
        "sh -c \"printf 'a CAPABILITY\\r\\nb STARTTLS\\r\\nc AUTHENTICATE PLAIN AGFyY2hpdmUAczNjcmV0IHBhc3M=\\r\\nd LOGOUT\\r\\n'"
        " | openssl s_client -quiet -verify_return_error -CAfile " + certificate.CertificateFile() +
        " -starttls imap -connect 127.0.0.1:" + std::to_string(tree.Port()) + " 2>/dev/null\"");
    EXPECT_EQ(session, "* CAPABILITY " + kCapabilities + " AUTH=PLAIN\r\na OK CAPABILITY completed\r\n"
                       "b BAD TLS is already active\r\n"
                       "c OK [CAPABILITY " + kCapabilities + " AUTH=PLAIN] Logged in\r\n"
                       "* BYE Logging out\r\nd OK LOGOUT completed\r\n");
    const std::string injected = Output(
        "/usr/bin/python3 -c \"import socket,ssl,sys\n"
        "s=socket.create_connection(('127.0.0.1'," + std::to_string(tree.Port()) + "))\n"
        "f=s.makefile('rb')\nf.readline()\ns.sendall(b'a STARTTLS\\r\\nb CAPABILITY\\r\\n')\n"
        "sys.stdout.write(f.readline().decode())\n"
        "t=ssl.create_default_context(cafile='" + certificate.CertificateFile() + "').wrap_socket(s,server_hostname='localhost')\n"
        "t.sendall(b'c NOOP\\r\\n')\nsys.stdout.write(t.recv(100).decode())\n\"");
    EXPECT_EQ(injected, "a OK Begin TLS negotiation now\r\nc OK NOOP completed\r\n");
}

}  // namespace
