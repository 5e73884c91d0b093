#pragma once
// HTML that Outlook keeps encapsulated in an RTF body (\fromhtml1), recovered from the RTF. Any
// thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace msg {

// What an RTF body was made from, by the marker in its header.
enum class RtfOrigin { Rtf, PlainText, Html };
RtfOrigin OriginOf(std::string_view rtf);

// The encapsulated HTML as UTF-8: the {\*\htmltag} groups and the text between them, without the
// \htmlrtf stretches that only the RTF rendering needs. Text is in the document's \ansicpg code
// page, else codePage.
std::string HtmlFromRtf(std::string_view rtf, std::uint32_t codePage);

}  // namespace msg
