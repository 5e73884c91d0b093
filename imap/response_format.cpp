/*
 * Writes IMAP response data by appending to a caller's string, so that nested structures build up
 * in one buffer without being joined afterwards. Free text from a message goes through
 * AppendString, which picks the quoted or literal form, and absent values become NIL. The envelope
 * and body structure writers look their fields up in the header text and put them out by position,
 * so the order of the appends is the format itself. Body structures recurse through child parts
 * and enclosed messages.
 */
#include "imap/response_format.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/ascii.h"

namespace imap {
namespace {

// Measured before escaping: 1000 quote characters still go out quoted, as 2002 octets.
constexpr std::size_t kLongestQuoted = 1000;

// Empty text passes and becomes "". A line break, a NUL or any 8-bit byte fails and forces a
// literal.
bool Quotable(std::string_view text)
{
    return text.size() <= kLongestQuoted && std::all_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte >= 0x20 && byte < 0x7f;
           });
}

// Names and values alternate in one flat list: charset=utf-8 and format=flowed give ("charset"
// "utf-8" "format" "flowed"). An empty list must be NIL, not ().
void AppendParameters(std::string& out, const Parameters& parameters)
{
    if (parameters.empty()) {
        out += "NIL";
        return;
    }
    out += '(';
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0) out += ' ';
        AppendString(out, parameters[i].first);
        out += ' ';
        AppendString(out, EncodePhrase(parameters[i].second));
    }
    out += ')';
}

// A text part's parameters with the charset a reader assumes when none is named (RFC 2045 5.2).
Parameters WithCharset(Parameters parameters)
{
    const bool named = std::any_of(parameters.begin(), parameters.end(),
                                   [](const auto& p) { return base::EqualsIgnoringAsciiCase(p.first, "charset"); });
    if (!named) parameters.insert(parameters.begin(), {"charset", "us-ascii"});
    return parameters;
}

// The four places are name, route, mailbox and host. A NIL host marks group syntax: a group "Team"
// opens with (NIL NIL "Team" NIL) and closes with four NILs.
void AppendAddress(std::string& out, const Address& address)
{
    switch (address.kind) {
        case Address::Kind::GroupStart:
            out += "(NIL NIL ";
            AppendString(out, EncodePhrase(address.Name));
            out += " NIL)";
            return;
        case Address::Kind::GroupEnd:
            out += "(NIL NIL NIL NIL)";
            return;
        case Address::Kind::Mailbox:
            out += '(';
            AppendNString(out, address.Name.empty() ? std::nullopt
                                                    : std::optional(EncodePhrase(address.Name)));
            out += ' ';
            AppendNString(out, address.Route.empty() ? std::nullopt : std::optional(address.Route));
            out += ' ';
            // Mailbox and host are written as strings even when empty, because a NIL here would
            // make the address read as a group marker.
            AppendString(out, address.Mailbox);
            out += ' ';
            AppendString(out, address.Host);
            out += ')';
            return;
    }
}

std::vector<Address> AddressesOf(const std::optional<std::string>& value)
{
    return value ? ParseAddresses(*value) : std::vector<Address>{};
}

// Addresses follow each other with no space between them, as the ENVELOPE grammar has it.
void AppendAddresses(std::string& out, const std::vector<Address>& addresses)
{
    if (addresses.empty()) {
        out += "NIL";
        return;
    }
    out += '(';
    for (const Address& address : addresses) AppendAddress(out, address);
    out += ')';
}

void AppendDisposition(std::string& out, std::string_view header)
{
    const auto value = HeaderValue(header, "Content-Disposition");
    const auto disposition = value ? ParseDisposition(*value) : std::nullopt;
    // A missing field and one that does not parse end up the same, as NIL.
    if (!disposition) {
        out += "NIL";
        return;
    }
    out += '(';
    AppendString(out, disposition->Kind);
    out += ' ';
    AppendParameters(out, disposition->DispositionParameters);
    out += ')';
}

// disposition, language and location, after a part's own fields.
void AppendExtensionTail(std::string& out, std::string_view header)
{
    out += ' ';
    AppendDisposition(out, header);
    out += ' ';
    AppendNString(out, HeaderValue(header, "Content-Language"));
    out += ' ';
    AppendNString(out, HeaderValue(header, "Content-Location"));
}

}  // namespace

void AppendLiteralHead(std::string& out, std::size_t size)
{
    out += '{';
    out += std::to_string(size);
    out += "}\r\n";
}

