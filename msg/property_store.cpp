/*
 * Builds the string and byte getters on the virtual Raw, trying a second stored type when the
 * first is absent.
 */
#include "msg/property_store.h"

#include "msg/code_page.h"
#include "msg/property_tags.h"
#include "msg/string_code_pages.h"

namespace msg {

std::optional<std::string> PropertyStore::Text(std::uint16_t id, StringCodePages& codePages) const
{
    std::optional<std::string> text;
    // A Unicode value that is present but empty gives nullopt without PT_STRING8 being tried.
    if (const auto unicode = Raw(id, type::kUnicode)) {
        text = Utf16LeToUtf8(*unicode);
    } else if (auto ansi = Raw(id, type::kString8)) {
        // Cuts at the first NUL, so that what follows it is not converted.
        ansi->resize(ansi->find('\0') == std::string::npos ? ansi->size() : ansi->find('\0'));
        text = codePages.ToUtf8(*ansi);
    }
    if (text && text->empty()) return std::nullopt;
    return text;
}

std::optional<std::string> PropertyStore::Bytes(std::uint16_t id) const
{
    if (auto binary = Raw(id, type::kBinary)) return binary;
    return Raw(id, type::kString8);
}

}  // namespace msg
