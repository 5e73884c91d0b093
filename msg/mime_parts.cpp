#include "msg/mime_parts.h"

#include <algorithm>

namespace msg {
namespace {

void SetContent(GMimePart* part, GMimeStream* stream)
{
    const GObjectPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
}

}  // namespace

GObjectPtr<GMimeObject> NewTextPart(const char* subtype, std::string_view utf8)
{
    const std::string text = WithLfLineEnds(utf8);
    GMimePart* part = GMIME_PART(g_mime_text_part_new_with_subtype(subtype));
    GObjectPtr<GMimeObject> object(GMIME_OBJECT(part));
    const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
    SetContent(part, stream.get());
    g_mime_object_set_content_type_parameter(object.get(), "charset", "utf-8");
    g_mime_part_set_content_encoding(part,
        g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT));
    return object;
}

GObjectPtr<GMimeObject> NewBinaryPart(const std::string& mimeType, GMimeStream* stream,
                                      const std::string& fileName, const char* disposition)
{
    const std::size_t slash = mimeType.find('/');
    const std::string type = mimeType.substr(0, slash);
    const std::string subtype = mimeType.substr(slash + 1);
    GMimePart* part = g_mime_part_new_with_type(type.c_str(), subtype.c_str());
    GObjectPtr<GMimeObject> object(GMIME_OBJECT(part));
    SetContent(part, stream);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(object.get(), disposition);
    if (!fileName.empty()) g_mime_part_set_filename(part, fileName.c_str());
    return object;
}

GObjectPtr<GMimeObject> NewMultipart(const char* subtype, std::vector<GObjectPtr<GMimeObject>> parts,
                                     Boundaries& boundaries)
{
    // Made with its boundary in place: g_mime_multipart_new_with_subtype draws a random one first,
    // opening /dev/urandom each time.
    const GObjectPtr<GMimeContentType> type(g_mime_content_type_new("multipart", subtype));
    g_mime_content_type_set_parameter(type.get(), "boundary", boundaries.Next().c_str());
    auto* multipart = static_cast<GMimeMultipart*>(g_object_new(GMIME_TYPE_MULTIPART, nullptr));
    g_mime_object_set_content_type(GMIME_OBJECT(multipart), type.get());
    for (const auto& part : parts) g_mime_multipart_add(multipart, part.get());
    return GObjectPtr<GMimeObject>(GMIME_OBJECT(multipart));
}

std::string WithLfLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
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
