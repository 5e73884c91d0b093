#pragma once
// A message as IMAP sends it: its bytes with every line ended by CR LF, by the same line rules as
// POP3's RETR but without dot-stuffing or the added empty line, and each NUL sent as 0x80 (one
// octet for one, so sizes hold). Any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "delivery/entry_opener.h"
#include "source/message_entry.h"

namespace imap {

// The octets of an entry's IMAP text: from the check's size (which counts the empty line RETR
// adds), or by reading the message (opened by opener) when it has not been checked. Throws
// source::MessageReadError.
std::uint64_t ImapSize(delivery::EntryOpener& opener, const source::MessageEntry& entry);

// Gives the text of the message the check read, as opener opens it, to sink in pieces, never
// holding it whole, until it ends or sink returns false; returns the file's stamp. Throws
// source::MessageReadError.
source::FileStamp ReadMessageText(delivery::EntryOpener& opener, const source::MessageEntry& entry,
                                  const std::function<bool(std::string_view)>& sink);

// Sends exactly size octets of the text to sink in pieces, never holding the message whole: a
// message that changed since its size was taken is cut, or filled up with spaces. Returns false
// when the text was not exactly size octets, or could not be read to its end; throws
// source::MessageReadError when it cannot be opened at all, or is not what the check read.
class MessageStream {
public:
    MessageStream(delivery::EntryOpener& opener, const source::MessageEntry& entry);
    bool Send(std::uint64_t size, const std::function<void(std::string_view)>& sink);
    // The same for the size octets from offset on (a section), reading no further than them;
    // false when the text ends before them.
    bool SendRange(std::uint64_t offset, std::uint64_t size,
                   const std::function<void(std::string_view)>& sink);

private:
    bool Copy(std::uint64_t offset, std::uint64_t size, bool wholeText,
              const std::function<void(std::string_view)>& sink);

    std::unique_ptr<source::MessageReader> reader_;
};

}  // namespace imap
