#pragma once
// One entry of the message list: its source, and what the check before serving found out once,
// so that answering LIST, STAT and UIDL opens no file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source/message_source.h"

namespace source {

// Where the lines RETR sends for an entry are its file's bytes as they stand, but for the dots
// that dot-stuffing adds and a break after a last line that has none, so that the file itself can
// be sent; it holds while the file has the stamp it had when the check read it.
struct UnchangedText {
    // Smaller messages go out sooner read and sent in one write than as the file's own bytes.
    static constexpr std::uint64_t kSmallest = 64 * 1024;

    FileStamp Stamp;
    std::uint64_t Offset = 0;           // where the message begins in the file
    std::uint64_t Length = 0;           // of the message, in the file
    std::vector<std::uint64_t> DotsAt;  // offsets in the message of the lines that get a "."
    bool BreakAdded = false;            // the last line has no break of its own
};

struct MessageEntry {
    std::shared_ptr<const MessageSource> Source;
    // The octets RETR sends between its status line and the final ".", dot-stuffing removed;
    // -1 until the check has read the entry.
    std::int64_t Size = -1;
    // The same on every connection and in every run while the file is unchanged.
    std::string UniqueId;
    // Set by the check where it holds and the message is not small.
    std::shared_ptr<const UnchangedText> Unchanged;

    const std::string& Path() const { return Source->Path(); }
};

}  // namespace source
