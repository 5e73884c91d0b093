/*
 * Puts one message together from its property storage. BuildMessage makes the header first, then
 * either takes an S/MIME body whole and stops, or reads bodies and attachments, adds what CardOf
 * yields and lets MessageBody nest the parts. One StringCodePages serves all the readers of the
 * message's text. The card step has to come before MessageBody, as it changes both the plain text
 * and the attachment list.
 */
#include "msg/message_builder.h"

#include <vector>

#include "msg/attachments.h"
#include "msg/bodies.h"
#include "msg/headers.h"
#include "msg/item_cards.h"
#include "msg/mime_parts.h"
#include "msg/property_tags.h"
#include "msg/smime.h"
#include "msg/string_code_pages.h"

namespace msg {
namespace {

HeaderFields MessageHeader(const PropertyStore& message, StringCodePages& codePages)
{
    // The block may be present and still hold no field; the header is then built from properties
    // as if there were no block.
    if (const auto block = message.Text(tag::kTransportMessageHeaders, codePages)) {
        if (std::optional<HeaderFields> received = HeaderFromTransportHeaders(*block)) {
            AddDateFromProperties(*received, message);
            return std::move(*received);
        }
    }
    return HeaderFromProperties(message, codePages);
}

MimePart CardPart(const ItemCard& card)
{
    return NewBinaryPart(card.MediaType, std::make_unique<HeldBytes>(card.Card), card.FileName,
                         "attachment");
}

bool ReferencedByHtml(const Bodies& bodies, const std::string& contentId)
{
    // An empty id has to be ruled out: the search would be for "cid:" alone and hit any embedded
    // image.
    return bodies.Html && !contentId.empty() && bodies.Html->find("cid:" + contentId) != std::string::npos;
}

MimePart RtfBodyPart(const std::string& rtf)
{
    return NewBinaryPart("application/rtf", std::make_unique<HeldBytes>(rtf), "message.rtf",
                         "attachment");
}

// The text body, under multipart/related with the images its HTML shows, under multipart/mixed
// with the rest.
MimePart MessageBody(const Bodies& bodies, std::vector<Attachment> attachments,
                     Boundaries& boundaries)
{
    std::vector<MimePart> related;
    std::vector<MimePart> mixed;
    // The text goes in first, as the first part of multipart/related is its root.
    related.push_back(TextBodyPart(bodies, boundaries));
    if (bodies.Rtf) mixed.push_back(RtfBodyPart(*bodies.Rtf));
    for (Attachment& attachment : attachments) {
        attachment.Part.ContentId = attachment.ContentId;
        if (!ReferencedByHtml(bodies, attachment.ContentId)) {
            mixed.push_back(std::move(attachment.Part));
            continue;
        }
        attachment.Part.Disposition = "inline";
        related.push_back(std::move(attachment.Part));
    }
    MimePart body;
    if (related.size() == 1) {
        body = std::move(related.front());
    } else {
        // Only HTML can move an attachment to related, so bodies.Html is set here and Plain alone
        // decides the type of the root.
        const std::string rootType = bodies.Plain ? "multipart/alternative" : "text/html";
        body = NewMultipart("related", std::move(related), boundaries);
        body.Parameters.emplace_back("type", rootType);
    }
    if (mixed.empty()) return body;
    mixed.insert(mixed.begin(), std::move(body));
    return NewMultipart("mixed", std::move(mixed), boundaries);
}

}  // namespace

MimeMessage BuildMessage(const PropertyStore& message, Boundaries& boundaries, Notes& notes,
                         int depth)
{
    StringCodePages codePages(message, notes);
    MimeMessage converted;
    converted.Header = MessageHeader(message, codePages);
    if (std::optional<SmimeBody> smime = ReadSmimeBody(message, codePages)) {
        notes.Add(smime->Kind + " (S/MIME)");
        converted.Body = std::move(smime->Part);
        return converted;
    }
    Bodies bodies = ReadBodies(message, codePages);
    std::vector<Attachment> attachments =
        ReadAttachments(message, codePages, boundaries, notes, depth);
    if (std::optional<ItemCard> card = CardOf(message, codePages)) {
        // Fields ends with a line end, so the added one leaves a blank line before the item's own
        // text.
        bodies.Plain = card->Fields + (bodies.Plain ? "\n" + *bodies.Plain : std::string());
        // The empty content id keeps the card out of related, so it goes under mixed.
        if (!card->Card.empty()) attachments.push_back({CardPart(*card), {}});
    }
    converted.Body = MessageBody(bodies, std::move(attachments), boundaries);
    return converted;
}

}  // namespace msg
