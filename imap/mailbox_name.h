#pragma once
// Mailbox names on the wire: modified UTF-7 (RFC 3501 5.1.3), in which "&" starts a run of
// base64-coded UTF-16 ("," in place of "/") ended by "-", and "&-" is "&" itself. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace imap {

// A UTF-8 name as a client sees it; bytes that are not UTF-8 are read as U+FFFD.
std::string EncodeMailboxName(std::string_view utf8);

// A name as a client sent it, back in UTF-8; nothing when it is not modified UTF-7 (raw UTF-8 is
// taken as it stands).
std::optional<std::string> DecodeMailboxName(std::string_view wire);

}  // namespace imap
