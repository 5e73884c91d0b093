/*
 * Answers two questions about a message already read: which date it has, and whether a range of
 * its octets can be served from memory.
 */
#include "imap/loaded_message.h"

namespace imap {

DateTime LoadedMessage::InternalDate() const
{
    if (delivered) return {*delivered, 0};
    const auto date = HeaderValue(structure.Header(structure.Top()), "Date");
    if (const auto parsed = date ? ParseDate(*date) : std::nullopt) return *parsed;
    return {stamp.ModifiedSeconds, 0};
}

// The view points into this message's text or the part's header, so it must not outlive them.
std::optional<std::string_view> LoadedMessage::Held(const MimePart& part, std::uint64_t start,
                                                    std::uint64_t size) const
{
    if (text && start + size <= text->size()) {
        return std::string_view(*text).substr(static_cast<std::size_t>(start),
                                              static_cast<std::size_t>(size));
    }
    // Header begins at the part's Start, so the offset is made relative: with Start 200 and
    // BodyStart 260, 20 octets from 210 lie at offset 10.
    if (part.HeaderKept && start >= part.Start && start + size <= part.BodyStart) {
        return std::string_view(part.Header)
            .substr(static_cast<std::size_t>(start - part.Start), static_cast<std::size_t>(size));
    }
    return std::nullopt;
}

}  // namespace imap
