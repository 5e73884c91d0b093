// Hostile clients against the IMAP service on loopback: each input gets its answer, the process's
// memory stays bounded, and an ordinary client is served after it. A large message's sections go
// out in pieces, with the session holding only a small part of the message.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "imap/server.h"
#include "source/mail_file.h"
#include "tests/support/loopback_client.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kUser = "archive";
constexpr const char* kPassword = "pass";

// Under the sanitizers freed memory is held in quarantine and every byte has its shadow, so resident
// size says nothing there.
constexpr bool kMemoryMeasured = !testsupport::kAddressSanitizer && !testsupport::kThreadSanitizer;

std::size_t StatusKiB(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1));
    }
    return 0;
}

// The growth of this process's peak resident size from the moment it was made.
class PeakGrowth {
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = StatusKiB("VmRSS");
    }
    std::size_t MiB() const
    {
        const std::size_t peak = StatusKiB("VmHWM");
        return peak > start_ ? (peak - start_) / 1024 : 0;
    }

private:
    std::size_t start_ = 0;
};

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// A large attachment's lines, all alike, so that any stretch of them can be checked as it comes.
const std::string kAttachmentLine = Repeated("QUJD", 19) + "\r\n";
constexpr std::size_t kAttachmentLines = 800 * 1024;  // 64 MiB
const std::string kLastPart = "the last part, after the attachment\r\n";

std::string LargeMessage()
{
    return "From: big@example.org\r\nSubject: large\r\n"
           "Content-Type: multipart/mixed; boundary=sep\r\n\r\n"
           "--sep\r\n\r\nfirst part\r\n"
           "--sep\r\nContent-Type: application/octet-stream\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Repeated(kAttachmentLine, kAttachmentLines) + "--sep\r\n\r\n" + kLastPart +
           "--sep--\r\n";
}

const std::string kSmallMessage = "From: a@example.org\r\nSubject: small\r\n\r\nsmall body\r\n";

class LargeArchive {
public:
    LargeArchive()
    {
        std::vector<source::MessageEntry> entries;
        for (const auto& [name, text] :
             {std::pair<std::string, std::string>{"a-small.eml", kSmallMessage},
              {"b-large.eml", LargeMessage()}}) {
            auto source = std::make_shared<source::MailFileSource>(folder_.Write(name, text));
            entries.push_back(
                {source, static_cast<std::int64_t>(text.size() + 2), "id-" + name});
        }
        server_.SetMailboxes(imap::MailboxesOf(entries));
        server_.CheckLogin = [](const std::string& user, const std::string& password) {
            return user == kUser && password == kPassword;
        };
        server_.SetLoopbackOnly(true);
        port_ = testsupport::FreePort();
        server_.SetDefaultPort(port_);
        server_.SetActive(true);
    }
    ~LargeArchive() { server_.SetActive(false); }
    int Port() const { return port_; }

private:
    testsupport::TempDir folder_;
    imap::ImapServer server_;
    int port_ = 0;
};

LargeArchive& Archive()
{
    static LargeArchive archive;
    return archive;
}

// Lines up to the one tagged tag (or a BYE), literals skipped; that line.
std::string TaggedReply(testsupport::LoopbackClient& client, const std::string& tag)
{
    for (;;) {
        const std::string line = client.ReadLine();
        if (line.empty() || line.starts_with(tag + " ") || line.starts_with("* BYE")) return line;
        if (line.ends_with("}\r\n")) client.ReadBytes(std::stoul(line.substr(line.rfind('{') + 1)));
    }
}

void LogIn(testsupport::LoopbackClient& client)
{
    client.Send(std::string("l LOGIN ") + kUser + " " + kPassword + "\r\ns SELECT INBOX\r\n");
    ASSERT_TRUE(TaggedReply(client, "l").starts_with("l OK"));
    ASSERT_TRUE(TaggedReply(client, "s").starts_with("s OK"));
}

