#pragma once
// The properties of one storage of a .msg file (the message itself, a recipient, an attachment or
// an embedded message): fixed-size values from the properties stream, variable ones from their own
// streams, recipients and attachments from the child storages. Any thread; one store serves one
// thread at a time.

#include <cstddef>
#include <string>
#include <string_view>

#include "msg/compound_file.h"
#include "msg/property_store.h"

namespace msg {

// How many bytes precede the property entries in a storage's properties stream.
enum class PropertiesHeader : std::size_t {
    TopLevelMessage = 32,
    EmbeddedMessage = 24,
    RecipientOrAttachment = 8,
};

class StorageProperties : public PropertyStore {
public:
    // Throws ReadError when the storage has no readable properties stream.
    StorageProperties(Storage storage, PropertiesHeader header);

    std::optional<std::uint32_t> Long(std::uint16_t id) const override;
    std::optional<std::uint64_t> Time(std::uint16_t id) const override;
    std::optional<std::string> Raw(std::uint16_t id, std::uint16_t type) const override;
    std::unique_ptr<ByteSource> BinaryStream(std::uint16_t id) const override;
    std::vector<std::unique_ptr<PropertyStore>> Recipients() const override;
    std::vector<std::unique_ptr<PropertyStore>> Attachments() const override;
    std::unique_ptr<PropertyStore> AttachedMessage() const override;

private:
    std::optional<std::uint64_t> Fixed(std::uint16_t id, std::uint16_t type) const;
    // The child storages whose names start with prefix, in the order of their names.
    std::vector<std::unique_ptr<PropertyStore>> Children(const std::string& prefix) const;

    Storage storage_;
    std::string fixed_;  // the property entries, 16 bytes each
};

// The name of the stream that holds property id of the given type: __substg1.0_IIIITTTT, held
// in place (every property looked up has one, and a std::string of it would take the heap).
class PropertyStreamName {
public:
    PropertyStreamName(std::uint16_t id, std::uint16_t type);
    operator std::string_view() const { return {chars_, sizeof chars_}; }

private:
    char chars_[20];
};

}  // namespace msg
