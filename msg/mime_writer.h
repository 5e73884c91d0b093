#pragma once
// A converted message written as MIME text. Any thread.

#include <string>

#include "msg/mime_parts.h"

namespace msg {

// Appends message to out, CR LF line ends, 7-bit. Throws ReadError when an attachment's bytes
// cannot be read.
void AppendMessage(std::string& out, const MimeMessage& message);

}  // namespace msg
