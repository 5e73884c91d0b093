#pragma once
// The text BODY and TEXT compare with: each text part of a message with its transfer encoding
// undone and converted to UTF-8 from its charset, read part by part in pieces so that the memory
// a search needs does not follow the message's size. Parts that are not text and the parts' own
// headers are not searched; an attached message's header is. Header fields are compared by their
// values with encoded words decoded. Letters match in any case where they are ASCII. Any thread.

#include <cstdint>
#include <functional>
#include <string_view>

#include "imap/message_structure.h"

namespace imap {

using PieceSink = std::function<void(std::string_view)>;
// Hands the message's octets [start, start + size) to the sink, in pieces.
using RangeReader =
    std::function<void(std::uint64_t start, std::uint64_t size, const PieceSink& sink)>;

// Whether a text part of the message holds text (UTF-8).
bool BodyTextContains(const MessageStructure& structure, std::string_view text,
                      const RangeReader& read);

// Whether a field of the header, its value decoded, holds text (UTF-8).
bool HeaderTextContains(std::string_view header, std::string_view text);

}  // namespace imap
