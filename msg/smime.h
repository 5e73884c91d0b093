#pragma once
// The body of a signed or encrypted Outlook message (message class IPM.Note.SMIME*), which keeps
// what was sent as its one attachment: a multipart/signed entity, or a PKCS #7 object. Any
// thread.

#include <optional>
#include <string>

#include "msg/mime_parts.h"
#include "msg/property_store.h"
#include "msg/string_code_pages.h"

namespace msg {

struct SmimeBody {
    MimePart Part;     // multipart/signed as it was sent, or application/pkcs7-mime
    std::string Kind;              // "signed" or "encrypted"
};

// Nothing when message is no S/MIME message or does not hold the body it was sent with.
std::optional<SmimeBody> ReadSmimeBody(const PropertyStore& message, StringCodePages& codePages);

}  // namespace msg
