/*
 * Reads header values through GMime and copies the results into plain structs, so that no GMime
 * object leaves these functions. Each public function that needs GMime starts it first, and the
 * helpers rely on their caller having done so. Address lists take a longer path: SplitAddressList
 * cuts the text into mailboxes and group marks, then AppendMailbox and GroupNameOf have GMime
 * parse each piece alone. Objects and strings that GMime hands over are released by the smart
 * pointers, except the date, which is released by hand.
 */
#include "imap/header_values.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <regex>

namespace imap {

void InitialiseGMime()
{
    // call_once makes concurrent first callers wait until g_mime_init has finished, so none of
    // them goes on with GMime half started.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

namespace {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Text that GMime allocates comes from GLib's allocator and must go back through g_free, not
// delete.
struct GFree {
    void operator()(char* text) const { g_free(text); }
};
using GString = std::unique_ptr<char, GFree>;

// GMime gives null for a missing name or value, and a std::string must not be built from null.
std::string Text(const char* text)
{
    return text ? text : "";
}

// A null list yields no parameters. Names and values are copied because they belong to the list
// and go away with it.
Parameters ParametersOf(GMimeParamList* list)
{
    Parameters parameters;
    const int count = list ? g_mime_param_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeParam* parameter = g_mime_param_list_get_parameter_at(list, i);
        parameters.emplace_back(Text(g_mime_param_get_name(parameter)),
                                Text(g_mime_param_get_value(parameter)));
    }
    return parameters;
}

// A top-level piece of an address list: a mailbox, or a group's name, or a group's end.
struct ListPiece {
    Address::Kind kind = Address::Kind::Mailbox;
    std::string text;
    std::size_t angleAt = std::string::npos;  // where "<" opens the address in text
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsSpace);
}

// GMime's list parser runs a bare local part ("postmaster,") into the next name, so the list is
// cut at its top-level commas, colons and semicolons here and each mailbox parsed on its own.
std::vector<ListPiece> SplitAddressList(std::string_view value)
{
    // One pass with a small state: inside quotes, a comment or angle brackets the separators are
    // ordinary text. "Team: a@x, b@y;" gives a GroupStart with "Team", the mailboxes " a@x" and "
    // b@y", and a GroupEnd.
    std::vector<ListPiece> pieces;
    ListPiece current;
    bool quoted = false;
    bool inAngle = false;
    bool inGroup = false;
    int commentDepth = 0;
    const auto endMailbox = [&] {
        // Blank pieces are dropped, so "a@x,,b@y" gives two mailboxes and "Team:;" gives a group
        // with none.
        if (!IsBlank(current.text)) pieces.push_back(std::move(current));
        current = {};
        inAngle = false;
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // An escaped character is copied together with its backslash and not looked at, so \" does
        // not end a quoted string and \) does not close a comment.
        if ((quoted || commentDepth > 0) && c == '\\' && i + 1 < value.size()) {
            current.text += c;
            current.text += value[++i];
            continue;
        }
        if (quoted) {
            quoted = c != '"';
        } else if (commentDepth > 0) {
            // Comments nest: "((a)b)" takes the depth through 1, 2, 1 and 0, and only then do
            // separators count again.
            commentDepth += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            commentDepth = 1;
        } else if (c == '<' && !inAngle) {
            inAngle = true;
            // Taken before the "<" is appended, so it is the index that the "<" itself will have
            // in the text.
            current.angleAt = current.text.size();
        } else if (c == '>') {
            inAngle = false;
        } else if (!inAngle && c == ',') {
            endMailbox();
            // The separators skip the append at the end of the loop and so never become part of a
            // piece.
            continue;
        } else if (!inAngle && c == ':' && !inGroup) {
            pieces.push_back({Address::Kind::GroupStart, std::move(current.text)});
            current = {};
            inGroup = true;
            continue;
        } else if (!inAngle && c == ';' && inGroup) {
            endMailbox();
            pieces.push_back({Address::Kind::GroupEnd, {}});
            inGroup = false;
            continue;
        }
        current.text += c;
    }
    endMailbox();
    // A group still open at the end of the text is closed here, so every GroupStart has its
    // GroupEnd.
    if (inGroup) pieces.push_back({Address::Kind::GroupEnd, {}});
    return pieces;
}

// "@a,@b" from "<@a, @b:user@host>"; empty when the address has no route.
std::string RouteOf(const ListPiece& piece)
{
    if (piece.angleAt == std::string::npos) return {};
    const std::size_t at = piece.text.find_first_not_of(" \t\r\n", piece.angleAt + 1);
    if (at == std::string::npos || piece.text[at] != '@') return {};
    const std::size_t colon = piece.text.find(':', at);
    // The colon must come before the closing ">", or it does not end a route. With no ">" the find
    // gives npos, which no position exceeds.
    if (colon == std::string::npos || colon > piece.text.find('>', at)) return {};
    std::string route;
    for (const char c : piece.text.substr(at, colon - at))
        if (!IsSpace(c)) route += c;
    return route;
}

std::string GroupNameOf(const std::string& phrase)
{
    // Adding ":;" makes the phrase an empty group, so that GMime reads its quoting and encoded
    // words as a group's name. If that does not give exactly one address, the phrase is decoded as
    // plain header text.
    const GObjectPtr<InternetAddressList> list(
        internet_address_list_parse(nullptr, (phrase + ":;").c_str()));
    if (list && internet_address_list_length(list.get()) == 1)
        return Text(internet_address_get_name(internet_address_list_get_address(list.get(), 0)));
    return DecodeHeaderText(phrase);
}

void AppendMailbox(const ListPiece& piece, std::vector<Address>& out)
{
    const GObjectPtr<InternetAddressList> list(
        internet_address_list_parse(nullptr, piece.text.c_str()));
    const int count = list ? internet_address_list_length(list.get()) : 0;
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list.get(), i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
        const std::string addr =
            Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        // The last "@" is the divider, since a quoted local part may hold one too. Without any,
        // "postmaster" becomes the mailbox and the host stays empty.
        const std::size_t at = addr.rfind('@');
        out.push_back({Address::Kind::Mailbox, Text(internet_address_get_name(address)),
                       RouteOf(piece), addr.substr(0, at),
                       at == std::string::npos ? "" : addr.substr(at + 1)});
    }
}

}  // namespace

