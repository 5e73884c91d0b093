/*
 * Answers the conversion's questions about an item by asking libpff at each call, with no cache of
 * values. Long, Time and Raw find their entry through Entry and decode it or copy its bytes. An
 * attachment's data lives outside the entries and comes through AttachmentData, in pieces or
 * gathered whole by Raw. Recipients, Attachments and AttachedMessage hand out further
 * ItemProperties with the same store code page, so a message within a message is read just as the
 * outer one.
 */
#include "pst/item_properties.h"

#include <algorithm>

#include "msg/byte_source.h"
#include "msg/property_tags.h"
#include "msg/read_error.h"

namespace pst {
namespace {

// The most a property read whole may hold; a larger attachment is read in pieces.
constexpr std::size_t kLargestWholeProperty = 256 * 1024 * 1024;

// Callers of a PropertyStore expect msg::ReadError, so the PffError that ErrorSlot throws is
// turned into one with the same text.
[[noreturn]] void ThrowRead(ErrorSlot& error, const std::string& what)
{
    try {
        error.Throw(what);
    } catch (const PffError& failed) {
        throw msg::ReadError(failed.what());
    }
}

// An attachment's data, read where the conversion asks for it.
class AttachmentData : public msg::ByteSource {
public:
    // Shares the attachment, so the stream may outlive the ItemProperties that made it, but not
    // the file's handle.
    AttachmentData(std::shared_ptr<libpff_item_t> attachment, std::int64_t size)
        : attachment_(std::move(attachment)), size_(size)
    {
    }

