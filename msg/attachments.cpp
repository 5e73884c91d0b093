/*
 * Turns the attachments stored in a message into MIME parts, each paired with its content ID.
 * ReadAttachments settles the file name first, since the name also decides the MIME type when no
 * usable one is stored. It then either sends an embedded message back through BuildMessage, one
 * level deeper, or wraps the data property as a binary part. Either way may yield nothing, and
 * that attachment is skipped. Boundaries are numbered in the order they are asked for, so the
 * attachments have to be converted one after the other for the output to stay the same.
 */
#include "msg/attachments.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "msg/message_builder.h"
#include "msg/mime_parts.h"
#include "msg/property_tags.h"

namespace msg {
namespace {

std::string Lowercase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A stored name may carry the sender's folder path; the reader wants the file's own name.
std::string BaseName(const std::string& name)
{
    // Both kinds of separator count: "C:\docs\a.txt" gives "a.txt". A name that ends in a
    // separator gives an empty string, which makes AttachmentFileName try the next property.
    const std::size_t separator = name.find_last_of("\\/");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

std::string AttachmentFileName(const PropertyStore& attachment, StringCodePages& codePages)
{
    // The order is the preference: the long name, then the short one, then the display name. A
    // property that is there but leaves nothing once its path is cut off does not end the search.
    for (const std::uint16_t id : {tag::kAttachLongFileName, tag::kAttachFileName, tag::kDisplayName}) {
        if (auto name = attachment.Text(id, codePages)) {
            std::string base = OneLine(BaseName(*name));
            if (!base.empty()) return base;
        }
    }
    return {};
}

// type/subtype in the token characters MIME allows; anything else is not worth passing on.
bool IsMimeType(const std::string& text)
{
    // Both sides of the slash must hold something, so "/png" and "image/" are refused.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        // The range test shuts out spaces, control characters and non-ASCII bytes, and also NUL,
        // which strchr would find as the end of its list. A type with parameters such as
        // "text/plain; charset=x" fails here, and the file name decides instead.
        return c > 0x20 && c < 0x7F && !std::strchr("()<>@,;:\\\"[]?=", c);
    });
}

std::string AttachmentMimeType(const PropertyStore& attachment, const std::string& fileName,
                               StringCodePages& codePages)
{
    std::string type;
    if (auto tag = attachment.Text(tag::kAttachMimeTag, codePages); tag && IsMimeType(*tag)) {
        // Lowercase also lets the test for "message/" below catch a stored "Message/RFC822".
        type = Lowercase(*tag);
    } else {
        type = MimeTypeForFileName(fileName);
    }
    // message/* parts may not be base64 encoded; the bytes go as a plain file instead.
    if (type.rfind("message/", 0) == 0) return "application/octet-stream";
    return type;
}

std::optional<MimePart> AttachedMessagePart(const PropertyStore& attachment,
                                            const std::string& fileName, Boundaries& boundaries,
                                            Notes& notes, int depth)
{
    const std::unique_ptr<PropertyStore> embedded = attachment.AttachedMessage();
    if (!embedded) return std::nullopt;
    // This bounds the recursion through BuildMessage. With a limit of 4, a message at depth 3
    // still has its attached message built at depth 4, while one attached at depth 4 becomes the
    // note.
    if (depth + 1 > kMaxMessageNesting) {
        return NewTextPart("plain", "An attached message nested more than " +
                                        std::to_string(kMaxMessageNesting) +
                                        " levels deep was left out.\n");
    }
    return NewMessagePart(BuildMessage(*embedded, boundaries, notes, depth + 1), fileName);
}

std::optional<MimePart> FilePart(const PropertyStore& attachment, const std::string& fileName,
                                 StringCodePages& codePages)
{
    std::unique_ptr<ByteSource> data = attachment.BinaryStream(tag::kAttachData);
    if (!data) return std::nullopt;
    return NewBinaryPart(AttachmentMimeType(attachment, fileName, codePages), std::move(data),
                         fileName, "attachment");
}

}  // namespace

std::string MimeTypeForFileName(const std::string& fileName)
{
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {"bmp", "image/bmp"}, {"csv", "text/csv"}, {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"gif", "image/gif"}, {"htm", "text/html"}, {"html", "text/html"},
        {"ics", "text/calendar"}, {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"},
        {"json", "application/json"}, {"mp3", "audio/mpeg"}, {"mp4", "video/mp4"},
        {"msg", "application/vnd.ms-outlook"}, {"pdf", "application/pdf"}, {"png", "image/png"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"rtf", "application/rtf"}, {"svg", "image/svg+xml"}, {"tif", "image/tiff"},
        {"tiff", "image/tiff"}, {"txt", "text/plain"}, {"vcf", "text/vcard"}, {"wav", "audio/wav"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"xml", "application/xml"}, {"zip", "application/zip"}};
    // Only the last extension counts: "a.tar.gz" is looked up as "gz", which is not in the table.
    // The table's keys must be lower case, since the extension is lowered before it is compared.
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = Lowercase(fileName.substr(dot + 1));
        for (const auto& [known, type] : kTypes) {
            if (extension == known) return std::string(type);
        }
    }
    return "application/octet-stream";
}

std::vector<Attachment> ReadAttachments(const PropertyStore& message, StringCodePages& codePages,
                                        Boundaries& boundaries, Notes& notes, int depth)
{
    std::vector<Attachment> attachments;
    for (const std::unique_ptr<PropertyStore>& stored : message.Attachments()) {
        const PropertyStore& attachment = *stored;
        const std::string fileName = AttachmentFileName(attachment, codePages);
        // An attachment that names no method is taken as stored by value.
        const bool isMessage =
            attachment.Long(tag::kAttachMethod).value_or(kAttachByValue) == kAttachEmbeddedMessage;
        std::optional<MimePart> part =
            isMessage ? AttachedMessagePart(attachment, fileName, boundaries, notes, depth)
                      : FilePart(attachment, fileName, codePages);
        if (!part) continue;  // by reference or OLE: no bytes stored in the file
        attachments.push_back(
            {std::move(*part),
             WithoutAngleBrackets(
                 OneLine(attachment.Text(tag::kAttachContentId, codePages).value_or("")))});
    }
    return attachments;
}

}  // namespace msg
