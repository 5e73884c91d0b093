#include "msg/message_builder.h"

#include <vector>

#include "msg/attachments.h"
#include "msg/bodies.h"
#include "msg/headers.h"
#include "msg/item_cards.h"
#include "msg/mime_parts.h"
#include "msg/mime_streams.h"
#include "msg/property_tags.h"
#include "msg/smime.h"
#include "msg/string_code_pages.h"

namespace msg {
namespace {

GObjectPtr<GMimeMessage> MessageHeader(const PropertyStore& message, StringCodePages& codePages)
{
    if (const auto block = message.Text(tag::kTransportMessageHeaders, codePages)) {
        if (auto received = MessageFromTransportHeaders(*block)) {
            SetDateFromProperties(received.get(), message);
            return received;
        }
    }
    return MessageFromProperties(message, codePages);
}

GObjectPtr<GMimeObject> CardPart(const ItemCard& card)
{
    const GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(card.Card.data(), card.Card.size()));
    return NewBinaryPart(card.MediaType, stream.get(), card.FileName, "attachment");
}

bool ReferencedByHtml(const Bodies& bodies, const std::string& contentId)
{
    return bodies.Html && !contentId.empty() && bodies.Html->find("cid:" + contentId) != std::string::npos;
}

GObjectPtr<GMimeObject> RtfBodyPart(const std::string& rtf)
{
    const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(rtf.data(), rtf.size()));
    return NewBinaryPart("application/rtf", stream.get(), "message.rtf", "attachment");
}

// The text body, under multipart/related with the images its HTML shows, under multipart/mixed
// with the rest.
GObjectPtr<GMimeObject> MessageBody(const Bodies& bodies, std::vector<Attachment> attachments,
                                    Boundaries& boundaries)
{
    std::vector<GObjectPtr<GMimeObject>> related;
    std::vector<GObjectPtr<GMimeObject>> mixed;
    related.push_back(TextBodyPart(bodies, boundaries));
    if (bodies.Rtf) mixed.push_back(RtfBodyPart(*bodies.Rtf));
    for (Attachment& attachment : attachments) {
        if (!ReferencedByHtml(bodies, attachment.ContentId)) {
            if (!attachment.ContentId.empty()) {
                g_mime_object_set_content_id(attachment.Part.get(), attachment.ContentId.c_str());
            }
            mixed.push_back(std::move(attachment.Part));
            continue;
        }
        g_mime_object_set_disposition(attachment.Part.get(), "inline");
        g_mime_object_set_content_id(attachment.Part.get(), attachment.ContentId.c_str());
        related.push_back(std::move(attachment.Part));
    }
    GObjectPtr<GMimeObject> body;
    if (related.size() == 1) {
        body = std::move(related.front());
    } else {
        const std::string rootType = bodies.Plain ? "multipart/alternative" : "text/html";
        body = NewMultipart("related", std::move(related), boundaries);
        g_mime_object_set_content_type_parameter(body.get(), "type", rootType.c_str());
    }
    if (mixed.empty()) return body;
    mixed.insert(mixed.begin(), std::move(body));
    return NewMultipart("mixed", std::move(mixed), boundaries);
}

}  // namespace

GObjectPtr<GMimeMessage> BuildMessage(const PropertyStore& message, Boundaries& boundaries,
                                      Notes& notes, int depth)
{
    StringCodePages codePages(message, notes);
    GObjectPtr<GMimeMessage> converted = MessageHeader(message, codePages);
    GObjectPtr<GMimeObject> body;
    if (std::optional<SmimeBody> smime = ReadSmimeBody(message, codePages)) {
        notes.Add(smime->Kind + " (S/MIME)");
        body = std::move(smime->Part);
    } else {
        Bodies bodies = ReadBodies(message, codePages);
        std::vector<Attachment> attachments =
            ReadAttachments(message, codePages, boundaries, notes, depth);
        if (std::optional<ItemCard> card = CardOf(message, codePages)) {
            bodies.Plain = card->Fields + (bodies.Plain ? "\n" + *bodies.Plain : std::string());
            if (!card->Card.empty()) attachments.push_back({CardPart(*card), {}});
        }
        body = MessageBody(bodies, std::move(attachments), boundaries);
    }
    g_mime_message_set_mime_part(converted.get(), body.get());
    g_mime_object_set_header(GMIME_OBJECT(converted.get()), "MIME-Version", "1.0", nullptr);
    return converted;
}

}  // namespace msg
