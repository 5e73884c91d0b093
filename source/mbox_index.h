#pragma once
// Splitting an mbox file into its messages, by offsets into the file; the file is read in pieces
// and never held whole. Any thread may call these.
//
// Where a message lies: each separator line starts one message, which begins after the
// separator's line break and ends where the next separator line starts or at the end of the file.
// A separator line is a "From " line that is the file's first line (after a UTF-8 byte-order mark,
// which is no part of any message), or that follows an empty line and holds a sender alone or a
// sender and a date of some form (a time of day and a year), or anywhere else when it has the whole
// form of "From sender asctime-date [fields]" (see mbox_separator.h). The one empty line directly
// before a separator that follows one is the writer's separation, not part of the message, and is
// left out. Lines end as the file's first line ends: at LF (an empty line is LF or CR LF alone) or,
// in a file whose first break is a lone CR, at CR. A message whose header holds a Content-Length
// that lands exactly on a separator (after that many body bytes comes, at once or after one empty
// line, a separator line or the end of the file) ends after those bytes, whatever "From " lines its
// body holds; one that does not is ignored. Bytes before the first separator are a message of their
// own unless they are only empty lines.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace source {

struct MboxMessage {
    std::uint64_t Offset = 0;  // the message's first byte in the file
    std::uint64_t Length = 0;
    bool operator==(const MboxMessage&) const = default;
};

struct MboxIndex {
    std::vector<MboxMessage> Messages;  // in file order
    bool CrLineEnds = false;            // lines end at a lone CR
};

// True when the name ends in ".mbox" or ".mbx" (ASCII letters without regard to case).
bool IsMboxName(std::string_view fileName);

// True when the bytes begin with a "From " line (after a byte-order mark, if any) followed by a
// header field line ("Name:"), as an mbox without an extension does. firstBytes: the file's
// beginning, enough to hold both lines.
bool LooksLikeMbox(std::string_view firstBytes);

// The messages of the mbox open as fd, read in one pass with pread in pieces of a fixed size (the
// descriptor's offset is left as it is). Throws std::system_error with the system's reason when
// the file cannot be read, std::runtime_error when it shrinks while being read.
MboxIndex IndexMbox(int fd);

// As IndexMbox, each message handed to found, in file order, as soon as its end is known, so that
// its bytes can be read while the pages just read are still cached. crLineEnds: whether lines end
// at a lone CR, the same for every message. What was found before a failure has been handed on.
void IndexMboxInOrder(
    int fd, const std::function<void(const MboxMessage& message, bool crLineEnds)>& found);

}  // namespace source
