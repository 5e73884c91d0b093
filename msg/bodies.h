#pragma once
// The bodies of a message: plain text, HTML (its own property, else recovered from the compressed
// RTF body, or rendered from an RTF body that was written as RTF) and such an RTF body. Any
// thread.

#include <cstdint>
#include <optional>
#include <string>

#include "msg/boundaries.h"
#include "msg/mime_parts.h"
#include "msg/property_store.h"
#include "msg/string_code_pages.h"

namespace msg {

struct Bodies {
    std::optional<std::string> Plain;  // UTF-8
    std::optional<std::string> Html;   // UTF-8
    std::optional<std::string> Rtf;    // only when the RTF holds neither HTML nor plain text
};

// PR_HTML and the plain body are read in codePages; RTF in its own, else the declared one. A
// damaged compressed RTF body is left out.
Bodies ReadBodies(const PropertyStore& message, StringCodePages& codePages);

// text/plain, text/html, or both as multipart/alternative; an empty text/plain when there is no
// body at all.
MimePart TextBodyPart(const Bodies& bodies, Boundaries& boundaries);

}  // namespace msg
