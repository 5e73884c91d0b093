#pragma once
// The text that RETR and TOP send for a message, built from its bytes fed in pieces of any size.
// Any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "source/message_lines.h"

namespace source {

// What follows a RETR's message lines: one empty line, then ".".
inline constexpr std::string_view kRetrEnd = "\r\n.\r\n";

// The size a client counts for a RETR whose message lines held lineOctets unstuffed octets: the
// lines and the empty line that follows them.
inline std::int64_t RetrMessageSize(std::uint64_t lineOctets)
{
    return static_cast<std::int64_t>(lineOctets) + 2;
}

// The lines after "+OK n octets": every message line, one empty line, then ".". They are appended
// to head (the reply's status line), so a large message is built once, in place.
std::string RetrText(std::string_view messageBytes, std::string head = {});

// The lines after "+OK": the header lines, the empty line that ends them, at most bodyLines body
// lines, then "." (no added empty line). A message without an empty line is all header. Appended
// to head like RetrText.
std::string TopText(std::string_view messageBytes, std::int32_t bodyLines, std::string head = {});

}  // namespace source
