// TLS in the session engine: who must start it before logging in, STLS and CAPA, real clients over
// STLS and the implicit-TLS port (poplib, curl, openssl, fetchmail and mpop pinning the
// certificate's fingerprint), and clients that abuse the handshake.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "net/tls_context.h"
#include "tests/pop3/test_maildrop.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificate.h"

namespace enginetest {
namespace {

using testsupport::ProgramResult;
using testsupport::RunProgram;

using pop3::TIdUseTLS;

// Every loopback address is this computer's, so no client here could be another computer's; the
// gate's own-address test is replaced so that 127.0.0.2 counts as one, as a LAN client would.
const std::string kOtherComputer = "127.0.0.2";

struct PipeClose {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TlsMaildrop : public testing::Test {
protected:
    void SetUp() override
    {
        net::TlsSettings settings;
        settings.CertificateFile = certificate.CertificateFile();
        settings.KeyFile = certificate.KeyFile();
        maildrop.server.SetTLSContext(std::make_shared<const net::TlsServerContext>(settings));
        maildrop.server.AdmissionGate()->SetOwnAddressTest(
            [](const base::SocketAddress& peer, const base::SocketAddress&) {
                return peer.HostText() != kOtherComputer;
            });
    }

    void Serve(TIdUseTLS useTls, bool requiredForThisComputer = true)
    {
        maildrop.server.UseTLS = useTls;
        maildrop.server.TLSRequiredForThisComputer = requiredForThisComputer;
        maildrop.Activate();
    }

    testsupport::LoopbackClient Connect(bool fromOtherComputer)
    {
        testsupport::LoopbackClient client = fromOtherComputer
                                                 ? testsupport::LoopbackClient(maildrop.port, kOtherComputer)
                                                 : testsupport::LoopbackClient(maildrop.port);
        client.ReadLine();
        return client;
    }

