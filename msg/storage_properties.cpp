/*
 * Reads one storage's properties from two places: the properties stream, whose fixed-size entries
 * are kept from construction and scanned at each lookup, and separate streams named after a
 * property's id and type, fetched when asked for. Recipients, attachments and an embedded message
 * are child storages, each wrapped in another store of this kind. The header size given at
 * construction has to suit the storage's role, since the entries begin right after it.
 */
#include "msg/storage_properties.h"


#include "msg/property_tags.h"
#include "msg/read_error.h"

namespace msg {
namespace {

constexpr std::size_t kEntrySize = 16;
const char kPropertiesStream[] = "__properties_version1.0";
const char kRecipientPrefix[] = "__recip_version1.0_#";
const char kAttachmentPrefix[] = "__attach_version1.0_#";

// Goes from the highest byte down, so the bytes 1F 00 37 00 give 0x0037001F. The cast keeps bytes
// from 0x80 up from being sign-extended; the caller ensures that offset + width stays within
// bytes.
std::uint64_t LittleEndian(const std::string& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

}  // namespace

PropertyStreamName::PropertyStreamName(std::uint16_t id, std::uint16_t type)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kPrefix = "__substg1.0_";
    static_assert(kPrefix.size() + 8 == sizeof chars_);
    kPrefix.copy(chars_, kPrefix.size());
    const std::uint32_t tag = static_cast<std::uint32_t>(id) << 16 | type;
    // Digits are filled in from the end, lowest first: id 0x0037 with type 0x001F ends in
    // 0037001F. No terminating zero is stored.
    for (std::size_t i = 0; i < 8; ++i) chars_[sizeof chars_ - 1 - i] = kHex[tag >> (4 * i) & 15];
}

StorageProperties::StorageProperties(Storage storage, PropertiesHeader header)
    : storage_(std::move(storage))
{
    std::optional<std::string> bytes = storage_.ChildStream(kPropertiesStream);
    if (!bytes) throw ReadError("it has no properties stream, so it holds no Outlook message");
    const auto headerSize = static_cast<std::size_t>(header);
    // A stream no longer than its header leaves fixed_ empty, so fixed-size lookups find nothing.
    if (bytes->size() > headerSize) {
        fixed_ = std::move(*bytes);
        fixed_.erase(0, headerSize);
    }
}

std::optional<std::uint64_t> StorageProperties::Fixed(std::uint16_t id, std::uint16_t type) const
{
    const std::uint32_t wanted = static_cast<std::uint32_t>(id) << 16 | type;
    // An entry is a 4-byte tag, 4 bytes skipped here, and an 8-byte value. A partial entry at the
    // end is ignored, and the first match wins.
    for (std::size_t offset = 0; offset + kEntrySize <= fixed_.size(); offset += kEntrySize) {
        if (LittleEndian(fixed_, offset, 4) == wanted) return LittleEndian(fixed_, offset + 8, 8);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> StorageProperties::Long(std::uint16_t id) const
{
    if (const auto value = Fixed(id, type::kLong)) return static_cast<std::uint32_t>(*value);
    return std::nullopt;
}

std::optional<std::uint64_t> StorageProperties::Time(std::uint16_t id) const
{
    return Fixed(id, type::kSystemTime);
}

std::optional<std::string> StorageProperties::Raw(std::uint16_t id, std::uint16_t type) const
{
    return storage_.ChildStream(PropertyStreamName(id, type));
}

std::unique_ptr<ByteSource> StorageProperties::BinaryStream(std::uint16_t id) const
{
    const PropertyStreamName name(id, type::kBinary);
    // Bytes that can be viewed in place are wrapped without a copy; otherwise the reader owns the
    // copy it is given.
    if (const std::optional<std::string_view> inPlace = storage_.ChildStreamInPlace(name))
        return std::make_unique<BorrowedBytes>(*inPlace);
    std::optional<std::string> bytes = storage_.ChildStream(name);
    if (!bytes) return nullptr;
    return std::make_unique<HeldBytes>(std::move(*bytes));
}

std::vector<std::unique_ptr<PropertyStore>> StorageProperties::Children(
    const std::string& prefix) const
{
    std::vector<std::unique_ptr<PropertyStore>> children;
    for (Storage& storage : storage_.ChildStorages(prefix)) {
        children.push_back(std::make_unique<StorageProperties>(
            std::move(storage), PropertiesHeader::RecipientOrAttachment));
    }
    return children;
}

std::vector<std::unique_ptr<PropertyStore>> StorageProperties::Recipients() const
{
    return Children(kRecipientPrefix);
}

std::vector<std::unique_ptr<PropertyStore>> StorageProperties::Attachments() const
{
    return Children(kAttachmentPrefix);
}

std::unique_ptr<PropertyStore> StorageProperties::AttachedMessage() const
{
    // An embedded message is a child storage named like a property stream, with the object type in
    // its name.
    auto storage = storage_.ChildStorage(PropertyStreamName(tag::kAttachData, type::kObject));
    if (!storage) return nullptr;
    return std::make_unique<StorageProperties>(std::move(*storage),
                                               PropertiesHeader::EmbeddedMessage);
}

}  // namespace msg
