#pragma once
// A message read for a FETCH or SEARCH: whole, or up to the end of its header; its text while
// small. Owned by one session, on its connection's thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imap/header_values.h"
#include "imap/message_structure.h"
#include "source/message_source.h"

namespace imap {

// Octets of a message's IMAP text.
struct TextRange {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

struct LoadedMessage {
    std::size_t index = 0;
    bool whole = false;
    source::FileStamp stamp;
    MessageStructure structure;
    std::optional<std::string> text;
    std::optional<std::int64_t> delivered;  // as the archive keeps it

    // When the archive says it was delivered, else from the Date field, else when the file last
    // changed.
    DateTime InternalDate() const;
    // The octets [start, start + size) when they are held: the kept text, or a kept header.
    std::optional<std::string_view> Held(const MimePart& part, std::uint64_t start,
                                         std::uint64_t size) const;
};

}  // namespace imap
