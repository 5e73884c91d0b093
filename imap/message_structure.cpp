#include "imap/message_structure.h"

#include <algorithm>
#include <cctype>

namespace imap {
namespace {

// Deeper nesting is read as a leaf: a hostile message cannot exhaust the stack.
constexpr int kMaxDepth = 64;

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

class PartReader {
public:
    explicit PartReader(std::string_view text) : text_(text) {}

    void Read(MimePart& part, std::size_t start, std::size_t end, bool digestChild, int depth)
    {
        part.Start = start;
        part.End = end;
        part.BodyStart = BodyStartOf(start, end);
        const std::string_view header = text_.substr(start, part.BodyStart - start);
        if (digestChild) {
            part.Type = "message";
            part.Subtype = "rfc822";
        }
        if (const auto value = HeaderValue(header, "Content-Type")) {
            if (const auto type = ParseContentType(*value)) {
                part.Type = type->Type;
                part.Subtype = type->Subtype;
                part.TypeParameters = type->TypeParameters;
            }
        } else if (!digestChild) {
            part.TypeParameters = {{"charset", "us-ascii"}};
        }
        if (depth >= kMaxDepth) return;
        const std::string type = Lower(part.Type);
        if (type == "multipart") {
            ReadChildren(part, depth);
        } else if (type == "message" && EqualNoCase(part.Subtype, "rfc822")) {
            part.Message = std::make_unique<MimePart>();
            Read(*part.Message, part.BodyStart, part.End, false, depth + 1);
        }
    }

private:
    std::size_t BodyStartOf(std::size_t start, std::size_t end) const
    {
        const std::string_view part = text_.substr(start, end - start);
        if (part.starts_with("\r\n")) return start + 2;
        const std::size_t blank = part.find("\r\n\r\n");
        return blank == std::string_view::npos ? end : start + blank + 4;
    }

    // A multipart without a boundary, or whose boundary never occurs, is read as one plain part.
    void ReadChildren(MimePart& part, int depth)
    {
        const auto boundary = std::find_if(
            part.TypeParameters.begin(), part.TypeParameters.end(),
            [](const auto& parameter) { return EqualNoCase(parameter.first, "boundary"); });
        if (boundary != part.TypeParameters.end() && !boundary->second.empty()) {
            const bool digest = EqualNoCase(part.Subtype, "digest");
            for (const auto& [start, end] : PartRanges(part, "--" + boundary->second)) {
                Read(part.Children.emplace_back(), start, end, digest, depth + 1);
            }
        }
        if (part.Children.empty()) {
            part.Type = "text";
            part.Subtype = "plain";
        }
    }

    // The ranges between delimiter lines: a part ends before the CR LF that precedes the next
    // delimiter, and the close delimiter ("--" after the boundary) ends the last one.
    std::vector<std::pair<std::size_t, std::size_t>> PartRanges(const MimePart& part,
                                                                const std::string& delimiter) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        std::optional<std::size_t> partStart;
        std::size_t at = part.BodyStart;
        for (;;) {
            std::size_t line = NextDelimiter(at, part.End, delimiter);
            if (line == std::string_view::npos) break;
            const std::size_t afterBoundary = line + delimiter.size();
            // A delimiter line right after the previous one leaves an empty part between them.
            if (partStart) ranges.emplace_back(*partStart, std::max(*partStart, line - 2));
            if (text_.substr(afterBoundary, part.End - afterBoundary).starts_with("--")) {
                return ranges;
            }
            const std::size_t lineEnd = text_.find("\r\n", afterBoundary);
            if (lineEnd == std::string_view::npos || lineEnd + 2 > part.End) return ranges;
            partStart = lineEnd + 2;
            at = lineEnd + 2;
        }
        if (partStart) ranges.emplace_back(*partStart, part.End);
        return ranges;
    }

    // The start of the next line in [from, end) that begins with the delimiter.
    std::size_t NextDelimiter(std::size_t from, std::size_t end, const std::string& delimiter) const
    {
        const std::string_view range = text_.substr(0, end);
        const bool lineStart = from == 0 || (from >= 2 && range.substr(from - 2, 2) == "\r\n");
        if (lineStart && range.substr(from).starts_with(delimiter)) {
            return from;
        }
        const std::size_t hit = range.find("\r\n" + delimiter, from);
        return hit == std::string_view::npos ? hit : hit + 2;
    }

    std::string_view text_;
};

}  // namespace

std::vector<HeaderField> HeaderFieldsOf(std::string_view header)
{
    std::vector<HeaderField> fields;
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = at;
        do {
            const std::size_t lineEnd = header.find("\r\n", end);
            end = lineEnd == std::string_view::npos ? header.size() : lineEnd + 2;
        } while (end < header.size() && (header[end] == ' ' || header[end] == '\t'));
        const std::string_view text = header.substr(at, end - at);
        const std::size_t colon = text.find(':');
        if (text != "\r\n") {
            fields.push_back(
                {colon == std::string_view::npos ? std::string_view() : Trim(text.substr(0, colon)),
                 text});
        }
        at = end;
    }
    return fields;
}

std::optional<std::string> HeaderValue(std::string_view header, std::string_view name)
{
    for (const HeaderField& field : HeaderFieldsOf(header)) {
        if (!EqualNoCase(field.Name, name)) continue;
        std::string value;
        for (const char c : field.Text.substr(field.Text.find(':') + 1)) {
            if (c != '\r' && c != '\n') value += c;
        }
        return std::string(Trim(value));
    }
    return std::nullopt;
}

MessageStructure::MessageStructure(std::string_view text) : text_(text)
{
    PartReader(text_).Read(top_, 0, text_.size(), false, 0);
}

std::string_view MessageStructure::Header(const MimePart& part) const
{
    return text_.substr(part.Start, part.BodyStart - part.Start);
}

std::string_view MessageStructure::Body(const MimePart& part) const
{
    return text_.substr(part.BodyStart, part.End - part.BodyStart);
}

std::string_view MessageStructure::Whole(const MimePart& part) const
{
    return text_.substr(part.Start, part.End - part.Start);
}

// A number goes into a multipart's parts; into an attached message first when the part is one;
// and 1 of a part that is neither is the part itself.
const MimePart* MessageStructure::PartAt(const std::vector<std::uint32_t>& numbers) const
{
    const MimePart* part = &top_;
    for (const std::uint32_t number : numbers) {
        if (part != &top_ && part->IsMessage()) part = part->Message.get();
        if (part->IsMultipart()) {
            if (number == 0 || number > part->Children.size()) return nullptr;
            part = &part->Children[number - 1];
        } else if (number != 1) {
            return nullptr;
        }
    }
    return part;
}

}  // namespace imap
