// FETCH: a message's items, its whole text and its sections, sent as they are read.

#include "imap/session.h"

#include <algorithm>

#include "base/ascii.h"
#include "imap/response_format.h"
#include "imap/sequence_set.h"
#include "imap/server.h"

namespace imap {
namespace {

// Whether a section lies in the message's own header, so that reading the header is enough.
bool HeaderOnly(const Section& section)
{
    return section.Part.empty() &&
           (section.text == Section::Text::Header || section.text == Section::Text::HeaderFields ||
            section.text == Section::Text::HeaderFieldsNot);
}

bool HasKind(const std::vector<FetchItem>& items, FetchItem::Kind kind)
{
    return std::any_of(items.begin(), items.end(),
                       [kind](const FetchItem& item) { return item.kind == kind; });
}

// The fields of a header HEADER.FIELDS names, or those HEADER.FIELDS.NOT leaves, with the empty
// line that ends a header.
std::string PickedFields(const Section& section, std::string_view header)
{
    const bool keep = section.text == Section::Text::HeaderFields;
    std::string fields;
    for (const HeaderField& field : HeaderFieldsOf(header)) {
        const bool listed =
            std::any_of(section.Fields.begin(), section.Fields.end(), [&](const std::string& name) {
                return base::EqualsIgnoringAsciiCase(name, field.Name);
            });
        if (listed == keep) fields += field.Text;
    }
    return fields + "\r\n";
}

// The part a section names: a part's own octets or MIME header, else the header or text of the
// message a part is (or holds); none when there is no such part.
const MimePart* SectionPart(const MessageStructure& structure, const Section& section)
{
    const bool ofPart = section.text == Section::Text::None || section.text == Section::Text::Mime;
    return ofPart ? structure.PartAt(section.Part) : structure.MessageAt(section.Part);
}

// The octets of the message's text that a section of a part names.
TextRange SectionRange(const Section& section, const MimePart& part)
{
    switch (section.text) {
        case Section::Text::None: {
            const std::uint64_t start = section.Part.empty() ? part.Start : part.BodyStart;
            return {start, part.End - start};
        }
        case Section::Text::Body:
            return {part.BodyStart, part.End - part.BodyStart};
        case Section::Text::Header:
        case Section::Text::Mime:
        case Section::Text::HeaderFields:
        case Section::Text::HeaderFieldsNot:
            break;
    }
    return {part.Start, part.BodyStart - part.Start};
}

// The octets of whole that the item's <start.count> suffix picks, cut where whole ends; all of
// them without one.
TextRange PickedRange(const FetchItem& item, TextRange whole)
{
    if (!item.partial) return whole;
    const std::uint64_t from = std::min(item.partial->Start, whole.size);
    return {whole.start + from, std::min(item.partial->Count, whole.size - from)};
}

}  // namespace

bool ImapSession::SetsSeen(const FetchItem& item) const
{
    const bool body = item.kind == FetchItem::Kind::BodySection ||
                      item.kind == FetchItem::Kind::Rfc822 ||
                      item.kind == FetchItem::Kind::Rfc822Text;
    return body && !item.peek && !readOnly_;
}

void ImapSession::Fetch(const Command& command, bool byUid)
{
    const auto& arguments = command.Arguments;
    if (arguments.size() != 2 || arguments[0].kind != Token::Kind::Atom ||
        !SequenceSet::Parse(arguments[0].text)) {
        Reply(command.Tag, "BAD", "FETCH expects a sequence set and items");
        return;
    }
    auto items = ParseFetchItems(arguments[1]);
    if (!items) {
        Reply(command.Tag, "BAD", "Invalid FETCH items");
        return;
    }
    if (byUid && !HasKind(*items, FetchItem::Kind::Uid))
        items->insert(items->begin(), {FetchItem::Kind::Uid, {}, false, {}});
    const bool setsSeen = std::any_of(items->begin(), items->end(),
                                      [this](const FetchItem& i) { return SetsSeen(i); });
    if (setsSeen && !HasKind(*items, FetchItem::Kind::Flags))
        items->push_back({FetchItem::Kind::Flags, {}, false, {}});
    bool failed = false;
    // Many small messages go out in few writes (the client reads the whole response anyway).
    gathering_ = true;
    bool stopped = false;
    try {
        for (const std::size_t index : Resolve(arguments[0].text, byUid)) {
            if ((stopped = Stopping())) break;
            FetchMessage(index, *items, failed);
        }
    } catch (...) {
        gathering_ = false;
        gathered_.clear();
        throw;
    }
    gathering_ = false;
    SendGathered();
    if (stopped) return;
    if (setsSeen && !SaveFlags(command.Tag)) return;
    ReplyCompleted(command, failed);
}

// The message is read before anything of its response goes out, so that a message that cannot be
// read is left out of the responses (the tagged reply says so) rather than cut short.
void ImapSession::FetchMessage(std::size_t index, const std::vector<FetchItem>& items, bool& failed)
{
    try {
        PrepareFetch(index, items);
    } catch (const source::MessageReadError& error) {
        ReadFailed(index, error);
        failed = true;
        return;
    }
    for (const FetchItem& item : items) {
        if (SetsSeen(item))
            store_->SetFlags(selected_, index, store_->Flags(selected_, index) | kSeen);
    }
    std::string out = "* " + std::to_string(index + 1) + " FETCH (";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ' ';
        AppendItem(out, index, items[i], failed);
        if (out.size() >= kSendThreshold) {
            Send(out);
            out.clear();
        }
    }
    Send(out + ")\r\n");
}

