/*
 * Serves a small mail tree over IMAP on a loopback port and lets tests talk to it in raw protocol
 * lines. ServedTree keeps the list of files; each change to it goes through Serve, which writes
 * the files out again, rebuilds the mailboxes and hands them to the running server. Callbacks and
 * the opener count whole fetches and opens under a mutex each, keyed by the path below the folder.
 * Everything the server needs is set before it is activated, and it is stopped before the members
 * its callbacks use go away. Session sends commands and gathers each response up to its tagged
 * line.
 */
#include "tests/imap/imap_fixture.h"

#include "imap/mailbox_store.h"
#include "imap/message_text.h"
#include "imap/uid_list.h"
#include "net/tls_context.h"
#include "source/mail_file.h"

namespace imaptest {

const std::vector<FixtureFile>& FixtureFiles()
{
    // Line ends differ between the files, and draft.eml stops without one, so CrlfText has
    // something to change in some and nothing in others.
    static const std::vector<FixtureFile> files = {
        {"plain.eml",
         "Date: Tue, 02 Jan 2024 10:30:00 +0100\n"
         "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>\n"
         "To: Team: ann@example.org, \"Bob B.\" <bob@example.org>;\n"
         "Subject: =?UTF-8?B?R3LDvMOfZQ==?= and more\n"
         "Message-ID: <plain-1@example.org>\n"
         "\n"
         "Hello Ann,\n"
         ".a line with a dot\n"
         "bye\n"},
        {"Customers/2019/multi.eml",
         "Date: Wed, 15 May 2019 08:00:00 -0400\r\n"
         "From: Shop <shop@example.com>\r\n"
         "To: client@example.net\r\n"
         "Subject: Invoice\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
         "\r\n"
         "preamble\r\n"
         "--outer\r\n"
         "Content-Type: multipart/alternative; boundary=inner\r\n"
         "\r\n"
         "--inner\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "\r\n"
         "Your invoice.\r\n"
         "--inner\r\n"
         "Content-Type: text/html; charset=utf-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "\r\n"
         "<p>Your invoice.</p>\r\n"
         "--inner--\r\n"
         "--outer\r\n"
         "Content-Type: application/pdf; name=\"invoice.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"invoice.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "\r\n"
         "JVBERi0xLjQK\r\n"
         "--outer\r\n"
         "Content-Type: message/rfc822\r\n"
         "\r\n"
         "From: Old <old@example.com>\r\n"
         "Subject: Earlier\r\n"
         "\r\n"
         "Earlier text.\r\n"
         "--outer--\r\n"
         "epilogue\r\n"},
        {"Customers/2019/second.eml", "From: a@b.c\r\nSubject: Second\r\n\r\nSecond body\r\n"},
        {"Entwürfe/draft.eml", "From: me@example.org\nSubject: Draft\n\nunfinished"},
    };
    return files;
}

std::string CrlfText(const std::string& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The CR of a CR LF pair is skipped and its LF writes both, while a lone CR or LF becomes
        // a full CR LF: "a\r\nb\rc" gives "a\r\nb\r\nc\r\n".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n' || bytes[i] == '\r')
            text += "\r\n";
        else
            text += bytes[i];
    }
    // Empty input stays empty; other text gets a final line end only if it has none.
    if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
    return text;
}

void ServedTree::Add(const FixtureFile& file)
{
    files_.push_back(file);
    Serve();
}

void ServedTree::Remove(const std::string& relativePath)
{
    // The record has to go as well as the file, since Serve writes out every file still listed and
    // would bring it back.
    std::erase_if(files_, [&relativePath](const FixtureFile& file) {
        return file.relativePath == relativePath;
    });
    std::filesystem::remove(folder_.Path() / relativePath);
    Serve();
}

std::map<std::string, int> ServedTree::WholeFetches() const
{
    std::lock_guard lock(fetchesMutex_);
    return wholeFetches_;
}

void ServedTree::Serve()
{
    std::vector<source::MessageEntry> entries;
    const auto root = std::make_shared<const source::FolderRoot>(folder_.Path().string());
    for (const FixtureFile& file : files_) {
        auto source = std::make_shared<source::MailFileSource>(folder_.Write(file.relativePath, file.bytes),
                                                               source::FilePlace{root, file.relativePath});
        // As the check before serving finds it: RETR's octets, the added empty line included.
        const auto size = static_cast<std::int64_t>(CrlfText(file.bytes).size() + 2);
        // The id depends on the path alone, so a file has the same one each time the tree is
        // served. For draft.eml the converted text is 52 octets, so the size given is 54.
        entries.push_back({source, size, "id-" + file.relativePath});
    }
    std::vector<imap::Mailbox> mailboxes = imap::MailboxesOf(entries);
    if (stateFolder_) {
        // Runs on the mailboxes before the server gets them. If it reports a problem, the throw
        // leaves the server with the mailboxes it had.
        const std::vector<std::string> problems = imap::KeepUids(mailboxes, *stateFolder_, folder_.Path().string());
        if (!problems.empty()) throw std::runtime_error(problems.front());
    }
    server_.SetMailboxes(std::move(mailboxes));
}

