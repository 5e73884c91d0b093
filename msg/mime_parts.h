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

// text with CR LF and lone CR turned into LF.
std::string WithLfLineEnds(std::string_view text);

// Whether c is a control character that has no place inside a header line (all but TAB).
bool IsControlInLine(char c);

// text fit for one header field: every control character, line breaks included, as a space.
std::string OneLine(std::string text);

// A message or content ID as it is stored, without its angle brackets.
std::string WithoutAngleBrackets(std::string id);

}  // namespace msg
