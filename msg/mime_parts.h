#pragma once
// Small builders for the GMime parts a converted message is made of. Any thread.

#include <gmime/gmime.h>

#include <string>
#include <string_view>
#include <vector>

#include "msg/boundaries.h"
#include "msg/gobject_ptr.h"

namespace msg {

// A text/SUBTYPE part in UTF-8 with CR LF and lone CR turned into LF (the output's line ends come
// from one place), in 7-bit, quoted-printable or base64, whichever fits best.
GObjectPtr<GMimeObject> NewTextPart(const char* subtype, std::string_view utf8);

// A part whose content is stream, base64 encoded, named fileName (may be empty) with the given
// disposition ("attachment" or "inline").
GObjectPtr<GMimeObject> NewBinaryPart(const std::string& mimeType, GMimeStream* stream,
                                      const std::string& fileName, const char* disposition);

// multipart/SUBTYPE holding parts, in order, with the next deterministic boundary.
GObjectPtr<GMimeObject> NewMultipart(const char* subtype, std::vector<GObjectPtr<GMimeObject>> parts,
                                     Boundaries& boundaries);

// A message or content ID as it is stored, without its angle brackets.
std::string WithoutAngleBrackets(std::string id);

}  // namespace msg
