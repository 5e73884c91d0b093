#pragma once
// A converted message written as MIME text. Any thread.

#include <cstddef>
#include <string>

#include "msg/mime_parts.h"

namespace msg {

// Appends message to out, CR LF line ends, 7-bit. Throws ReadError when an attachment's bytes
// cannot be read.
void AppendMessage(std::string& out, const MimeMessage& message);

// About how many bytes AppendMessage writes for message: rarely fewer, seldom many more (a
// quoted-printable body full of 8-bit characters takes more).
std::size_t RoomFor(const MimeMessage& message);

}  // namespace msg
