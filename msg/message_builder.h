#pragma once
// One message storage (the file's own message or an attached one) as a MIME message. Any thread.

#include "msg/boundaries.h"
#include "msg/mime_parts.h"
#include "msg/notes.h"
#include "msg/property_store.h"

namespace msg {

// depth: 0 for the file's own message, one more for each attached message around it. What the
// reader should know about how it was read goes to notes. Throws ReadError when a stream the
// message needs cannot be read.
MimeMessage BuildMessage(const PropertyStore& message, Boundaries& boundaries,
                                      Notes& notes, int depth);

}  // namespace msg
