#pragma once
// The bodies of a message: plain text, HTML (its own property, else recovered from the compressed
// RTF body) and an RTF body that was written as RTF. Any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "msg/boundaries.h"
#include "msg/gobject_ptr.h"
#include "msg/property_store.h"

#include <gmime/gmime.h>

namespace msg {

struct Bodies {
    std::optional<std::string> Plain;  // UTF-8
    std::optional<std::string> Html;   // UTF-8
    std::optional<std::string> Rtf;    // only when the RTF holds neither HTML nor plain text
};

// codePage: the message's; PR_HTML is read in PR_INTERNET_CPID's code page when it has one. A
// damaged compressed RTF body is left out.
Bodies ReadBodies(const PropertyStore& message, std::uint32_t codePage);

// text/plain, text/html, or both as multipart/alternative; an empty text/plain when there is no
// body at all.
GObjectPtr<GMimeObject> TextBodyPart(const Bodies& bodies, Boundaries& boundaries);

}  // namespace msg
