/*
 * Converts between flag bits and their IMAP names through one table, whose order is also the order
 * FlagList writes them in.
 */
#include "imap/flags.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"

namespace imap {
namespace {

constexpr std::pair<Flag, std::string_view> kNames[] = {
    {kSeen, "\\Seen"},       {kAnswered, "\\Answered"}, {kFlagged, "\\Flagged"},
    {kDeleted, "\\Deleted"}, {kDraft, "\\Draft"},     {kForwarded, "$Forwarded"},
};

}  // namespace

std::optional<Flag> ParseFlag(std::string_view name)
{
    for (const auto& [flag, text] : kNames) {
        if (base::EqualsIgnoringAsciiCase(name, text)) return flag;
    }
    return std::nullopt;
}

std::string FlagList(FlagSet flags)
{
    std::string list = "(";
    for (const auto& [flag, text] : kNames) {
        if ((flags & flag) == 0) continue;
        // More than the opening bracket means a name came before: 5 gives "(\Seen \Flagged)", 0
        // gives "()".
        if (list.size() > 1) list += ' ';
        list += text;
    }
    return list + ")";
}

}  // namespace imap
