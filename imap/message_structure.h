#pragma once
// A message's MIME structure over its IMAP text (CR LF line ends), as byte ranges into that text,
// so that every section a client fetches is the message's own bytes. The text is read once, in
// pieces, and not kept: a structure holds the parts' ranges, their headers and line counts, so
// that its size follows the number of parts and the size of their headers, never that of the
// message. Header values are parsed with GMime. Any thread; a structure is read by one thread at
// a time.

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
    std::uint64_t Start = 0;      // its header
    std::uint64_t BodyStart = 0;  // after the header's empty line
    std::uint64_t End = 0;
    std::uint64_t BodyLines = 0;  // as a text part's BODYSTRUCTURE counts them
    std::string Header;           // the header's text, or its start when HeaderKept is false
    bool HeaderKept = true;
    std::string Type = "text";
    std::string Subtype = "plain";
    Parameters TypeParameters;
    std::vector<MimePart> Children;     // a multipart's parts
    std::unique_ptr<MimePart> Message;  // a message/rfc822 part's message
    bool IsMultipart() const { return !Children.empty(); }
    bool IsMessage() const { return Message != nullptr; }
    std::uint64_t BodySize() const { return End - BodyStart; }
};

class MessageStructure {
public:
    // Longer headers are kept only in part (their ranges stay exact); a hostile message cannot
    // make the structure large.
    static constexpr std::size_t MaxKeptHeader = 256 * 1024;
    static constexpr std::size_t MaxKeptHeaders = 4 * 1024 * 1024;  // all parts together
    static constexpr std::size_t MaxParts = 10000;                  // further delimiters are text

    // The structure of text read whole.
    explicit MessageStructure(std::string_view text);
    // A structure to read: Feed the text in pieces of any size, then Finish.
    MessageStructure();
    ~MessageStructure();
    MessageStructure(MessageStructure&&) noexcept;
    MessageStructure& operator=(MessageStructure&&) noexcept;

    void Feed(std::string_view piece);
    // The text ends here: a message read only up to the end of its header has a header and no
    // parts.
    void Finish();
    // Whether the top part's header has been read to its end.
    bool HeaderRead() const;

    std::uint64_t Size() const { return size_; }
    const MimePart& Top() const { return top_; }
    std::string_view Header(const MimePart& part) const { return part.Header; }

    // The part a section's numbers name ("1.2" as {1, 2}), the whole message for none; nothing
    // when there is none. A part's section without HEADER or TEXT is its body, MIME its header.
    const MimePart* PartAt(const std::vector<std::uint32_t>& numbers) const;
    // The message whose header and text HEADER, HEADER.FIELDS and TEXT after these numbers mean:
    // the whole message for none, else the message a message/rfc822 part holds; nothing when
    // the numbers name no such part.
    const MimePart* MessageAt(const std::vector<std::uint32_t>& numbers) const;

private:
    class Reader;

    MimePart top_;
    std::uint64_t size_ = 0;
    std::unique_ptr<Reader> reader_;  // while the text is read
};

}  // namespace imap
