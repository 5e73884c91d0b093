#include "msg/headers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "msg/mime_encoding.h"
#include "msg/mime_parts.h"
#include "msg/property_tags.h"

namespace msg {
namespace {

// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr std::int64_t kFileTimeToUnixSeconds = 11644473600;
constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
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

// One mailbox as a reader takes it: "name <address>", the address alone, or a name with no usable
// address as an empty group, which readers show by its name.
std::string Mailbox(const std::optional<std::string>& name, const std::string& address)
{
    const std::string shown = name.value_or("");
    if (!address.empty()) return shown.empty() ? address : EncodedPhrase(shown) + " <" + address + ">";
    if (std::string inName = AddressInName(shown); !inName.empty()) return inName;
    return EncodedPhrase(shown) + ": ;";
}

void AppendMailboxes(std::string& fields, const char* name, const std::vector<std::string>& mailboxes)
{
    if (mailboxes.empty()) return;
    std::string value;
    for (const std::string& mailbox : mailboxes) {
        if (!value.empty()) value += ", ";
        value += mailbox;
    }
    AppendField(fields, name, value);
}

void AddSender(std::string& fields, const PropertyStore& store, StringCodePages& codePages)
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
    if (name || !address.empty()) AppendMailboxes(fields, "From", {Mailbox(name, address)});
}

void AddRecipients(std::string& fields, const PropertyStore& store, StringCodePages& codePages)
{
    std::vector<std::string> to, cc, bcc;
    for (const std::unique_ptr<PropertyStore>& stored : store.Recipients()) {
        const PropertyStore& recipient = *stored;
        const std::optional<std::string> name = HeaderText(recipient, tag::kDisplayName, codePages);
        const std::string address = SmtpAddress(recipient, tag::kSmtpAddress, tag::kEmailAddress,
                                                tag::kAddressType, codePages);
        if (!name && address.empty()) continue;
        std::vector<std::string>* list = &to;
        switch (recipient.Long(tag::kRecipientType).value_or(kRecipientTo) & 0x0FFFFFFF) {
        case kRecipientCc: list = &cc; break;
        case kRecipientBcc: list = &bcc; break;
        default: break;
        }
        list->push_back(Mailbox(name, address));
    }
    AppendMailboxes(fields, "To", to);
    AppendMailboxes(fields, "Cc", cc);
    AppendMailboxes(fields, "Bcc", bcc);
}

// A field name as RFC 5322 has it: printable ASCII but the colon, no space.
bool IsFieldName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return c > 0x20 && c < 0x7F && c != ':';
    });
}

// One kept field (its lines joined by LF, no final one) with CR LF; one holding 8-bit text gets
// that text as encoded words, unfolded, as the output is 7-bit, and one with white space before
// its colon (an old form) is written under its name alone.
void AppendKeptField(std::string& fields, std::string_view name, std::string_view field)
{
    if (name.size() == field.find(':') &&
        std::all_of(field.begin(), field.end(), [](char c) { return (c & 0x80) == 0; })) {
        AppendWithCrLf(fields, field);
        fields += "\r\n";
        return;
    }
    const std::size_t colon = field.find(':');
    std::string value(field.substr(colon + 1));
    std::replace(value.begin(), value.end(), '\n', ' ');
    const std::size_t first = value.find_first_not_of(" \t");
    AppendField(fields, name,
                EncodedText(first == std::string::npos ? std::string() : value.substr(first)));
}

}  // namespace

std::int64_t UnixSecondsOf(std::uint64_t fileTime)
{
    return static_cast<std::int64_t>(fileTime / kFileTimeTicksPerSecond) - kFileTimeToUnixSeconds;
}

void AddDate(HeaderFields& header, std::int64_t unixSeconds)
{
    if (header.Dated) return;
    if (const std::optional<std::string> date = FormatDate(unixSeconds)) {
        AppendField(header.Text, "Date", *date);
        header.Dated = true;
    }
}

void AddDateFromProperties(HeaderFields& header, const PropertyStore& store)
{
    if (header.Dated) return;
    std::optional<std::uint64_t> time;
    for (const std::uint16_t id : {tag::kClientSubmitTime, tag::kMessageDeliveryTime,
                                   tag::kCreationTime, tag::kLastModificationTime}) {
        if (!time) time = store.Time(id);
    }
    if (time) AddDate(header, UnixSecondsOf(*time));
}

std::optional<HeaderFields> HeaderFromTransportHeaders(const std::string& headerBlock)
{
    const std::string kept = KeptFields(headerBlock);
    HeaderFields header;
    std::size_t start = 0;
    while (start < kept.size()) {
        // A field runs to the next line that does not begin with white space.
        std::size_t end = kept.find('\n', start);
        while (end + 1 < kept.size() && (kept[end + 1] == ' ' || kept[end + 1] == '\t'))
            end = kept.find('\n', end + 1);
        const std::string_view field(kept.data() + start, end - start);
        start = end + 1;
        std::string_view name = field.substr(0, field.find(':'));
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        if (!IsFieldName(name)) continue;
        AppendKeptField(header.Text, name, field);
        if (EqualsIgnoringCase(name, "Date")) header.Dated = true;
    }
    if (header.Text.empty()) return std::nullopt;
    return header;
}

HeaderFields HeaderFromProperties(const PropertyStore& store, StringCodePages& codePages)
{
    HeaderFields header;
    AddSender(header.Text, store, codePages);
    AddRecipients(header.Text, store, codePages);
    if (const auto subject = HeaderText(store, tag::kSubject, codePages))
        AppendField(header.Text, "Subject", EncodedText(*subject));
    AddDateFromProperties(header, store);
    if (const auto id = HeaderText(store, tag::kInternetMessageId, codePages))
        AppendField(header.Text, "Message-ID", "<" + EncodedText(WithoutAngleBrackets(*id)) + ">");
    if (const auto inReplyTo = HeaderText(store, tag::kInReplyToId, codePages))
        AppendField(header.Text, "In-Reply-To", EncodedText(*inReplyTo));
    if (const auto references = HeaderText(store, tag::kInternetReferences, codePages))
        AppendField(header.Text, "References", EncodedText(*references));
    return header;
}

}  // namespace msg
