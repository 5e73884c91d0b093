#pragma once
// The MAPI properties of one Outlook object (a message, a recipient, an attachment or an embedded
// message), whatever holds them: a .msg file's storage or an item of an Outlook data file. The
// conversion reads every message through this one interface. Any thread; one store and what it
// hands out serve one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "msg/byte_source.h"

namespace msg {

class StringCodePages;

class PropertyStore {
public:
    virtual ~PropertyStore() = default;

    // Fixed-size values, when present with the type asked for.
    virtual std::optional<std::uint32_t> Long(std::uint16_t id) const = 0;
    // A FILETIME (100 ns ticks since 1601-01-01 UTC).
    virtual std::optional<std::uint64_t> Time(std::uint16_t id) const = 0;
    // The stored bytes of a variable-size property of exactly that type. Throws ReadError when
    // it is there but cannot be read.
    virtual std::optional<std::string> Raw(std::uint16_t id, std::uint16_t type) const = 0;
    // A PT_BINARY property, to read piece by piece; null when absent.
    virtual std::unique_ptr<ByteSource> BinaryStream(std::uint16_t id) const = 0;

    // The message's recipients and attachments, in their stored order.
    virtual std::vector<std::unique_ptr<PropertyStore>> Recipients() const = 0;
    virtual std::vector<std::unique_ptr<PropertyStore>> Attachments() const = 0;
    // Of an attachment: the message it holds; null when it holds none.
    virtual std::unique_ptr<PropertyStore> AttachedMessage() const = 0;

    // A string property as UTF-8: PT_UNICODE, else PT_STRING8 in the first of codePages that holds
    // it. Empty strings count as absent.
    std::optional<std::string> Text(std::uint16_t id, StringCodePages& codePages) const;
    // A PT_BINARY property, or the raw bytes of a PT_STRING8 one.
    std::optional<std::string> Bytes(std::uint16_t id) const;
};

}  // namespace msg