// A literal carries the bytes unescaped, and its count is of octets: a two-byte UTF-8 letter gives
// {2}, CR LF and those two bytes. Escaping applies to the quoted form only, where a"b becomes
// "a\"b".
void AppendString(std::string& out, std::string_view text)
{
    if (!Quotable(text)) {
        AppendLiteralHead(out, text.size());
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// Absent and empty stay distinct: no value gives NIL, an empty one gives "".
void AppendNString(std::string& out, const std::optional<std::string>& text)
{
    if (text)
        AppendString(out, *text);
    else
        out += "NIL";
}

void AppendDateTime(std::string& out, const DateTime& time)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The offset is added first and the sum broken down as if it were UTC, so the server's own
    // time zone plays no part. Seconds 837596665 with offset -420 is 09:44:25 UTC and prints as
    // 02:44:25 -0700.
    const std::time_t local = static_cast<std::time_t>(time.Seconds + time.OffsetMinutes * 60);
    std::tm parts{};
    gmtime_r(&local, &parts);
    // The sign is printed apart from the digits, so division works on the absolute value: -30
    // gives -0030, where the hour alone would lose the sign.
    const int offset = time.OffsetMinutes < 0 ? -time.OffsetMinutes : time.OffsetMinutes;
    char text[40];
    std::snprintf(text, sizeof text, "\"%02d-%s-%04d %02d:%02d:%02d %c%02d%02d\"", parts.tm_mday,
                  kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec, time.OffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    out += text;
}

// Clients tell the ten fields apart by position only, so each one is written even when it is NIL.
void AppendEnvelope(std::string& out, std::string_view header)
{
    const auto value = [header](std::string_view name) { return HeaderValue(header, name); };
    const std::vector<Address> from = AddressesOf(value("From"));
    // A Sender or Reply-To that is missing or names nobody is the From (RFC 3501 7.4.2).
    const auto orFrom = [&from](std::vector<Address> addresses) {
        // With no usable From either, the result is still empty and is written as NIL.
        return addresses.empty() ? from : addresses;
    };
    out += '(';
    AppendNString(out, value("Date"));
    out += ' ';
    AppendNString(out, value("Subject"));
    out += ' ';
    AppendAddresses(out, from);
    out += ' ';
    AppendAddresses(out, orFrom(AddressesOf(value("Sender"))));
    out += ' ';
    AppendAddresses(out, orFrom(AddressesOf(value("Reply-To"))));
    for (const std::string_view name : {"To", "Cc", "Bcc"}) {
        out += ' ';
        AppendAddresses(out, AddressesOf(value(name)));
    }
    out += ' ';
    AppendNString(out, value("In-Reply-To"));
    out += ' ';
    AppendNString(out, value("Message-ID"));
    out += ')';
}

void AppendBodyStructure(std::string& out, const MessageStructure& structure, const MimePart& part,
                         bool extensible)
{
    const std::string_view header = structure.Header(part);
    out += '(';
    if (part.IsMultipart()) {
        // Child structures stand side by side without a space; the first space comes before the
        // subtype.
        for (const MimePart& child : part.Children)
            AppendBodyStructure(out, structure, child, extensible);
        out += ' ';
        AppendString(out, part.Subtype);
        if (extensible) {
            out += ' ';
            AppendParameters(out, part.TypeParameters);
            AppendExtensionTail(out, header);
        }
        out += ')';
        return;
    }
    AppendString(out, part.Type);
    out += ' ';
    AppendString(out, part.Subtype);
    out += ' ';
    AppendParameters(out, base::EqualsIgnoringAsciiCase(part.Type, "text") ? WithCharset(part.TypeParameters)
                                                         : part.TypeParameters);
    out += ' ';
    AppendNString(out, HeaderValue(header, "Content-ID"));
    out += ' ';
    AppendNString(out, HeaderValue(header, "Content-Description"));
    out += ' ';
    // 7BIT is the encoding MIME assumes when a part names none.
    AppendString(out, HeaderValue(header, "Content-Transfer-Encoding").value_or("7BIT"));
    out += ' ';
    out += std::to_string(part.BodySize());
    // An enclosed message puts its envelope and its own structure between the size and the line
    // count. A text part has the line count directly after the size, and other types have none.
    if (part.IsMessage()) {
        out += ' ';
        AppendEnvelope(out, structure.Header(*part.Message));
        out += ' ';
        AppendBodyStructure(out, structure, *part.Message, extensible);
        out += ' ';
        out += std::to_string(part.BodyLines);
    } else if (base::EqualsIgnoringAsciiCase(part.Type, "text")) {
        out += ' ';
        out += std::to_string(part.BodyLines);
    }
    if (extensible) {
        out += ' ';
        // The MD5 comes first among a single part's extension fields; a multipart has its
        // parameters in that place instead.
        AppendNString(out, HeaderValue(header, "Content-MD5"));
        AppendExtensionTail(out, header);
    }
    out += ')';
}

}  // namespace imap