    testsupport::TlsCertificate certificate;
    TestMaildrop maildrop;
};

const std::string kPlainCapa = "+OK Capability list follows\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n";
const std::string kStlsCapa = "+OK Capability list follows\r\nSTLS\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n";

struct PolicyCase {
    const char* name;
    TIdUseTLS useTls;
    bool requiredForThisComputer;
    bool fromOtherComputer;
    std::string command;
    std::string reply;  // all of it, the multi-line kind included
    bool closes;
};

class Policy : public TlsMaildrop, public testing::WithParamInterface<PolicyCase> {};

TEST_P(Policy, CommandBeforeStlsGetsTheReplyThePolicyGives)
{
    const PolicyCase& c = GetParam();
    Serve(c.useTls, c.requiredForThisComputer);
    testsupport::LoopbackClient client = Connect(c.fromOtherComputer);
    client.Send(c.command + "\r\n");
    const std::string reply = c.reply.ends_with(".\r\n") ? client.ReadMultiLine() : client.ReadLine();
    EXPECT_EQ(reply, c.reply);
    if (c.closes) {
        EXPECT_TRUE(client.WaitClosed());
    } else {
        client.Send("NOOP\r\n");
        EXPECT_EQ(client.ReadLine(), "+OK\r\n");
    }
}

const std::string kMustUseStls = "-ERR Must use STLS\r\n";
const std::string kPasswordRequired = "+OK Password required\r\n";
const std::string kNotHandled = "-ERR Command Not Handled: STLS\r\n";

INSTANTIATE_TEST_SUITE_P(
    PeerTimesSetting, Policy,
    testing::Values(
        PolicyCase{"NotOfferedCapaAsBefore", TIdUseTLS::utNoTLSSupport, true, true, "CAPA", kPlainCapa, false},
        PolicyCase{"NotOfferedStlsRefused", TIdUseTLS::utNoTLSSupport, true, false, "STLS", kNotHandled, false},
        PolicyCase{"NotOfferedUserFromOtherComputer", TIdUseTLS::utNoTLSSupport, true, true, "USER alice", kPasswordRequired, false},
        PolicyCase{"OfferedCapaListsStls", TIdUseTLS::utUseExplicitTLS, true, false, "CAPA", kStlsCapa, false},
        PolicyCase{"OfferedUserFromOtherComputer", TIdUseTLS::utUseExplicitTLS, true, true, "USER alice", kPasswordRequired, false},
        PolicyCase{"OfferedPassFromThisComputer", TIdUseTLS::utUseExplicitTLS, true, false, "PASS wrong", "-ERR Wrong user or password\r\n", false},
        PolicyCase{"RemoteRequiredUserFromThisComputer", TIdUseTLS::utUseRequireTLS, false, false, "USER alice", kPasswordRequired, false},
        PolicyCase{"RemoteRequiredUserFromOtherComputer", TIdUseTLS::utUseRequireTLS, false, true, "USER alice", kMustUseStls, true},
        PolicyCase{"RemoteRequiredPassFromOtherComputer", TIdUseTLS::utUseRequireTLS, false, true, "PASS secret", kMustUseStls, true},
        PolicyCase{"RemoteRequiredApopFromOtherComputer", TIdUseTLS::utUseRequireTLS, false, true, "APOP alice 0123", kMustUseStls, true},
        PolicyCase{"RemoteRequiredCapaFromOtherComputer", TIdUseTLS::utUseRequireTLS, false, true, "CAPA", kStlsCapa, false},
        PolicyCase{"RemoteRequiredStatFromOtherComputer", TIdUseTLS::utUseRequireTLS, false, true, "STAT", "-ERR Please login first\r\n", false},
        PolicyCase{"AllRequiredUserFromThisComputer", TIdUseTLS::utUseRequireTLS, true, false, "USER alice", kMustUseStls, true},
        PolicyCase{"AllRequiredPassFromThisComputer", TIdUseTLS::utUseRequireTLS, true, false, "PASS secret", kMustUseStls, true}),
    [](const testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST_F(TlsMaildrop, StlsAfterLoginIsNotPermitted)
{
    Serve(TIdUseTLS::utUseExplicitTLS);
    testsupport::LoopbackClient client = Connect(false);
    ExpectExchanges(client, {{"USER alice", kPasswordRequired},
                             {"PASS secret", "+OK Login OK\r\n"},
                             {"STLS", "-ERR Command not permitted in this state\r\n"},
                             {"STAT", "+OK 2 60\r\n"}});
}

// Over STLS (and the implicit port) poplib receives every message exactly as the plain session
// does; CAPA drops STLS once TLS is active, and a second STLS is refused.
TEST_F(TlsMaildrop, PoplibDownloadsEveryMessageOverStlsAndImplicitTls)
{
    const int implicitPort = testsupport::FreePort();
    maildrop.server.SetImplicitTLSPort(implicitPort);
    Serve(TIdUseTLS::utUseRequireTLS, false);
    const std::string messages =
        "user: +OK Password required\n"
        "pass: +OK Login OK\n"
        "retr: +OK 23 octets\n"
        "line: Subject: one\n"
        "line: \n"
        "line: Hello\n"
        "line: \n"
        "retr: +OK 37 octets\n"
        "line: Subject: zwei\n"
        "line: \n"
        "line: Gr\xC3\xBC\xC3\x9F" "e\n"
        "line: .dot line\n"
        "line: \n"
        "stls again: -ERR Command not permitted when TLS active\n"
        "quit: +OK Bye\n";
    const std::string script = "/usr/bin/python3 " POPLIB_TLS_SESSION_SCRIPT " ";
    const ProgramResult stls = RunProgram(script + std::to_string(maildrop.port) + " " +
                                          certificate.CertificateFile() + " stls");
    EXPECT_EQ(stls.exitCode, 0);
    EXPECT_EQ(stls.output, "capa: STLS TOP UIDL USER\n"
                           "stls: +OK Begin TLS negotiation\n"
                           "protocol: TLSv1.3\n"
                           "capa: TOP UIDL USER\n" + messages);
    const ProgramResult implicit = RunProgram(script + std::to_string(implicitPort) + " " +
                                              certificate.CertificateFile() + " implicit");
    EXPECT_EQ(implicit.exitCode, 0);
    EXPECT_EQ(implicit.output, "protocol: TLSv1.3\ncapa: TOP UIDL USER\n" + messages);
}

TEST_F(TlsMaildrop, CurlRetrievesOverStlsAndPop3sWithTheCertificatePinned)
{
    const int implicitPort = testsupport::FreePort();
    maildrop.server.SetImplicitTLSPort(implicitPort);
    Serve(TIdUseTLS::utUseRequireTLS);
    const std::string common = "curl -s --max-time 20 -u alice:secret --cacert " + certificate.CertificateFile();
    const std::string expected = "Subject: zwei\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n.dot line\r\n\r\n";
    const ProgramResult stls =
        RunProgram(common + " --ssl-reqd pop3://localhost:" + std::to_string(maildrop.port) + "/2");
    EXPECT_EQ(stls.exitCode, 0);
    EXPECT_EQ(stls.output, expected);
    const ProgramResult pop3s = RunProgram(common + " pop3s://localhost:" + std::to_string(implicitPort) + "/2");
    EXPECT_EQ(pop3s.exitCode, 0);
    EXPECT_EQ(pop3s.output, expected);
    // A certificate the client does not trust ends the session before any login.
    const ProgramResult untrusted =
        RunProgram("curl -s --max-time 20 -u alice:secret --ssl-reqd pop3://localhost:" +
                   std::to_string(maildrop.port) + "/2");
    EXPECT_NE(untrusted.exitCode, 0);
    maildrop.Deactivate();
    // curl logs in with the greeting's challenge.
    EXPECT_EQ(maildrop.EventsStartingWith("apop").size(), 2u);
}

TEST_F(TlsMaildrop, OpensslStarttlsPop3SeesTheSameMessage)
{
    Serve(TIdUseTLS::utUseExplicitTLS);
    const ProgramResult result = RunProgram(
        "sh -c \"printf 'USER alice\\r\\nPASS secret\\r\\nRETR 2\\r\\nQUIT\\r\\n' | openssl s_client -quiet"
        " -verify_return_error -CAfile " + certificate.CertificateFile() + " -starttls pop3 -connect 127.0.0.1:" +
        std::to_string(maildrop.port) + " 2>/dev/null\"");
    EXPECT_EQ(result.output, kPasswordRequired + "+OK Login OK\r\n" + RetrWireText(2) + "+OK Bye\r\n");
}

// A command sent in the same packet as STLS was not protected: it is dropped, not answered
// inside TLS.
TEST_F(TlsMaildrop, CommandPipelinedBehindStlsIsDropped)
{
    Serve(TIdUseTLS::utUseExplicitTLS);
    const ProgramResult result = RunProgram(
        "/usr/bin/python3 -c \"import socket,ssl,sys\n"
        "s=socket.create_connection(('127.0.0.1'," + std::to_string(maildrop.port) + "))\n"
        "f=s.makefile('rb')\nf.readline()\ns.sendall(b'STLS\\r\\nCAPA\\r\\n')\n"
        "sys.stdout.write(f.readline().decode())\n"
        "t=ssl.create_default_context(cafile='" + certificate.CertificateFile() + "').wrap_socket(s,server_hostname='localhost')\n"
        "t.sendall(b'NOOP\\r\\n')\nsys.stdout.write(t.recv(100).decode())\n\"");
    EXPECT_EQ(result.output, "+OK Begin TLS negotiation\r\n+OK\r\n");
}

struct PinnedCase {
    const char* client;
    const char* digest;  // of the fingerprint the client pins
};

class PinnedClient : public TlsMaildrop, public testing::WithParamInterface<PinnedCase> {};

// Each message as the client delivers it (LF line ends, as both do), dots unstuffed, the empty
// line RETR adds after every message kept, over STLS required of every client.
TEST_P(PinnedClient, DownloadsEveryMessageOverStls)
{
    const PinnedCase& c = GetParam();
    if (std::system(("command -v " + std::string(c.client) + " >/dev/null").c_str()) != 0)
        GTEST_SKIP() << c.client << " missing";
    Serve(TIdUseTLS::utUseRequireTLS);
    const auto download = [&](const std::string& fingerprint, const std::filesystem::path& into) {
        return RunProgram("bash " PINNED_TLS_CLIENT_SCRIPT " " + std::string(c.client) + " " +
                          std::to_string(maildrop.port) + " " + kUser + " " + kPassword + " " +
                          fingerprint + " " + into.string());
    };
    // Another certificate's fingerprint: the client gives up before it logs in.
    const testsupport::TempDir refused;
    EXPECT_NE(download(testsupport::TlsCertificate().Fingerprint(c.digest), refused.Path()).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_empty(refused.Path()));
    const testsupport::TempDir out;
    const ProgramResult result = download(certificate.Fingerprint(c.digest), out.Path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(ReadWhole(out.Path() / "1"), "Subject: one\n\nHello\n\n");
    EXPECT_EQ(ReadWhole(out.Path() / "2"), "Subject: zwei\n\nGr\xC3\xBC\xC3\x9F" "e\n.dot line\n\n");
    maildrop.Deactivate();
    EXPECT_EQ(maildrop.EventsStartingWith("retr").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Programs, PinnedClient,
                         testing::Values(PinnedCase{"fetchmail", "md5"}, PinnedCase{"mpop", "sha256"}),
                         [](const testing::TestParamInfo<PinnedCase>& info) { return info.param.client; });

struct AbuseCase {
    const char* name;
    std::string sent;     // instead of a handshake
    std::string failure;  // what the connection's exception begins with
};

class HandshakeAbuse : public TlsMaildrop, public testing::WithParamInterface<AbuseCase> {};

// Cut off within the inactivity limit, the reason reported, the server serving the next client.
TEST_P(HandshakeAbuse, ClientIsCutOffAndTheServerGoesOn)
{
    const AbuseCase& c = GetParam();
    const int implicitPort = testsupport::FreePort();
    maildrop.server.SetIdleTimeout(std::chrono::milliseconds(300));
    maildrop.server.SetImplicitTLSPort(implicitPort);
    Serve(TIdUseTLS::utUseExplicitTLS);
    for (const bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "implicit port" : "STLS");
        testsupport::LoopbackClient client(implicit ? implicitPort : maildrop.port);
        if (!implicit) {
            client.ReadLine();
            client.Send("STLS\r\n");
            EXPECT_EQ(client.ReadLine(), "+OK Begin TLS negotiation\r\n");
        }
        if (!c.sent.empty()) client.Send(c.sent);
        EXPECT_TRUE(client.WaitClosed());
    }
    testsupport::LoopbackClient next = Connect(false);
    next.Send("NOOP\r\n");
    EXPECT_EQ(next.ReadLine(), "+OK\r\n");
    maildrop.Deactivate();
    const std::vector<std::string> failures = maildrop.EventsStartingWith("exception: " + c.failure);
    EXPECT_EQ(failures.size(), 2u) << testing::PrintToString(maildrop.Events());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HandshakeAbuse,
    testing::Values(AbuseCase{"Garbage", "GET / HTTP/1.0\r\n\r\n", "TLS handshake failed: "},
                    AbuseCase{"Stall", "", "Read timed out."},
                    // The first bytes of a ClientHello record, the rest never sent.
                    AbuseCase{"HalfHello", std::string("\x16\x03\x01\x00\xc8\x01\x00\x00\xc4\x03\x03", 11),
                              "Read timed out."}),
    [](const testing::TestParamInfo<AbuseCase>& info) { return info.param.name; });

// TLS 1.2 lets a client ask for a new handshake inside the session; the server refuses it, and the
// session either ends or goes on under the first handshake's keys, never under new ones.
TEST_F(TlsMaildrop, RenegotiationIsRefused)
{
    Serve(TIdUseTLS::utUseExplicitTLS);
    const ProgramResult result = RunProgram(
        "sh -c \"(printf 'USER alice\\r\\n'; sleep 1; printf 'R\\n'; sleep 1; printf 'NOOP\\r\\n'; sleep 1)"
        " | openssl s_client -tls1_2 -crlf -CAfile " + certificate.CertificateFile() +
        " -starttls pop3 -connect 127.0.0.1:" + std::to_string(maildrop.port) + " 2>&1\"");
    EXPECT_NE(result.output.find("+OK Password required"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("RENEGOTIATING"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("no renegotiation"), std::string::npos) << result.output;
    testsupport::LoopbackClient next = Connect(false);
    next.Send("NOOP\r\n");
    EXPECT_EQ(next.ReadLine(), "+OK\r\n");
}

// Stop Bridge with a client idle inside TLS: deactivation ends its session, as it ends a plain one,
// long before the client's own time limit would.
TEST_F(TlsMaildrop, DeactivationEndsAnIdleTlsSession)
{
    Serve(TIdUseTLS::utUseExplicitTLS);
    std::unique_ptr<FILE, PipeClose> client(popen(
        ("timeout 30 /usr/bin/python3 -u -c \"import poplib,ssl\n"
         "c=poplib.POP3('127.0.0.1'," + std::to_string(maildrop.port) + ",timeout=20)\n"
         "c.stls(ssl.create_default_context(cafile='" + certificate.CertificateFile() + "'))\n"
         "c.user('alice'); c.pass_('secret'); print('ready')\n"
         "try:\n  print('closed' if c.file.readline()==b'' else 'answered')\n"
         "except Exception as e: print(type(e).__name__)\n\"").c_str(), "r"));
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, client.get()), nullptr);
    ASSERT_STREQ(line, "ready\n");
    maildrop.Deactivate();
    ASSERT_NE(fgets(line, sizeof line, client.get()), nullptr);
    EXPECT_STREQ(line, "closed\n");
    EXPECT_EQ(maildrop.server.ConnectionCount(), 0u);
}

// A client stalled in the handshake on the implicit port holds a place like any connection.
TEST_F(TlsMaildrop, ConnectionLimitCountsTlsConnections)
{
    const int implicitPort = testsupport::FreePort();
    maildrop.server.SetImplicitTLSPort(implicitPort);
    maildrop.server.SetMaxConnections(1);
    Serve(TIdUseTLS::utUseExplicitTLS);
    testsupport::LoopbackClient handshaking(implicitPort);
    for (int i = 0; i < 500 && maildrop.server.ConnectionCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    testsupport::LoopbackClient refused(maildrop.port);
    EXPECT_EQ(refused.ReadLine(), "-ERR Too many connections. Try again later.\r\n");
}

}  // namespace
}  // namespace enginetest
