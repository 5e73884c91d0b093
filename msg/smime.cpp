#include "msg/smime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <gmime/gmime.h>

#include "msg/gobject_ptr.h"
#include "msg/mime_parts.h"
#include "msg/property_tags.h"

namespace msg {
namespace {

constexpr std::string_view kSmimeClass = "ipm.note.smime";
constexpr std::string_view kMultipartSignedClass = "ipm.note.smime.multipartsigned";
// Outlook keeps the sent body as the first attachment.

// The DER encodings of the PKCS #7 / CMS content type identifiers, which begin the ContentInfo.
constexpr std::string_view kSignedDataOid("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 11);
constexpr std::string_view kEnvelopedDataOid("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x03", 11);
constexpr std::string_view kAuthEnvelopedDataOid(
    "\x06\x0B\x2A\x86\x48\x86\xF7\x0D\x01\x09\x10\x01\x17", 13);
constexpr std::string_view kCompressedDataOid(
    "\x06\x0B\x2A\x86\x48\x86\xF7\x0D\x01\x09\x10\x01\x09", 13);
constexpr char kDerSequence = 0x30;  // a ContentInfo is a DER SEQUENCE
// The identifier follows the outer SEQUENCE's tag and length, at most 6 bytes.
constexpr std::size_t kOidSearch = 8 + 13;

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct Pkcs7Type {
    const char* SmimeType;
    const char* Kind;
};

Pkcs7Type TypeOf(std::string_view der)
{
    const std::string_view start = der.substr(0, kOidSearch);
    if (start.find(kSignedDataOid) != std::string_view::npos) return {"signed-data", "signed"};
    if (start.find(kAuthEnvelopedDataOid) != std::string_view::npos)
        return {"authEnveloped-data", "encrypted"};
    if (start.find(kCompressedDataOid) != std::string_view::npos)
        return {"compressed-data", "compressed"};
    if (start.find(kEnvelopedDataOid) != std::string_view::npos)
        return {"enveloped-data", "encrypted"};
    return {nullptr, "encrypted"};
}

// Whether bytes hold a multipart/signed entity, as GMime reads it.
bool IsSignedEntity(const std::string& bytes)
{
    const GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    const GObjectPtr<GMimeObject> part(g_mime_parser_construct_part(parser.get(), nullptr));
    return part && GMIME_IS_MULTIPART_SIGNED(part.get());
}

MimePart Pkcs7Part(const std::string& bytes, const Pkcs7Type& type)
{
    MimePart part = NewBinaryPart("application/pkcs7-mime", std::make_unique<HeldBytes>(bytes),
                                  "smime.p7m", "attachment");
    if (type.SmimeType) part.Parameters.emplace_back("smime-type", type.SmimeType);
    return part;
}

}  // namespace

std::optional<SmimeBody> ReadSmimeBody(const PropertyStore& message, StringCodePages& codePages)
{
    const std::string messageClass =
        Lowercase(message.Text(tag::kMessageClass, codePages).value_or(""));
    if (messageClass.rfind(kSmimeClass, 0) != 0) return std::nullopt;
    const std::vector<std::unique_ptr<PropertyStore>> attachments = message.Attachments();
    if (attachments.empty()) return std::nullopt;
    const std::optional<std::string> bytes = attachments.front()->Bytes(tag::kAttachData);
    if (!bytes || bytes->empty()) return std::nullopt;
    // Clients other than Outlook also file clear-signed mail under the plain class.
    // The signature covers the entity's bytes: they go out as they are.
    if (IsSignedEntity(*bytes)) return SmimeBody{NewVerbatimPart(*bytes), "signed"};
    if (messageClass.rfind(kMultipartSignedClass, 0) == 0 || bytes->front() != kDerSequence)
        return std::nullopt;
    const Pkcs7Type type = TypeOf(*bytes);
    return SmimeBody{Pkcs7Part(*bytes, type), type.Kind};
}

}  // namespace msg
