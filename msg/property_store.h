#pragma once
// The MAPI properties of one storage of a .msg file (the message itself, a recipient, an
// attachment or an embedded message): fixed-size values from the properties stream, variable ones
// from their own streams. Any thread; one store serves one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "msg/compound_file.h"

namespace msg {

class StringCodePages;

// How many bytes precede the property entries in a storage's properties stream.
enum class PropertiesHeader : std::size_t {
    TopLevelMessage = 32,
    EmbeddedMessage = 24,
    RecipientOrAttachment = 8,
};

class PropertyStore {
public:
    // Throws ReadError when the storage has no readable properties stream.
    PropertyStore(Storage storage, PropertiesHeader header);

    const Storage& Container() const { return storage_; }

    // Fixed-size values, when present with the type asked for.
    std::optional<std::uint32_t> Long(std::uint16_t id) const;
    // A FILETIME (100 ns ticks since 1601-01-01 UTC).
    std::optional<std::uint64_t> Time(std::uint16_t id) const;

    // A string property as UTF-8: PT_UNICODE, else PT_STRING8 in the first of codePages that holds
    // it. Empty strings count as absent.
    std::optional<std::string> Text(std::uint16_t id, StringCodePages& codePages) const;
    // A PT_BINARY property, or the raw bytes of a PT_STRING8 one.
    std::optional<std::string> Bytes(std::uint16_t id) const;
    // A PT_BINARY property's stream, to read piece by piece; null when absent.
    GObjectPtr<GsfInput> BinaryStream(std::uint16_t id) const;

private:
    std::optional<std::uint64_t> Fixed(std::uint16_t id, std::uint16_t type) const;
    std::optional<std::string> StreamBytes(std::uint16_t id, std::uint16_t type) const;

    Storage storage_;
    std::string fixed_;  // the property entries, 16 bytes each
};

// The name of the stream that holds property id of the given type: __substg1.0_IIIITTTT.
std::string PropertyStreamName(std::uint16_t id, std::uint16_t type);

}  // namespace msg
