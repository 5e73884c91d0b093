#pragma once
// The flags a message can have: the system flags and $Forwarded, which archives keep too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace imap {

using FlagSet = std::uint8_t;

enum Flag : FlagSet {
    kSeen = 1,
    kAnswered = 2,
    kFlagged = 4,
    kDeleted = 8,
    kDraft = 16,
    kForwarded = 32,
};

// "\Seen" and the others, any case; nothing for another keyword or an unknown flag.
std::optional<Flag> ParseFlag(std::string_view name);
// "(\Seen \Flagged)".
std::string FlagList(FlagSet flags);

inline constexpr std::string_view kFlagNames =
    "(\\Answered \\Flagged \\Deleted \\Seen \\Draft $Forwarded)";

}  // namespace imap
