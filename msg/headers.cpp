#include "msg/headers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "msg/mime_parts.h"
#include "msg/property_tags.h"

namespace msg {
namespace {

// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr std::int64_t kFileTimeToUnixSeconds = 11644473600;
constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Fields that described the MIME structure of the message as it was sent; the converted message
// has its own.
bool DescribesOldStructure(std::string_view name)
{
    static constexpr std::array<std::string_view, 8> kFields = {
        "MIME-Version", "Content-Type", "Content-Transfer-Encoding", "Content-Disposition",
        "Content-ID", "Content-Description", "Content-MD5", "Content-Length"};
    return std::any_of(kFields.begin(), kFields.end(),
                       [&](std::string_view field) { return EqualsIgnoringCase(name, field); });
}

// The header block up to its first empty line, with LF line ends, control characters as spaces and without the old structure's
// fields (each field with its folded continuation lines).
std::string KeptFields(const std::string& headerBlock)
{
    std::string lines = WithLfLineEnds(headerBlock);
    std::replace_if(lines.begin(), lines.end(), IsControlInLine, ' ');
    std::string kept;
    bool keeping = false;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string_view line(lines.data() + start, end - start);
        start = end + 1;
        if (line.empty()) break;
        if (line.front() != ' ' && line.front() != '\t') {
            const std::size_t colon = line.find(':');
            keeping = colon != std::string_view::npos && colon > 0 &&
                      !DescribesOldStructure(line.substr(0, colon));
        }
        if (!keeping) continue;
        kept.append(line);
        kept += '\n';
    }
    return kept;
}

// An address as the reader sees it: the SMTP address property, else the e-mail address when it is
// an SMTP one; an Exchange (X.500) address is no use to a mail client.
// A property as one line of header text.
std::optional<std::string> HeaderText(const PropertyStore& store, std::uint16_t id,
                                      StringCodePages& codePages)
{
    if (auto text = store.Text(id, codePages)) return OneLine(std::move(*text));
    return std::nullopt;
}

std::string SmtpAddress(const PropertyStore& store, std::uint16_t smtpId, std::uint16_t addressId,
                        std::uint16_t typeId, StringCodePages& codePages)
{
    if (auto smtp = HeaderText(store, smtpId, codePages)) return *smtp;
    const auto address = HeaderText(store, addressId, codePages);
    const auto type = HeaderText(store, typeId, codePages);
    if (address && (!type || EqualsIgnoringCase(*type, "SMTP")) &&
        address->find('@') != std::string::npos) {
        return *address;
    }
    return {};
}

// A display name that is itself an address, as Outlook shows a recipient typed in by hand,
// perhaps in single quotes; empty when it is not one.
std::string AddressInName(std::string name)
{
    if (name.size() > 2 && name.front() == '\'' && name.back() == '\'')
        name = name.substr(1, name.size() - 2);
    const std::size_t at = name.find('@');
    const bool plain = std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c <= ' ' || c >= 0x7F ||
               std::string_view("<>()[],;:\"\\").find(static_cast<char>(c)) !=
                   std::string_view::npos;
    });
    if (!plain || at == std::string::npos || at == 0 || at + 1 == name.size() ||
        name.find('@', at + 1) != std::string::npos) {
        return {};
    }
    return name;
}

void AddMailbox(GMimeMessage* message, GMimeAddressType type, const std::optional<std::string>& name,
                const std::string& address)
{
    if (!name && address.empty()) return;
    const std::string shown = name.value_or("");
    if (!address.empty()) {
        g_mime_message_add_mailbox(message, type, shown.c_str(), address.c_str());
        return;
    }
    if (const std::string inName = AddressInName(shown); !inName.empty()) {
        g_mime_message_add_mailbox(message, type, "", inName.c_str());
        return;
    }
    // A name with no usable address goes in as an empty group, which readers show by its name.
    InternetAddress* group = internet_address_group_new(shown.c_str());
    internet_address_list_add(g_mime_message_get_addresses(message, type), group);
    g_object_unref(group);
}