void ImapSession::PrepareFetch(std::size_t index, const std::vector<FetchItem>& items)
{
    using Kind = FetchItem::Kind;
    bool header = false;
    bool whole = false;
    for (const FetchItem& item : items) {
        if (item.kind == Kind::InternalDate || item.kind == Kind::Envelope) header = true;
        if (item.kind == Kind::BodyStructure || item.kind == Kind::Body) whole = true;
        if (item.kind == Kind::Size) ImapSize(store_->Opener(), Entry(index));
        const bool section = item.kind == Kind::BodySection || item.kind == Kind::Rfc822Header ||
                             item.kind == Kind::Rfc822Text;
        if (section && !item.IsWholeMessage()) {
            if (HeaderOnly(item.section))
                header = true;
            else
                whole = true;
        }
    }
    if (whole || header) Load(index, whole);
}

void ImapSession::AppendItem(std::string& out, std::size_t index, const FetchItem& item,
                             bool& failed)
{
    out += item.ResponseName();
    out += ' ';
    switch (item.kind) {
        case FetchItem::Kind::Flags:
            out += FlagList(store_->Flags(selected_, index));
            return;
        case FetchItem::Kind::Uid:
            out += std::to_string(store_->Uid(selected_, index));
            return;
        case FetchItem::Kind::Size:
            out += std::to_string(ImapSize(store_->Opener(), Entry(index)));
            return;
        case FetchItem::Kind::InternalDate:
            AppendDateTime(out, Load(index, false).InternalDate());
            return;
        case FetchItem::Kind::Envelope: {
            const LoadedMessage& message = Load(index, false);
            AppendEnvelope(out, message.structure.Header(message.structure.Top()));
            return;
        }
        case FetchItem::Kind::BodyStructure:
        case FetchItem::Kind::Body: {
            const LoadedMessage& message = Load(index, true);
            AppendBodyStructure(out, message.structure, message.structure.Top(),
                                item.kind == FetchItem::Kind::BodyStructure);
            return;
        }
        case FetchItem::Kind::Rfc822:
        case FetchItem::Kind::Rfc822Header:
        case FetchItem::Kind::Rfc822Text:
        case FetchItem::Kind::BodySection:
            if (item.IsWholeMessage())
                SendWhole(out, index, failed);
            else
                SendSection(out, index, item, failed);
            return;
    }
}

// The whole message, with the checked size as its length.
void ImapSession::SendWhole(std::string& out, std::size_t index, bool& failed)
{
    if (SendText(out, index, std::nullopt, failed) && server_.OnMessageFetched)
        server_.OnMessageFetched(store_->Mailboxes()[selected_], index);
}

// A section: the octets of a part, sent from what is held or read again in pieces; or the fields
// HEADER.FIELDS picks from a header. A part that does not exist is an empty string.
void ImapSession::SendSection(std::string& out, std::size_t index, const FetchItem& item,
                              bool& failed)
{
    const Section& section = item.section;
    const LoadedMessage& message = Load(index, !HeaderOnly(section));
    const MimePart* part = SectionPart(message.structure, section);
    if (!part) {
        AppendLiteralHead(out, 0);
        return;
    }
    if (section.text == Section::Text::HeaderFields ||
        section.text == Section::Text::HeaderFieldsNot) {
        const std::string fields = PickedFields(section, part->Header);
        const TextRange range = PickedRange(item, {0, fields.size()});
        AppendLiteralHead(out, static_cast<std::size_t>(range.size));
        out.append(fields, static_cast<std::size_t>(range.start),
                   static_cast<std::size_t>(range.size));
        return;
    }
    const TextRange range = PickedRange(item, SectionRange(section, *part));
    if (const auto held = message.Held(*part, range.start, range.size)) {
        AppendLiteralHead(out, held->size());
        out += *held;
        return;
    }
    SendText(out, index, range, failed);
}

// Sends out, then a literal of the message's text read in pieces and sent as they come: the whole
// text (no range) or the range's octets. NIL in its place, the failure kept, when the message
// cannot be opened. Returns whether the literal holds exactly the message's octets.
bool ImapSession::SendText(std::string& out, std::size_t index, std::optional<TextRange> range,
                           bool& failed)
{
    std::optional<MessageStream> stream;
    std::uint64_t size = 0;
    try {
        size = range ? range->size : ImapSize(store_->Opener(), Entry(index));
        stream.emplace(store_->Opener(), Entry(index));
    } catch (const source::MessageReadError& error) {
        ReadFailed(index, error);
        failed = true;
        out += "NIL";
        return false;
    }
    AppendLiteralHead(out, static_cast<std::size_t>(size));
    Send(out);
    out.clear();
    const auto sink = [this](std::string_view piece) { Send(piece); };
    const bool exact =
        range ? stream->SendRange(range->start, size, sink) : stream->Send(size, sink);
    if (!exact) failed = true;
    return exact;
}

}  // namespace imap
