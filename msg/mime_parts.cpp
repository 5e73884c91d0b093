#include "msg/mime_parts.h"

#include <algorithm>

namespace msg {

MimePart::MimePart() = default;
MimePart::MimePart(MimePart&&) noexcept = default;
MimePart& MimePart::operator=(MimePart&&) noexcept = default;
MimePart::~MimePart() = default;

MimePart NewTextPart(const char* subtype, std::string_view utf8)
{
    MimePart part;
    part.Type = MimePart::Kind::Text;
    part.MediaType = std::string("text/") + subtype;
    part.Parameters.emplace_back("charset", "utf-8");
    part.Content = WithLfLineEnds(utf8);
    return part;
}

MimePart NewBinaryPart(std::string mediaType, std::unique_ptr<ByteSource> data,
                       std::string fileName, const char* disposition)
{
    MimePart part;
    part.Type = MimePart::Kind::Binary;
    part.MediaType = std::move(mediaType);
    part.Data = std::move(data);
    part.FileName = std::move(fileName);
    part.Disposition = disposition;
    return part;
}

MimePart NewMultipart(const char* subtype, std::vector<MimePart> parts, Boundaries& boundaries)
{
    MimePart part;
    part.Type = MimePart::Kind::Multipart;
    part.MediaType = std::string("multipart/") + subtype;
    part.Boundary = boundaries.Next();
    part.Children = std::move(parts);
    return part;
}

MimePart NewMessagePart(MimeMessage message, std::string fileName)
{
    MimePart part;
    part.Type = MimePart::Kind::Message;
    part.MediaType = "message/rfc822";
    part.Disposition = "attachment";
    part.FileName = std::move(fileName);
    part.Message = std::make_unique<MimeMessage>(std::move(message));
    return part;
}

MimePart NewVerbatimPart(std::string entity)
{
    MimePart part;
    part.Type = MimePart::Kind::Verbatim;
    part.Content = std::move(entity);
    return part;
}

std::string WithLfLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t cr; (cr = text.find('\r', start)) != std::string_view::npos; start = cr + 1) {
        out.append(text.data() + start, cr - start);
        out += '\n';
        if (cr + 1 < text.size() && text[cr + 1] == '\n') ++cr;
    }
    out.append(text.data() + start, text.size() - start);
    return out;
}

bool IsControlInLine(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
}

std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(),
                    [](char c) { return IsControlInLine(c) || c == '\n' || c == '\t'; }, ' ');
    return text;
}

std::string WithoutAngleBrackets(std::string id)
{
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') return id.substr(1, id.size() - 2);
    return id;
}

}  // namespace msg