    std::int64_t Size() override { return size_; }
    // True only when all count bytes were read; after false the buffer may be partly filled. The
    // read position belongs to the attachment, which other streams may share, so each call seeks
    // first and calls can come in any order on the one thread.
    bool ReadAt(std::int64_t offset, char* buffer, std::size_t count) override
    {
        if (libpff_attachment_data_seek_offset(attachment_.get(), offset, SEEK_SET, nullptr) !=
            offset)
            return false;
        // libpff may give less than asked: of 100 bytes, a read of 60 leaves 40 to fetch, 60
        // further on. An early end counts as failure, or the loop would never finish.
        while (count > 0) {
            const ssize_t read = libpff_attachment_data_read_buffer(
                attachment_.get(), reinterpret_cast<uint8_t*>(buffer), count, nullptr);
            if (read <= 0) return false;
            buffer += read;
            count -= static_cast<std::size_t>(read);
        }
        return true;
    }

private:
    std::shared_ptr<libpff_item_t> attachment_;
    std::int64_t size_;
};

// A data file's subject may begin with character 1 and the length of its prefix ("RE: "), which
// is no part of the text.
void DropPrefixMarker(std::string& subject, std::uint16_t type)
{
    // Bytes per character: the marker and the length take 4 bytes in UTF-16 and 2 in 8-bit text.
    const std::size_t width = type == msg::type::kUnicode ? 2 : 1;
    // In UTF-16 the second byte must be zero too. The bytes 01 00 05 00 are a marker and are
    // dropped; 01 04 is the letter U+0401, a real first character, and stays.
    if (subject.size() >= 2 * width && subject.front() == '\x01' &&
        (width == 1 || subject.find_first_not_of('\0', 1) >= 2))
        subject.erase(0, 2 * width);
}

}  // namespace

std::shared_ptr<libpff_item_t> Shared(Item item)
{
    // Ownership passes over whole: should the shared_ptr fail to allocate, it frees the item
    // itself.
    return std::shared_ptr<libpff_item_t>(item.release(), ItemFree());
}

ItemProperties::ItemProperties(std::shared_ptr<libpff_item_t> item, int set, Kind kind,
                               std::uint32_t storeCodePage)
    : item_(std::move(item)), set_(set), kind_(kind), storeCodePage_(storeCodePage)
{
}

RecordEntry ItemProperties::Entry(std::uint16_t id, std::uint16_t type) const
{
    ErrorSlot error;
    libpff_record_set_t* set = nullptr;
    // A message or an attachment is read from set 0, a recipient from the set of its own index.
    if (libpff_item_get_record_set_by_index(item_.get(), set_, &set, &error) != 1)
        ThrowRead(error, "a part of an item cannot be read");
    const RecordSet owned(set);
    libpff_record_entry_t* entry = nullptr;
    // Named properties (0x8000 and above) by the long identifiers the file's map gives them.
    const std::uint8_t flags = id >= 0x8000 ? 0 : LIBPFF_ENTRY_VALUE_FLAG_IGNORE_NAME_TO_ID_MAP;
    // 1 is found, 0 is absent and given as null, -1 is a failure. The type must match as well as
    // the id, so a property stored under another type counts as absent.
    const int found = libpff_record_set_get_entry_by_type(set, id, type, &entry, flags, &error);
    if (found == -1) ThrowRead(error, "a property of an item cannot be read");
    return RecordEntry(found == 1 ? entry : nullptr);
}

std::optional<std::uint32_t> ItemProperties::Long(std::uint16_t id) const
{
    const RecordEntry entry = Entry(id, msg::type::kLong);
    std::uint32_t value = 0;
    // An entry that cannot be decoded is treated like a missing one.
    if (!entry ||
        libpff_record_entry_get_data_as_32bit_integer(entry.get(), &value, nullptr) != 1) {
        // Only a message falls back on the store's code page, and only when that is known (not 0);
        // a recipient or attachment without one gives nullopt.
        if (id == msg::tag::kMessageCodePage && kind_ == Kind::Message && storeCodePage_)
            return storeCodePage_;
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> ItemProperties::Time(std::uint16_t id) const
{
    const RecordEntry entry = Entry(id, msg::type::kSystemTime);
    std::uint64_t value = 0;
    if (!entry || libpff_record_entry_get_data_as_filetime(entry.get(), &value, nullptr) != 1)
        return std::nullopt;
    // Still a FILETIME: 100-nanosecond steps since 1601, in UTC.
    return value;
}

// Gives the bytes as stored, with text still in its own encoding. nullopt means absent; a property
// that is present but empty gives "".
std::optional<std::string> ItemProperties::Raw(std::uint16_t id, std::uint16_t type) const
{
    const RecordEntry entry = Entry(id, type);
    if (!entry) {
        // HoldsData is true past this test, so BinaryStream takes its attachment branch and does
        // not call back into Raw.
        if (id != msg::tag::kAttachData || type != msg::type::kBinary || !HoldsData())
            return std::nullopt;
        // The attachment's bytes live apart from its properties.
        const std::unique_ptr<msg::ByteSource> data = BinaryStream(id);
        const auto size = static_cast<std::size_t>(data->Size());
        // Checked before the allocation, so a damaged size cannot claim huge memory. Exactly 256
        // MiB still passes.
        if (size > kLargestWholeProperty) throw msg::ReadError("an attachment cannot be read");
        std::string bytes(size, '\0');
        if (!bytes.empty() && !data->ReadAt(0, bytes.data(), bytes.size()))
            throw msg::ReadError("an attachment cannot be read");
        return bytes;
    }
    ErrorSlot error;
    std::size_t size = 0;
    if (libpff_record_entry_get_data_size(entry.get(), &size, &error) != 1)
        ThrowRead(error, "a property of an item cannot be read");
    if (size > kLargestWholeProperty)
        throw msg::ReadError("a property of an item is too large to read");
    std::string bytes(size, '\0');
    if (size > 0 && libpff_record_entry_get_data(
                        entry.get(), reinterpret_cast<uint8_t*>(bytes.data()), size, &error) != 1)
        ThrowRead(error, "a property of an item cannot be read");
    // Other properties are left alone, as a first byte of 1 may be real data there.
    if (id == msg::tag::kSubject) DropPrefixMarker(bytes, type);
    return bytes;
}

bool ItemProperties::HoldsData() const
{
    // A type that cannot be read counts as no data.
    int type = 0;
    return kind_ == Kind::Attachment &&
           libpff_attachment_get_type(item_.get(), &type, nullptr) == 1 &&
           type == LIBPFF_ATTACHMENT_TYPE_DATA;
}

std::unique_ptr<msg::ByteSource> ItemProperties::BinaryStream(std::uint16_t id) const
{
    // Only the size is asked for here; the bytes wait for ReadAt. Whatever else is asked for comes
    // whole from Raw and is held in memory, and null means the property is absent.
    if (id == msg::tag::kAttachData && HoldsData()) {
        size64_t size = 0;
        ErrorSlot error;
        if (libpff_attachment_get_data_size(item_.get(), &size, &error) != 1)
            ThrowRead(error, "an attachment cannot be read");
        return std::make_unique<AttachmentData>(item_, static_cast<std::int64_t>(size));
    }
    std::optional<std::string> bytes = Raw(id, msg::type::kBinary);
    if (!bytes) return nullptr;
    return std::make_unique<msg::HeldBytes>(std::move(*bytes));
}

std::vector<std::unique_ptr<msg::PropertyStore>> ItemProperties::Recipients() const
{
    std::vector<std::unique_ptr<msg::PropertyStore>> recipients;
    if (kind_ != Kind::Message) return recipients;
    ErrorSlot error;
    libpff_item_t* found = nullptr;
    const int has = libpff_message_get_recipients(item_.get(), &found, &error);
    if (has == -1) ThrowRead(error, "the recipients of an item cannot be read");
    // A message may have no recipients item at all, which is an empty list and no failure.
    if (has == 0) return recipients;
    const std::shared_ptr<libpff_item_t> item = Shared(Item(found));
    int count = 0;
    if (libpff_item_get_number_of_record_sets(item.get(), &count, &error) != 1)
        ThrowRead(error, "the recipients of an item cannot be read");
    // All recipients share the one item and differ in their record set: a count of 3 gives sets 0,
    // 1 and 2. The item is freed with the last of them.
    for (int i = 0; i < count; ++i)
        recipients.push_back(
            std::make_unique<ItemProperties>(item, i, Kind::Recipient, storeCodePage_));
    return recipients;
}

std::vector<std::unique_ptr<msg::PropertyStore>> ItemProperties::Attachments() const
{
    std::vector<std::unique_ptr<msg::PropertyStore>> attachments;
    if (kind_ != Kind::Message) return attachments;
    ErrorSlot error;
    int count = 0;
    // A count that cannot be read gives an empty list, whereas an attachment that was counted but
    // cannot be opened throws.
    if (libpff_message_get_number_of_attachments(item_.get(), &count, &error) != 1)
        return attachments;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* attachment = nullptr;
        if (libpff_message_get_attachment(item_.get(), i, &attachment, &error) != 1)
            ThrowRead(error, "an attachment of an item cannot be read");
        attachments.push_back(std::make_unique<ItemProperties>(Shared(Item(attachment)), 0,
                                                               Kind::Attachment, storeCodePage_));
    }
    return attachments;
}

std::unique_ptr<msg::PropertyStore> ItemProperties::AttachedMessage() const
{
    int type = 0;
    // Null for anything but an attachment kept as an item, so callers can ask without checking
    // first.
    if (kind_ != Kind::Attachment || libpff_attachment_get_type(item_.get(), &type, nullptr) != 1 ||
        type != LIBPFF_ATTACHMENT_TYPE_ITEM)
        return nullptr;
    ErrorSlot error;
    libpff_item_t* message = nullptr;
    if (libpff_attachment_get_item(item_.get(), &message, &error) != 1)
        ThrowRead(error, "an attached message cannot be read");
    // As a Message it can list recipients and attachments of its own, to any depth.
    return std::make_unique<ItemProperties>(Shared(Item(message)), 0, Kind::Message,
                                            storeCodePage_);
}

}  // namespace pst