struct HostileCase {
    const char* name;
    bool loggedIn;
    std::string input;
    std::string reply;  // the start of the line tagged "h"
    bool closes = false;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string LiteralChain(const std::string& head, std::size_t size, bool synchronising, int count)
{
    const std::string open = "{" + std::to_string(size) + (synchronising ? "}" : "+}") + "\r\n";
    std::string input = "h " + head + " " + open;
    for (int i = 1; i < count; ++i) input += std::string(size, 'x') + " " + open;
    return input;
}

std::vector<HostileCase> Cases()
{
    return {
        {"a million nested lists kept on by empty literals before login", false,
         "h LOGIN " + Repeated(std::string(50, '(') + "{0+}\r\n", 20000) + "x\r\n",
         "h BAD Lists nested too deeply"},
        {"lists nested one deeper than allowed", true,
         "h SEARCH " + std::string(65, '(') + "ALL" + std::string(65, ')') + "\r\n",
         "h BAD Lists nested too deeply"},
        {"lists nested as deep as allowed", true,
         "h SEARCH " + std::string(64, '(') + "ALL" + std::string(64, ')') + "\r\n", "h OK"},
        {"a SEARCH OR chain 9,000 deep", true, "h SEARCH " + Repeated("OR ALL ", 9000) + "ALL\r\n",
         "h BAD Search criteria nested too deeply"},
        {"a SEARCH NOT chain 16,000 deep", true, "h SEARCH " + Repeated("NOT ", 16000) + "ALL\r\n",
         "h BAD Search criteria nested too deeply"},
        {"a LIST pattern of 1,000 wildcards", true,
         "h LIST \"\" \"" + Repeated("*%", 500) + "Z\"\r\n", "h OK LIST completed"},
        {"a LIST pattern longer than allowed", true,
         "h LIST \"\" \"" + std::string(2000, '*') + "\"\r\n", "h BAD Mailbox pattern too long"},
        {"chained non-synchronising literals before login", false,
         LiteralChain("LOGIN", 4000, false, 20) + std::string(4000, 'y') + "\r\n",
         "h BAD Literal too large"},
        {"chained synchronising literals of a MiB after login", true,
         LiteralChain("SEARCH TEXT", 1024 * 1024, true, 5), "h BAD Literal too large"},
        {"a non-synchronising literal larger than 4,096 octets", false, "h LOGIN {1048576+}\r\n",
         "h BAD Non-synchronising literal larger than 4096 octets", true},
        {"a user name of a MiB", false, "h LOGIN {1048576}\r\n", "h BAD Literal too large"},
    };
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsAnsweredInBoundedMemoryAndTheNextClientServed)
{
    const HostileCase& hostile = GetParam();
    Archive();
    const PeakGrowth growth;
    {
        testsupport::LoopbackClient client(Archive().Port(), false, std::chrono::seconds(60));
        client.ReadLine();
        if (hostile.loggedIn) LogIn(client);
        client.Send(hostile.input);
        const std::string reply = TaggedReply(client, "h");
        EXPECT_TRUE(reply.starts_with(hostile.reply)) << reply;
        if (hostile.closes) {
            EXPECT_EQ(TaggedReply(client, "h"), "* BYE Literal too large to skip\r\n");
            EXPECT_TRUE(client.WaitClosed());
        }
    }
    if (kMemoryMeasured) {
        EXPECT_LT(growth.MiB(), 32u);
    }

    testsupport::LoopbackClient next(Archive().Port());
    EXPECT_TRUE(next.ReadLine().starts_with("* OK"));
    LogIn(next);
    next.Send("f FETCH 1 (BODY.PEEK[TEXT])\r\n");
    EXPECT_EQ(next.ReadLine(), "* 1 FETCH (BODY[TEXT] {12}\r\n");
    EXPECT_EQ(next.ReadBytes(12), "small body\r\n");
    EXPECT_TRUE(TaggedReply(next, "f").starts_with("f OK"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInput, testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Reads a literal of the attachment's lines in pieces, checking every byte as it comes.
void ExpectAttachmentLines(testsupport::LoopbackClient& client, std::size_t offset,
                           std::size_t size)
{
    constexpr std::size_t kPiece = 1024 * 1024;
    for (std::size_t done = 0; done < size;) {
        const std::size_t take = std::min(kPiece, size - done);
        const std::string piece = client.ReadBytes(take);
        for (std::size_t i = 0; i < take; ++i) {
            const char expected = kAttachmentLine[(offset + done + i) % kAttachmentLine.size()];
            if (piece[i] != expected) {
                ADD_FAILURE() << "byte " << offset + done + i << " differs";
                return;
            }
        }
        done += take;
    }
}

TEST(LargeMessage, SectionsAndStructureAreSentInPiecesInBoundedMemory)
{
    // The CR LF before a delimiter line is the delimiter's.
    const std::size_t attachment = kAttachmentLine.size() * kAttachmentLines - 2;
    const std::size_t lastPart = kLastPart.size() - 2;
    Archive();
    const PeakGrowth growth;
    testsupport::LoopbackClient client(Archive().Port(), false, std::chrono::seconds(60));
    client.ReadLine();
    LogIn(client);

    client.Send("a FETCH 2 (BODYSTRUCTURE)\r\n");
    const std::string structure = client.ReadLine();
    EXPECT_NE(structure.find("(\"application\" \"octet-stream\" NIL NIL NIL \"base64\" " +
                             std::to_string(attachment) + " NIL NIL NIL NIL)"),
              std::string::npos)
        << structure;
    EXPECT_NE(structure.find("\"7BIT\" " + std::to_string(lastPart) + " 1 NIL NIL NIL NIL)"),
              std::string::npos)
        << structure;
    EXPECT_TRUE(TaggedReply(client, "a").starts_with("a OK"));

    client.Send("b FETCH 2 (BODY.PEEK[2])\r\n");
    EXPECT_EQ(client.ReadLine(), "* 2 FETCH (BODY[2] {" + std::to_string(attachment) + "}\r\n");
    ExpectAttachmentLines(client, 0, attachment);
    EXPECT_EQ(client.ReadLine(), ")\r\n");
    EXPECT_TRUE(TaggedReply(client, "b").starts_with("b OK"));

    client.Send("c FETCH 2 (BODY.PEEK[2]<1000000.5000> BODY.PEEK[3] BODY.PEEK[2.MIME])\r\n");
    EXPECT_EQ(client.ReadLine(), "* 2 FETCH (BODY[2]<1000000> {5000}\r\n");
    ExpectAttachmentLines(client, 1000000, 5000);
    EXPECT_EQ(client.ReadLine(), " BODY[3] {" + std::to_string(lastPart) + "}\r\n");
    EXPECT_EQ(client.ReadBytes(lastPart), kLastPart.substr(0, lastPart));
    EXPECT_EQ(client.ReadLine(), " BODY[2.MIME] {77}\r\n");
    EXPECT_EQ(
        client.ReadBytes(77),
        "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n");
    EXPECT_EQ(client.ReadLine(), ")\r\n");
    EXPECT_TRUE(TaggedReply(client, "c").starts_with("c OK"));

    client.Send("d SEARCH BODY \"after the ATTACHMENT\"\r\n");
    EXPECT_EQ(client.ReadLine(), "* SEARCH 2\r\n");
    EXPECT_TRUE(TaggedReply(client, "d").starts_with("d OK"));

    if (kMemoryMeasured) {
        EXPECT_LT(growth.MiB(), 24u) << "for a message of " << attachment / (1024 * 1024) << " MiB";
    }
}

}  // namespace
