#pragma once
// A message as IMAP sends it: its bytes with every line ended by CR LF, by the same line rules as
// POP3's RETR but without dot-stuffing or the added empty line. Any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "source/message_entry.h"

namespace imap {

// The octets of an entry's IMAP text: from the check's size (which counts the empty line RETR
// adds), or by reading the message when it has not been checked. Throws source::MessageReadError.
std::uint64_t ImapSize(const source::MessageEntry& entry);

struct MessageText {
    std::string Bytes;
    source::FileStamp Stamp;
};

// The text, whole or (headerOnly) at least up to the end of its header, of the message the check
// read (source::OpenAsChecked). Throws source::MessageReadError.
MessageText ReadMessageText(const source::MessageEntry& entry, bool headerOnly);

// Sends exactly size octets of the text to sink in pieces, never holding the message whole: a
// message that changed since its size was taken is cut, or filled up with spaces. Returns false
// when the text was not exactly size octets, or could not be read to its end; throws
// source::MessageReadError when it cannot be opened at all, or is not what the check read.
class MessageStream {
public:
    explicit MessageStream(const source::MessageEntry& entry);
    bool Send(std::uint64_t size, const std::function<void(std::string_view)>& sink);

private:
    std::unique_ptr<source::MessageReader> reader_;
};

}  // namespace imap
