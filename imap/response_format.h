#pragma once
// The pieces of IMAP responses: strings (quoted, or literals when they must be), dates, ENVELOPE
// and BODYSTRUCTURE. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "imap/header_values.h"
#include "imap/message_structure.h"

namespace imap {

// A quoted string when text allows one (printable 7-bit, not too long), else a literal.
void AppendString(std::string& out, std::string_view text);
// NIL when there is no text.
void AppendNString(std::string& out, const std::optional<std::string>& text);
// The literal's prefix "{n}" CR LF; the n octets follow.
void AppendLiteralHead(std::string& out, std::size_t size);

// "17-Jul-1996 02:44:25 -0700", quoted.
void AppendDateTime(std::string& out, const DateTime& time);

// The ENVELOPE of a message with this header.
void AppendEnvelope(std::string& out, std::string_view header);

// BODYSTRUCTURE (extensible) or BODY of a part of structure.
void AppendBodyStructure(std::string& out, const MessageStructure& structure, const MimePart& part,
                         bool extensible);

}  // namespace imap
