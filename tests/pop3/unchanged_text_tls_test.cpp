// RETR of a large message whose lines are its file's own, through the sender that hands file
// ranges to the connection's channel: over plain TCP the channel sends them from the file, over
// TLS without the kernel's TLS it declines and the sender reads them in pieces. Either way the
// client receives every byte.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>

#include "pop3/unchanged_text_sender.h"
#include "base/unique_fd.h"
#include "net/tls_context.h"
#include "source/message_lines.h"
#include "tests/pop3/test_maildrop.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificate.h"

namespace {

// Lines of every length up to a few hundred bytes, some starting with ".", CR LF throughout, so
// that the file is sent as it stands but for the added dots; larger than any buffer the sender
// keeps, and with runs between dots both shorter and far longer than the sender's long run.
std::string LargeMessage()
{
    std::string message = "Subject: large\r\n\r\n";
    for (std::size_t line = 0; message.size() < 24 * 1024 * 1024; ++line) {
        if (line % 50000 == 0 || (line > 20000 && line < 20100)) message += ".";
        message.append(line % 397, static_cast<char>('a' + line % 26));
        message += "\r\n";
    }
    return message;
}

std::string RunProgram(const std::string& commandLine)
{
    return testsupport::RunProgram(commandLine, std::chrono::seconds(60)).output;
}

TEST(UnchangedTextOverTls, LargeMessageArrivesWholeOverPlainAndStls)
{
    const testsupport::TempDir folder;
    const std::string message = LargeMessage();
    const std::string path = folder.Write("large.eml", message).string();
    source::UnchangedLines lines;
    {
        source::MessageLineEncoder encoder(std::nullopt, true, &lines);
        std::string ignored;
        encoder.Feed(message, ignored);
        encoder.Finish(ignored);
    }
    ASSERT_TRUE(lines.Unchanged);
    source::UnchangedText text;
    text.Length = message.size();
    text.DotsAt = lines.DotsAt;
    text.BreakAdded = lines.BreakAdded;

    const testsupport::TlsCertificate certificate;
    enginetest::TestMaildrop maildrop;
    net::TlsSettings settings;
    settings.CertificateFile = certificate.CertificateFile();
    settings.KeyFile = certificate.KeyFile();
    maildrop.server.SetTLSContext(std::make_shared<const net::TlsServerContext>(settings));
    maildrop.server.UseTLS = pop3::TIdUseTLS::utUseExplicitTLS;
    maildrop.server.OnStat = [&](pop3::TIdCommand&, std::int32_t& count, std::int32_t& size) {
        count = 1;
        size = static_cast<std::int32_t>(message.size() + text.DotsAt.size());
    };
    maildrop.server.OnRetrieve = [&](pop3::TIdCommand& command, std::int32_t) {
        const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        pop3::SendUnchangedText(command, file.Get(), text, "+OK message follows\r\n");
    };
    maildrop.Activate();

    // RETR's lines end with the empty line the service adds after every message.
    const std::string script =
        "/usr/bin/python3 -c \"import poplib,ssl,sys\n"
        "c=poplib.POP3('127.0.0.1'," + std::to_string(maildrop.port) + ",timeout=30)\n"
        "if sys.argv[1]=='stls': c.stls(ssl.create_default_context(cafile='" + certificate.CertificateFile() + "'))\n"
        "c.user('alice'); c.pass_('secret')\n"
        "_,lines,_=c.retr(1)\n"
        "print(b''.join(l+b'\\r\\n' for l in lines)==open('" + path + "','rb').read()+b'\\r\\n')\n\" ";
    EXPECT_EQ(RunProgram(script + "plain"), "True\n");
    EXPECT_EQ(RunProgram(script + "stls"), "True\n");
}

}  // namespace