ServedTree::ServedTree(std::vector<FixtureFile> files, std::optional<std::filesystem::path> stateFolder)
    : stateFolder_(std::move(stateFolder)), files_(std::move(files))
{
    server_.SetOpener(opener_);
    Serve();
    server_.CheckLogin = [](const std::string& user, const std::string& password) {
        return user == kUser && password == kPassword;
    };
    // Runs while the server is sending, so the count is taken under the mutex that WholeFetches
    // locks to copy the map.
    server_.OnMessageFetched = [this](const imap::Mailbox& mailbox, std::size_t index) {
        const std::string path = mailbox.Entry(index).Path();
        std::lock_guard lock(fetchesMutex_);
        ++wholeFetches_[RelativePath(path)];
    };
    server_.SetLoginFailureDelay(std::chrono::milliseconds(10));
    // The pace of guesses from one address has tests of its own.
    server_.Logins()->SetPace({.AfterFailure = std::chrono::milliseconds(0),
                               .Slowed = std::chrono::milliseconds(0)});
    server_.SetLoopbackOnly(true);
    // Kept in port_ for the tests' clients; OfferTls starts the server again without choosing
    // another.
    port_ = testsupport::FreePort();
    server_.SetDefaultPort(port_);
    server_.SetActive(true);
}

void ServedTree::OfferTls(const testsupport::TlsCertificate& certificate,
                          const imap::ImapServer::StartTLSPolicy& policy, std::optional<int> implicitPort)
{
    // The TLS settings are changed only while the server is stopped, and the mailboxes and
    // callbacks set earlier stay in place.
    server_.SetActive(false);
    net::TlsSettings settings;
    settings.CertificateFile = certificate.CertificateFile();
    settings.KeyFile = certificate.KeyFile();
    server_.SetTLSContext(std::make_shared<const net::TlsServerContext>(settings));
    server_.SetTLSPolicy(policy);
    server_.SetImplicitTLSPort(implicitPort);
    server_.SetActive(true);
}

ServedTree::~ServedTree()
{
    // The callbacks hold this and the server uses opener_, so it is stopped while all members
    // still exist.
    server_.SetActive(false);
}

std::string ServedTree::RelativePath(const std::string& path) const
{
    // generic_string writes forward slashes on each platform, so the keys equal the relativePath
    // the fixture was given, such as Customers/2019/multi.eml.
    return std::filesystem::relative(path, folder_.Path()).generic_string();
}

std::map<std::string, int> ServedTree::Opens() const
{
    return opener_.Opens();
}

std::unique_ptr<source::MessageReader> ServedTree::CountingOpener::Open(const source::MessageEntry& entry)
{
    {
        // The lock covers the count alone, so messages can be opened side by side. Counting comes
        // first, so an open that fails is counted too.
        std::lock_guard lock(mutex_);
        ++opens_[tree_.RelativePath(entry.Path())];
    }
    return delivery::OpenerWithoutCache().Open(entry);
}

std::map<std::string, int> ServedTree::CountingOpener::Opens() const
{
    std::lock_guard lock(mutex_);
    return opens_;
}

Session::Session(int port) : client_(port)
{
    // Taken off the connection here, or it would become the first line of the first response.
    greeting_ = client_.ReadLine();
}

std::string Session::Send(const std::string& bytes, const std::string& tag)
{
    client_.Send(bytes);
    std::string response;
    for (;;) {
        const std::string line = client_.ReadLine();
        // A blank line still holds its CR LF, so an empty string means that no line came; what
        // arrived until then is returned without a tagged reply.
        if (line.empty()) return response;
        response += line;
        // A literal's octets are read as they stand, so that they are never taken for a reply.
        if (line.ends_with("}\r\n")) {
            // For a line ending in {52}, stoul reads 52 and stops at the brace. The rest of the
            // reply after those octets, often just a closing parenthesis, is read as the next
            // line.
            const std::size_t open = line.rfind('{');
            response += client_.ReadBytes(std::stoul(line.substr(open + 1)));
            continue;
        }
        // The space keeps tag a1 from matching a line that starts with a10.
        if (line.starts_with(tag + " ")) return response;
    }
}

std::string Session::Command(const std::string& tag, const std::string& line)
{
    return Send(tag + " " + line + "\r\n", tag);
}

void Session::Login()
{
    const std::string reply =
        Command("l", std::string("LOGIN ") + kUser + " \"" + kPassword + "\"");
    // Throwing ends the test here, with the server's reply in the message, rather than at some
    // later command.
    if (!reply.starts_with("l OK")) throw std::runtime_error("login failed: " + reply);
}

}  // namespace imaptest
