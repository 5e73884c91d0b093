/*
 * Runs a POP3 server on a loopback port over a fixed mailbox of two messages, for tests that talk
 * to it as real clients. The constructor binds the handlers but leaves the server stopped, so a
 * test can change settings before it connects. Each command then reaches a handler, which records
 * the call and answers from the fixed messages. Handlers and tests share the event list under a
 * mutex, and tests read copies of it.
 */
#include "tests/pop3/test_maildrop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/errors.h"
#include "tests/support/loopback_client.h"

namespace enginetest {
namespace {

using pop3::TIdCommand;

// Numbers start at 1, so with two messages 0, 3 and negatives are refused. Handlers ask this
// before they use a client's number as an index.
bool IsMessageNumber(std::int32_t number)
{
    return number >= 1 && number <= static_cast<std::int32_t>(Messages().size());
}

// The number must be a valid one, since it is used as an index unchecked. Sizes are octets with CR
// LF counted: message 1 is 14 + 2 + 7 = 23.
std::string Size(std::int32_t number) { return std::to_string(Messages()[number - 1].size()); }

// 23 + 37 = 60, the size in the reply "+OK 2 60".
std::int32_t TotalSize()
{
    std::size_t total = 0;
    for (const std::string& message : Messages()) total += message.size();
    return static_cast<std::int32_t>(total);
}

// The answers reply with the empty code and their complete text, and send it themselves.
void SendWhole(TIdCommand& command, const std::string& text)
{
    // The empty code puts nothing before the lines, so the text brings its own "+OK" and, for a
    // listing, the closing dot.
    command.Reply.SetReply("", text);
    command.SendReply();
}

// Counts LF only, so a last line without one is not included.
std::size_t CountLines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

const std::vector<std::string>& Messages()
{
    // Message 2 has letters of two octets each and a line that starts with a dot, so a mix-up of
    // characters and octets or a missing dot shows in the replies.
    static const std::vector<std::string> messages = {
        "Subject: one\r\n\r\nHello\r\n",
        "Subject: zwei\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n.dot line\r\n",
    };
    return messages;
}

// The announced size is that of the stored message: 37 for message 2, without the doubled dot, the
// extra empty line and the final dot that are also sent. Only 1 and 2 are valid numbers.
std::string RetrWireText(int number)
{
    const std::string octets = "+OK " + Size(number) + " octets\r\n";
    if (number == 1) return octets + "Subject: one\r\n\r\nHello\r\n\r\n.\r\n";
    return octets + "Subject: zwei\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n..dot line\r\n\r\n.\r\n";
}

TestMaildrop::TestMaildrop() : port(testsupport::FreePort())
{
    server.SetDefaultPort(port);
    // The replies are what these tests look at; the tests of the delay set their own.
    server.SetLoginFailureDelay(std::chrono::milliseconds(0));
    server.Logins()->SetPace({.AfterFailure = std::chrono::milliseconds(0),
                              .Slowed = std::chrono::milliseconds(0)});
    BindHandlers();
}

// The handlers hold a pointer to this object and write to its event list, so the server is stopped
// before the members go.
TestMaildrop::~TestMaildrop() { server.SetActive(false); }

void TestMaildrop::BindHandlers()
{
    server.OnConnect = [this](net::TIdContext&) { Record("connect"); };
    server.OnDisconnect = [this](net::TIdContext&) { Record("disconnect"); };
    server.OnException = [this](net::TIdContext&, const std::exception& error) {
        Record(std::string("exception: ") + error.what());
    };
    server.OnAfterCommandHandler = [this](pop3::TIdCmdTCPServer&, pop3::TIdPOP3ServerContext&) {
        Record("after");
    };
    server.OnCheckUser = [this](pop3::TIdPOP3ServerContext&, pop3::TIdPOP3ServerContext& session) {
        // Recorded before the test, so a refused login leaves an event too.
        Record("check " + session.Username + " " + session.Password);
        // The exception's text reaches the client as "-ERR Wrong user or password".
        if (session.Username != kUser || session.Password != kPassword)
            throw net::EIdException("Wrong user or password");
    };
    // The handler only hands over the mailbox's password; it does not compare the client's digest
    // itself.
    server.OnAPOP = [this](TIdCommand&, const std::string& mailbox, std::string& password) {
        Record("apop " + mailbox + " [" + password + "]");
        if (mailbox != kUser) throw net::EIdException("Unknown mailbox");
        password = kPassword;
    };
    server.OnStat = [this](TIdCommand&, std::int32_t& count, std::int32_t& size) {
        // The values passed in are recorded before they are overwritten.
        Record("stat " + std::to_string(count) + " " + std::to_string(size));
        count = static_cast<std::int32_t>(Messages().size());
        size = TotalSize();
    };
    server.OnList = [this](TIdCommand& command, std::int32_t number) {
        Record("list " + std::to_string(number));
        // -1 asks for the whole list and has to be handled first, as the number check would refuse
        // it.
        if (number == -1) return SendWhole(command, "+OK 2 messages\r\n1 " + Size(1) + "\r\n2 " + Size(2) + "\r\n.");
        if (!IsMessageNumber(number)) throw net::EIdException("No such message");
        SendWhole(command, "+OK " + std::to_string(number) + " " + Size(number));
    };
    server.OnUIDL = [this](TIdCommand& command, std::int32_t number) {
        Record("uidl " + std::to_string(number));
        if (number == -1) return SendWhole(command, "+OK\r\n1 uid-one\r\n2 uid-two\r\n.");
        if (!IsMessageNumber(number)) throw net::EIdException("No such message");
        SendWhole(command, "+OK " + std::to_string(number) + " uid-" + (number == 1 ? "one" : "two"));
    };
    server.OnRetrieve = [this](TIdCommand& command, std::int32_t number) {
        Record("retr " + std::to_string(number));
        if (!IsMessageNumber(number)) throw net::EIdException("No such message");
        // This text already has its dots doubled and its final dot line, so it is sent as it
        // stands.
        command.SendReplyExact(RetrWireText(number));
    };
    // Only fills in the reply and does not send it. The messages stay, so later commands still
    // find both.
    server.OnDelete = [this](TIdCommand& command, std::int32_t number) {
        Record("dele " + std::to_string(number));
        command.Reply.SetReply("+OK", "message " + std::to_string(number) + " deleted");
    };
    server.OnTop = [this](TIdCommand& command, std::int32_t number, std::int32_t lines) {
        Record("top " + std::to_string(number) + " " + std::to_string(lines));
        if (!IsMessageNumber(number)) throw net::EIdException("No such message");
        // The answer is the same for both messages and for any line count; the recorded event
        // shows the arguments.
        SendWhole(command, "+OK\r\nSubject: one\r\n\r\n.");
    };
    server.OnReset = [this](TIdCommand&) { Record("rset"); };
    server.OnQuit = [this](TIdCommand& command) {
        Record("quit");
        command.Reply.SetReply("+OK", "Bye");
    };
    server.OnCAPA = [this](pop3::TIdPOP3ServerContext&, std::vector<std::string>& capabilities) {
        Record("capa " + std::to_string(capabilities.size()));
    };
}

testsupport::LoopbackClient TestMaildrop::Connect(bool ipv6)
{
    // Starts the server on first use, so settings that must be in place before it runs belong
    // before this call.
    if (!server.Active()) Activate();
    testsupport::LoopbackClient client(port, ipv6);
    // Taken off the connection here, or the first command would read the greeting as its reply.
    greeting = client.ReadLine();
    return client;
}

testsupport::LoopbackClient TestMaildrop::ConnectLoggedIn()
{
    testsupport::LoopbackClient client = Connect();
    ExpectExchanges(client, {{"USER " + kUser, "+OK Password required\r\n"},
                             {"PASS " + kPassword, "+OK Login OK\r\n"}});
    return client;
}

void TestMaildrop::Record(std::string event)
{
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<std::string> TestMaildrop::Events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> TestMaildrop::EventsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> matching;
    // The loop runs over a temporary copy, so moving strings out of it leaves the recorded events
    // whole.
    for (std::string& event : Events()) {
        if (event.starts_with(prefix)) matching.push_back(std::move(event));
    }
    return matching;
}

// The caller must know how many lines the reply has; with too low a count, the rest is taken for
// the next reply.
std::string Ask(testsupport::LoopbackClient& client, const std::string& line, std::size_t lines)
{
    client.Send(line + "\r\n");
    std::string reply;
    for (std::size_t i = 0; i < lines; ++i) reply += client.ReadLine();
    return reply;
}

void ExpectExchanges(testsupport::LoopbackClient& client, const std::vector<Exchange>& exchanges)
{
    for (const Exchange& exchange : exchanges) {
        SCOPED_TRACE("sent " + testing::PrintToString(exchange.send));
        // The expected text sets how many lines are read, so extra lines in a reply show up as a
        // mismatch in the next exchange, not in this one.
        EXPECT_EQ(Ask(client, exchange.send, CountLines(exchange.expect)), exchange.expect);
    }
}

}  // namespace enginetest