void AddSender(GMimeMessage* message, const PropertyStore& store, StringCodePages& codePages)
{
    std::optional<std::string> name = HeaderText(store, tag::kSentRepresentingName, codePages);
    std::string address =
        SmtpAddress(store, tag::kSentRepresentingSmtpAddress, tag::kSentRepresentingEmailAddress,
                    tag::kSentRepresentingAddressType, codePages);
    if (!name && address.empty()) {
        name = HeaderText(store, tag::kSenderName, codePages);
        address = SmtpAddress(store, tag::kSenderSmtpAddress, tag::kSenderEmailAddress,
                              tag::kSenderAddressType, codePages);
    }
    AddMailbox(message, GMIME_ADDRESS_TYPE_FROM, name, address);
}

void AddRecipients(GMimeMessage* message, const PropertyStore& store, StringCodePages& codePages)
{
    for (const std::unique_ptr<PropertyStore>& stored : store.Recipients()) {
        const PropertyStore& recipient = *stored;
        GMimeAddressType type = GMIME_ADDRESS_TYPE_TO;
        switch (recipient.Long(tag::kRecipientType).value_or(kRecipientTo) & 0x0FFFFFFF) {
        case kRecipientCc: type = GMIME_ADDRESS_TYPE_CC; break;
        case kRecipientBcc: type = GMIME_ADDRESS_TYPE_BCC; break;
        default: break;
        }
        AddMailbox(message, type, HeaderText(recipient, tag::kDisplayName, codePages),
                   SmtpAddress(recipient, tag::kSmtpAddress, tag::kEmailAddress, tag::kAddressType,
                               codePages));
    }
}

}  // namespace

std::int64_t UnixSecondsOf(std::uint64_t fileTime)
{
    return static_cast<std::int64_t>(fileTime / kFileTimeTicksPerSecond) - kFileTimeToUnixSeconds;
}

void SetDateFromProperties(GMimeMessage* message, const PropertyStore& store)
{
    if (g_mime_message_get_date(message)) return;
    std::optional<std::uint64_t> time;
    for (const std::uint16_t id : {tag::kClientSubmitTime, tag::kMessageDeliveryTime,
                                   tag::kCreationTime, tag::kLastModificationTime}) {
        if (!time) time = store.Time(id);
    }
    if (!time) return;
    GDateTime* date = g_date_time_new_from_unix_utc(UnixSecondsOf(*time));
    if (!date) return;  // beyond the years a Date field can show
    g_mime_message_set_date(message, date);
    g_date_time_unref(date);
}

GObjectPtr<GMimeMessage> MessageFromTransportHeaders(const std::string& headerBlock)
{
    const std::string fields = KeptFields(headerBlock) + "\n";
    const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(fields.data(), fields.size()));
    const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message || g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(message.get()))) == 0) {
        return nullptr;
    }
    return message;
}

GObjectPtr<GMimeMessage> MessageFromProperties(const PropertyStore& store,
                                               StringCodePages& codePages)
{
    GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
    AddSender(message.get(), store, codePages);
    AddRecipients(message.get(), store, codePages);
    if (const auto subject = HeaderText(store, tag::kSubject, codePages)) {
        g_mime_message_set_subject(message.get(), subject->c_str(), "utf-8");
    }
    SetDateFromProperties(message.get(), store);
    if (const auto id = HeaderText(store, tag::kInternetMessageId, codePages)) {
        g_mime_message_set_message_id(message.get(), WithoutAngleBrackets(*id).c_str());
    }
    GMimeObject* object = GMIME_OBJECT(message.get());
    if (const auto inReplyTo = HeaderText(store, tag::kInReplyToId, codePages)) {
        g_mime_object_set_header(object, "In-Reply-To", inReplyTo->c_str(), nullptr);
    }
    if (const auto references = HeaderText(store, tag::kInternetReferences, codePages)) {
        g_mime_object_set_header(object, "References", references->c_str(), nullptr);
    }
    return message;
}

}  // namespace msg
