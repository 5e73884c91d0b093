#include "msg/property_store.h"

#include <cstdio>

#include "msg/code_page.h"
#include "msg/property_tags.h"
#include "msg/read_error.h"
#include "msg/string_code_pages.h"

namespace msg {
namespace {

constexpr std::size_t kEntrySize = 16;
const char kPropertiesStream[] = "__properties_version1.0";

std::uint64_t LittleEndian(const std::string& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

}  // namespace

std::string PropertyStreamName(std::uint16_t id, std::uint16_t type)
{
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", id, type);
    return name;
}

PropertyStore::PropertyStore(Storage storage, PropertiesHeader header)
    : storage_(std::move(storage))
{
    const GObjectPtr<GsfInput> stream = storage_.ChildStream(kPropertiesStream);
    if (!stream) throw ReadError("it has no properties stream, so it holds no Outlook message");
    const std::string bytes = ReadStream(stream.get(), storage_.SizeLimit());
    const auto headerSize = static_cast<std::size_t>(header);
    if (bytes.size() > headerSize) fixed_ = bytes.substr(headerSize);
}

std::optional<std::uint64_t> PropertyStore::Fixed(std::uint16_t id, std::uint16_t type) const
{
    const std::uint32_t wanted = static_cast<std::uint32_t>(id) << 16 | type;
    for (std::size_t offset = 0; offset + kEntrySize <= fixed_.size(); offset += kEntrySize) {
        if (LittleEndian(fixed_, offset, 4) == wanted) return LittleEndian(fixed_, offset + 8, 8);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PropertyStore::Long(std::uint16_t id) const
{
    if (const auto value = Fixed(id, type::kLong)) return static_cast<std::uint32_t>(*value);
    return std::nullopt;
}

std::optional<std::uint64_t> PropertyStore::Time(std::uint16_t id) const
{
    return Fixed(id, type::kSystemTime);
}

std::optional<std::string> PropertyStore::StreamBytes(std::uint16_t id, std::uint16_t type) const
{
    const GObjectPtr<GsfInput> stream = storage_.ChildStream(PropertyStreamName(id, type));
    if (!stream) return std::nullopt;
    return ReadStream(stream.get(), storage_.SizeLimit());
}

std::optional<std::string> PropertyStore::Text(std::uint16_t id, StringCodePages& codePages) const
{
    std::optional<std::string> text;
    if (const auto unicode = StreamBytes(id, type::kUnicode)) {
        text = Utf16LeToUtf8(*unicode);
    } else if (auto ansi = StreamBytes(id, type::kString8)) {
        ansi->resize(ansi->find('\0') == std::string::npos ? ansi->size() : ansi->find('\0'));
        text = codePages.ToUtf8(*ansi);
    }
    if (text && text->empty()) return std::nullopt;
    return text;
}

std::optional<std::string> PropertyStore::Bytes(std::uint16_t id) const
{
    if (auto binary = StreamBytes(id, type::kBinary)) return binary;
    return StreamBytes(id, type::kString8);
}

GObjectPtr<GsfInput> PropertyStore::BinaryStream(std::uint16_t id) const
{
    return storage_.ChildStream(PropertyStreamName(id, type::kBinary));
}

}  // namespace msg
