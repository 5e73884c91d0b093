#pragma once
// The connection's text encoding. Text is UTF-8 inside the service; on the wire it is 7-bit ASCII:
// every UTF-16 code unit above 0x7F goes out as "?", so a character outside the Basic Multilingual
// Plane becomes "??". Incoming bytes from 0x80 up are read as U+FFFD.

#include <string>
#include <string_view>

namespace net {

// Appends the 7-bit form of a UTF-8 text to out. A byte that is not part of a well-formed UTF-8
// sequence counts as one unit and becomes one "?".
void AppendAscii7(std::string& out, std::string_view utf8);
std::string EncodeAscii7(std::string_view utf8);

// Decodes received command bytes: a byte up to 0x7F stays, any higher byte becomes U+FFFD.
std::string DecodeAscii7(std::string_view bytes);

}  // namespace net
