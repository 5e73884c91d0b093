#pragma once
// Splitting an mbox file into its messages, by offsets into the file; the file is read in pieces
// and never held whole. Any thread may call these.
//
// Where a message lies: each separator line ("From " at the start of the file or right after an
// empty line) starts one message, which begins after the separator's line break and ends where
// the next separator line starts or at the end of the file. The one empty line directly before
// that end is the writer's separation, not part of the message, and is left out (an empty line is
// LF or CR LF alone). A message whose header holds a Content-Length that agrees with the file
// (after that many body bytes comes, at once or after one empty line, a "From " line or the end
// of the file) ends after those bytes, whatever "From " lines its body holds; one that does not
// agree is ignored. Bytes before the first separator are a message of their own unless they are
// only empty lines.

#include <cstdint>
#include <string_view>
#include <vector>

namespace source {

struct MboxMessage {
    std::uint64_t Offset = 0;  // the message's first byte in the file
    std::uint64_t Length = 0;
    bool operator==(const MboxMessage&) const = default;
};

// True when the name ends in ".mbox" or ".mbx" (ASCII letters without regard to case).
bool IsMboxName(std::string_view fileName);

// True when the bytes begin with a "From " line followed by a header field line ("Name:"), as an
// mbox without an extension does. firstBytes: the file's beginning, enough to hold both lines.
bool LooksLikeMbox(std::string_view firstBytes);

// The messages of the mbox open as fd, in file order, read with pread in pieces of a fixed size
// (the descriptor's offset is left as it is). Throws std::system_error with the system's reason
// when the file cannot be read, std::runtime_error when it shrinks while being read.
std::vector<MboxMessage> IndexMbox(int fd);

}  // namespace source
