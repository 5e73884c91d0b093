#include "imap/header_values.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace imap {
namespace {

void InitialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(char* text) const { g_free(text); }
};
using GString = std::unique_ptr<char, GFree>;

std::string Text(const char* text)
{
    return text ? text : "";
}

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

void AppendAddresses(InternetAddressList* list, std::vector<Address>& out)
{
    const int count = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            out.push_back(
                {Address::Kind::GroupStart, Text(internet_address_get_name(address)), {}, {}});
            AppendAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)),
                            out);
            out.push_back({Address::Kind::GroupEnd, {}, {}, {}});
            continue;
        }
        const std::string addr =
            Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        const std::size_t at = addr.rfind('@');
        Address mailbox{Address::Kind::Mailbox, Text(internet_address_get_name(address)),
                        addr.substr(0, at), at == std::string::npos ? "" : addr.substr(at + 1)};
        out.push_back(std::move(mailbox));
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
    const GObjectPtr<InternetAddressList> list(internet_address_list_parse(nullptr, value.c_str()));
    std::vector<Address> addresses;
    AppendAddresses(list.get(), addresses);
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
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) return utf8;
    InitialiseGMime();
    const GString encoded(g_mime_utils_header_encode_phrase(nullptr, utf8.c_str(), "utf-8"));
    return Text(encoded.get());
}

std::optional<DateTime> ParseDate(const std::string& value)
{
    InitialiseGMime();
    GDateTime* date = g_mime_utils_header_decode_date(value.c_str());
    if (!date) return std::nullopt;
    const DateTime result{g_date_time_to_unix(date),
                          static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_MINUTE)};
    g_date_time_unref(date);
    return result;
}

}  // namespace imap
