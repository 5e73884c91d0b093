#include "tests/msg/mime_reader.h"

#include <mutex>

namespace msgtest {
namespace {

std::string Owned(char* text)
{
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
}

std::string OrEmpty(const char* text) { return text ? text : ""; }

std::string Addresses(GMimeMessage* message, GMimeAddressType type)
{
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    return list ? Owned(internet_address_list_to_string(list, nullptr, FALSE)) : "";
}

std::string Decoded(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, memory);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    std::string bytes(reinterpret_cast<const char*>(array->data), array->len);
    g_object_unref(memory);
    return bytes;
}

std::string LfLines(const std::string& text)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lines += text[i];
    }
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

Reading ReadMessage(GMimeMessage* message);

void Collect(GMimeObject* object, std::vector<std::string> ancestors, std::vector<Part>& parts)
{
    if (GMIME_IS_MULTIPART(object)) {
        ancestors.push_back(OrEmpty(g_mime_content_type_get_media_subtype(g_mime_object_get_content_type(object))));
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            Collect(g_mime_multipart_get_part(multipart, i), ancestors, parts);
        }
        return;
    }
    Part part;
    part.ContentType = Owned(g_ascii_strdown(
        Owned(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object))).c_str(), -1));
    part.Disposition = OrEmpty(g_mime_object_get_disposition(object));
    part.ContentId = OrEmpty(g_mime_object_get_content_id(object));
    part.FileName = OrEmpty(g_mime_object_get_content_disposition_parameter(object, "filename"));
    part.Ancestors = ancestors;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner) part.Message = std::make_shared<Reading>(ReadMessage(inner));
    } else if (GMIME_IS_PART(object)) {
        GMimePart* leaf = GMIME_PART(object);
        if (const char* name = g_mime_part_get_filename(leaf)) part.FileName = name;
        part.Encoding = OrEmpty(g_mime_content_encoding_to_string(g_mime_part_get_content_encoding(leaf)));
        part.Bytes = Decoded(leaf);
        if (GMIME_IS_TEXT_PART(object)) part.Text = LfLines(Owned(g_mime_text_part_get_text(GMIME_TEXT_PART(object))));
    }
    parts.push_back(std::move(part));
}

Reading ReadMessage(GMimeMessage* message)
{
    Reading reading;
    reading.Parsed = true;
    reading.Message = std::shared_ptr<GMimeMessage>(GMIME_MESSAGE(g_object_ref(message)), g_object_unref);
    reading.Subject = OrEmpty(g_mime_message_get_subject(message));
    reading.From = Addresses(message, GMIME_ADDRESS_TYPE_FROM);
    reading.To = Addresses(message, GMIME_ADDRESS_TYPE_TO);
    reading.Cc = Addresses(message, GMIME_ADDRESS_TYPE_CC);
    reading.Bcc = Addresses(message, GMIME_ADDRESS_TYPE_BCC);
    reading.Date = reading.Header("Date");
    reading.MessageId = OrEmpty(g_mime_message_get_message_id(message));
    reading.InReplyTo = reading.Header("In-Reply-To");
    reading.References = reading.Header("References");
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) Collect(body, {}, reading.Parts);
    return reading;
}

}  // namespace

std::string Reading::Header(const char* name) const
{
    return OrEmpty(g_mime_object_get_header(GMIME_OBJECT(Message.get()), name));
}

const Part* Reading::Find(const std::string& contentType) const
{
    for (const Part& part : Parts) {
        if (part.ContentType == contentType) return &part;
    }
    return nullptr;
}

Reading Read(const std::string& mime)
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mime.data(), mime.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    Reading reading;
    if (message) {
        reading = ReadMessage(message);
        g_object_unref(message);
    }
    reading.RawHeader = mime.substr(0, mime.find("\r\n\r\n"));
    return reading;
}

}  // namespace msgtest
