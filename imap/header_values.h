#pragma once
// Header values read with GMime: content types and dispositions with their parameters (RFC 2231
// continuations joined), address lists with groups, encoded words and dates. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace imap {

// Starts GMime once for the whole process, before any of the calls below. Any thread.
void InitialiseGMime();

using Parameters = std::vector<std::pair<std::string, std::string>>;

struct ContentType {
    std::string Type;
    std::string Subtype;
    Parameters TypeParameters;
};
// Nothing when value is not a content type.
std::optional<ContentType> ParseContentType(const std::string& value);

struct Disposition {
    std::string Kind;  // "attachment", "inline", …
    Parameters DispositionParameters;
};
std::optional<Disposition> ParseDisposition(const std::string& value);

// One entry of an address list as ENVELOPE gives it: a mailbox, or the start or end of a group.
struct Address {
    enum class Kind { Mailbox, GroupStart, GroupEnd };
    Kind kind = Kind::Mailbox;
    std::string Name;     // UTF-8; the group's name for GroupStart
    std::string Route;    // an obsolete source route, "@a,@b"; empty when there is none
    std::string Mailbox;  // the part before the last "@"
    std::string Host;
};
// Split at the list's own commas (never inside quotes, comments or angle brackets), each mailbox
// read by GMime; one that names nothing is left out.
std::vector<Address> ParseAddresses(const std::string& value);

// Encoded words decoded to UTF-8, for searching.
std::string DecodeHeaderText(const std::string& value);
// UTF-8 text with encoded words where it is not ASCII, as an envelope's name needs it.
std::string EncodePhrase(const std::string& utf8);

struct DateTime {
    std::int64_t Seconds = 0;  // since 1970, UTC
    int OffsetMinutes = 0;     // the zone it was written in
};
std::optional<DateTime> ParseDate(const std::string& value);

}  // namespace imap
