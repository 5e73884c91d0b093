#pragma once
// A message's MIME structure over its IMAP text (CR LF line ends), as byte ranges into that text,
// so that every section a client fetches is the message's own bytes. Header values are parsed with
// GMime. Any thread; a structure is read by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imap/header_values.h"

namespace imap {

// One header field: its name and its whole text, continuation lines and the final CR LF included.
struct HeaderField {
    std::string_view Name;
    std::string_view Text;
};

std::vector<HeaderField> HeaderFieldsOf(std::string_view header);
// The first field called name (any case), unfolded, without the surrounding blanks.
std::optional<std::string> HeaderValue(std::string_view header, std::string_view name);

struct MimePart {
    std::size_t Start = 0;      // its header
    std::size_t BodyStart = 0;  // after the header's empty line
    std::size_t End = 0;
    std::string Type = "text";
    std::string Subtype = "plain";
    Parameters TypeParameters;
    std::vector<MimePart> Children;     // a multipart's parts
    std::unique_ptr<MimePart> Message;  // a message/rfc822 part's message
    bool IsMultipart() const { return !Children.empty(); }
    bool IsMessage() const { return Message != nullptr; }
};

class MessageStructure {
public:
    // text: the message's IMAP text, which must outlive the structure. A message read only up to
    // the end of its header has a header and no parts.
    explicit MessageStructure(std::string_view text);

    std::string_view Text() const { return text_; }
    const MimePart& Top() const { return top_; }
    std::string_view Header(const MimePart& part) const;
    std::string_view Body(const MimePart& part) const;
    std::string_view Whole(const MimePart& part) const;

    // The part a section's numbers name ("1.2" as {1, 2}); nothing when there is none.
    const MimePart* PartAt(const std::vector<std::uint32_t>& numbers) const;

private:
    std::string_view text_;
    MimePart top_;
};

}  // namespace imap