std::optional<ContentType> ParseContentType(const std::string& value)
{
    InitialiseGMime();
    const GObjectPtr<GMimeContentType> type(g_mime_content_type_parse(nullptr, value.c_str()));
    if (!type) return std::nullopt;
    return ContentType{Text(g_mime_content_type_get_media_type(type.get())),
                       Text(g_mime_content_type_get_media_subtype(type.get())),
                       ParametersOf(g_mime_content_type_get_parameters(type.get()))};
}

std::optional<Disposition> ParseDisposition(const std::string& value)
{
    InitialiseGMime();
    const GObjectPtr<GMimeContentDisposition> disposition(
        g_mime_content_disposition_parse(nullptr, value.c_str()));
    if (!disposition) return std::nullopt;
    const std::string kind = Text(g_mime_content_disposition_get_disposition(disposition.get()));
    if (kind.empty()) return std::nullopt;
    return Disposition{kind,
                       ParametersOf(g_mime_content_disposition_get_parameters(disposition.get()))};
}

std::vector<Address> ParseAddresses(const std::string& value)
{
    InitialiseGMime();
    std::vector<Address> addresses;
    for (const ListPiece& piece : SplitAddressList(value)) {
        switch (piece.kind) {
            case Address::Kind::Mailbox:
                AppendMailbox(piece, addresses);
                break;
            case Address::Kind::GroupStart:
                addresses.push_back(
                    {Address::Kind::GroupStart, GroupNameOf(piece.text), {}, {}, {}});
                break;
            case Address::Kind::GroupEnd:
                addresses.push_back({Address::Kind::GroupEnd, {}, {}, {}, {}});
                break;
        }
    }
    return addresses;
}

std::string DecodeHeaderText(const std::string& value)
{
    InitialiseGMime();
    const GString decoded(g_mime_utils_header_decode_text(nullptr, value.c_str()));
    return Text(decoded.get());
}

std::string EncodePhrase(const std::string& utf8)
{
    // Pure ASCII comes back unchanged, without a call to GMime.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) return utf8;
    InitialiseGMime();
    const GString encoded(g_mime_utils_header_encode_phrase(nullptr, utf8.c_str(), "utf-8"));
    return Text(encoded.get());
}

std::optional<DateTime> ParseDate(const std::string& value)
{
    InitialiseGMime();
    // GMime reads a zone glued to the time ("10:00:00+0000") as part of it and drops the time.
    static const std::regex gluedZone(R"((\d:\d\d)([+-]\d{4}))");
    // "10:00:00+0000" becomes "10:00:00 +0000"; a zone that already stands apart does not match
    // and is left alone.
    const std::string spaced = std::regex_replace(value, gluedZone, "$1 $2");
    GDateTime* date = g_mime_utils_header_decode_date(spaced.c_str());
    if (!date) return std::nullopt;
    // GLib gives the offset in microseconds, so +0530 is 19800000000, which divided by 60000000
    // gives 330 minutes. Both values are read before the date is released.
    const DateTime result{g_date_time_to_unix(date),
                          static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_MINUTE)};
    g_date_time_unref(date);
    return result;
}

}  // namespace imap
