/*
 * Builds a POP3 server that answers from a fixed table of five messages in memory. The constructor
 * binds the handlers, and those that need one message reach it through Lookup, which turns a
 * one-based number into an entry or throws. Listings are composed as complete text and go out
 * through SendWhole, while RETR and TOP pass the file's bytes through the message text functions
 * and use SendReplyExact. No handler changes the table, so sessions do not affect each other.
 */
#include "tests/fuzz/fuzz_maildrop.h"

#include <cstdint>
#include <vector>

#include "pop3/errors.h"
#include "pop3/message_text.h"

namespace fuzzing {
namespace {

using pop3::TIdCommand;
using namespace std::string_literals;

struct MessageFile {
    std::string name;
    std::string bytes;
};

const std::vector<MessageFile>& Files() {
    // The table is built on the first call and stays constant, so references into it remain valid.
    // The s suffix keeps the zero bytes of the UTF-16 entry, which would otherwise end at its
    // first one; its units D83D DE00 form one surrogate pair. The 17 in the .emlx entry counts the
    // bytes from "Subject" through "body" and its line feed. "\xDF" and "e" are separate literals
    // because the hex escape would otherwise take in the e.
    static const std::vector<MessageFile> files = {
        {"/drop/plain.eml", "From: a@example.org\r\nSubject: one\r\n\r\nHello\r\n.\r\n..two\r\n"},
        {"/drop/lf.EML", "Subject: lf\n\nGr\xFC\xDF" "e\rlone cr\n\n"},
        {"/drop/utf16.eml", "\xFF\xFES\0:\0 \0x\0\n\0\n\0=\xD8\x00\xDE.\0"s},
        {"/drop/1.emlx", "17\nSubject: x\n\nbody\n<?xml version=\"1.0\"?><plist/>\n"},
        {"/drop/empty.msg", ""},
    };
    return files;
}

const MessageFile& Lookup(std::int32_t number) {
    // The range is checked before the subtraction and the cast. The error text carries the
    // zero-based index, so asking for 6 of the five messages reports 5, and asking for 0 reports
    // -1.
    if (number < 1 || number > static_cast<std::int32_t>(Files().size()))
        throw pop3::EIdException("List index out of bounds (" + std::to_string(number - 1) + ")");
    return Files()[static_cast<std::size_t>(number - 1)];
}

// This counts the stored file bytes, before any decoding or dot stuffing, so it can differ from
// the length of the text RETR sends.
std::string Size(const MessageFile& file) { return std::to_string(file.bytes.size()); }

std::int32_t TotalSize() {
    std::size_t total = 0;
    for (const MessageFile& file : Files()) total += file.bytes.size();
    return static_cast<std::int32_t>(total);
}

// The answers reply with the empty code and their complete text, and send it themselves.
void SendWhole(TIdCommand& command, const std::string& text) {
    command.Reply.SetReply("", text);
    command.SendReply();
}

// A number of -1 asks for the whole list. Other numbers go through Lookup, so one out of range
// throws before anything is sent.
std::string Listing(std::int32_t number) {
    if (number != -1) return "+OK " + std::to_string(number) + " " + Size(Lookup(number));
    std::string text = "+OK " + std::to_string(Files().size()) + " messages (" +
                       std::to_string(TotalSize()) + " octets)\r\n";
    for (std::size_t i = 0; i < Files().size(); ++i)
        text += std::to_string(i + 1) + " " + Size(Files()[i]) + "\r\n";
    return text + ".";
}

std::string UniqueIds(std::int32_t number) {
    if (number != -1) return "+OK " + std::to_string(number) + " SERVER-1";
    std::string text = "+OK\r\n";
    for (std::size_t i = 1; i <= Files().size(); ++i)
        text += std::to_string(i) + " SERVER-1-" + std::to_string(i) + "\r\n";
    return text + ".";
}

void BindHandlers(pop3::TIdPOP3Server& server) {
    // Throwing is how this handler refuses a login; returning normally accepts it. A wrong name
    // and a wrong password give the same text.
    server.OnCheckUser = [](pop3::TIdPOP3ServerContext&, pop3::TIdPOP3ServerContext& session) {
        if (session.Username != kUser || session.Password != kPassword)
            throw pop3::EIdException("Login failed");
    };
    // APOP carries a digest instead of the password, so this handler compares only the mailbox and
    // hands the password back to its caller.
    server.OnAPOP = [](TIdCommand&, const std::string& mailbox, std::string& password) {
        if (mailbox != kUser) throw pop3::EIdException("Login failed");
        password = kPassword;
    };
    server.OnStat = [](TIdCommand&, std::int32_t& count, std::int32_t& size) {
        count = static_cast<std::int32_t>(Files().size());
        size = TotalSize();
    };
    server.OnList = [](TIdCommand& command, std::int32_t number) { SendWhole(command, Listing(number)); };
    server.OnUIDL = [](TIdCommand& command, std::int32_t number) { SendWhole(command, UniqueIds(number)); };
    server.OnRetrieve = [](TIdCommand& command, std::int32_t number) {
        const MessageFile& file = Lookup(number);
        command.SendReplyExact("+OK " + Size(file) + " octets\r\n" +
                               pop3::RetrText(pop3::MessageBytes(file.name, file.bytes)));
    };
    server.OnTop = [](TIdCommand& command, std::int32_t number, std::int32_t lines) {
        const MessageFile& file = Lookup(number);
        command.SendReplyExact(
            pop3::TopText(pop3::MessageBytes(file.name, file.bytes), lines, "+OK\r\n"));
    };
    server.OnDelete = [](TIdCommand& command, std::int32_t) { SendWhole(command, "+OK message 1 deleted"); };
    server.OnReset = [](TIdCommand&) {};
    server.OnQuit = [](TIdCommand& command) {
        SendWhole(command, "+OK OL POP3 bridge signing off (maildrop empty)");
    };
    server.OnCAPA = [](pop3::TIdPOP3ServerContext&, std::vector<std::string>&) {};
}

}  // namespace

FuzzMaildrop::FuzzMaildrop() {
    // The base class is already constructed here, so its handler members can be assigned. The
    // lambdas capture nothing and so hold no pointer to this object.
    BindHandlers(*this);
}

}  // namespace fuzzing
