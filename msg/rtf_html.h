#pragma once
// HTML from an RTF body: the HTML that Outlook keeps encapsulated in it (\fromhtml1), or a
// rendering of an RTF document written as such. Text is read in the code page of its font's
// \fcharset, else the document's \ansicpg, else the message's; \uN escapes as the characters they
// name. Any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace msg {

// What an RTF body was made from, by the marker in its header.
enum class RtfOrigin { Rtf, PlainText, Html };
RtfOrigin OriginOf(std::string_view rtf);

// The encapsulated HTML as UTF-8: the {\*\htmltag} groups and the text between them, without the
// \htmlrtf stretches that only the RTF rendering needs.
std::string HtmlFromRtf(std::string_view rtf, std::uint32_t codePage);

// An HTML document (UTF-8) showing the RTF document's text: its paragraphs, line breaks, bold,
// italic and underlined runs, and each table row as a row.
std::string RenderRtfAsHtml(std::string_view rtf, std::uint32_t codePage);

}  // namespace msg
