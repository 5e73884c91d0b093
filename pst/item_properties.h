#pragma once
// The properties of one item of an Outlook data file, as the .msg conversion reads them: a
// message, a recipient (one record set of the message's recipients item), an attachment, or the
// message an attachment holds. Any thread; an item and what it hands out serve one thread at a
// time, the thread that owns the file they come from.

#include <memory>

#include "msg/property_store.h"
#include "pst/pff_handles.h"

namespace pst {

class ItemProperties : public msg::PropertyStore {
public:
    enum class Kind { Message, Recipient, Attachment };

    // The properties of item's record set number set; item is shared with what holds the same
    // item (the recipients of one message). storeCodePage: the code page of the file's 8-bit
    // strings, which a message that names none of its own is read in; 0 when unknown.
    ItemProperties(std::shared_ptr<libpff_item_t> item, int set, Kind kind,
                   std::uint32_t storeCodePage);

    std::optional<std::uint32_t> Long(std::uint16_t id) const override;
    std::optional<std::uint64_t> Time(std::uint16_t id) const override;
    std::optional<std::string> Raw(std::uint16_t id, std::uint16_t type) const override;
    std::unique_ptr<msg::ByteSource> BinaryStream(std::uint16_t id) const override;
    std::vector<std::unique_ptr<msg::PropertyStore>> Recipients() const override;
    std::vector<std::unique_ptr<msg::PropertyStore>> Attachments() const override;
    std::unique_ptr<msg::PropertyStore> AttachedMessage() const override;

private:
    // The entry of that property; null when the item has none. Throws msg::ReadError.
    RecordEntry Entry(std::uint16_t id, std::uint16_t type) const;
    // Of an attachment: whether its bytes are kept as its data (not a message nor a reference).
    bool HoldsData() const;

    std::shared_ptr<libpff_item_t> item_;
    int set_;
    Kind kind_;
    std::uint32_t storeCodePage_;
};

// An item of the file as a shared handle.
std::shared_ptr<libpff_item_t> Shared(Item item);

}  // namespace pst
