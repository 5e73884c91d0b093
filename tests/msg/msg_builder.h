#pragma once
// Writes .msg files property by property with libgsf's compound file writer, for the tests, the
// fuzz seeds and the benchmark. Any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msg/property_tags.h"

namespace msgfixture {

// The fixtures name properties with the converter's own identifiers.
namespace type = msg::type;
namespace tag = msg::tag;

struct Property {
    std::uint16_t Id;
    std::uint16_t Type;
    std::string Value;  // fixed types: 8 little-endian bytes; others: the stream's bytes
};

// The properties of one storage.
class Properties {
public:
    Properties& Long(std::uint16_t id, std::uint32_t value);
    Properties& Time(std::uint16_t id, std::int64_t unixSeconds);
    Properties& Unicode(std::uint16_t id, std::string_view utf8);    // stored as UTF-16 LE
    Properties& String8(std::uint16_t id, std::string_view bytes);   // stored as they are
    Properties& Binary(std::uint16_t id, std::string bytes);

    const std::vector<Property>& All() const { return properties_; }

private:
    std::vector<Property> properties_;
};

struct MessageFixture;

struct AttachmentFixture {
    Properties Props;
    std::shared_ptr<MessageFixture> Embedded;  // an attached message (set PR_ATTACH_METHOD to 5)
};

struct MessageFixture {
    Properties Props;
    std::vector<Properties> Recipients;
    std::vector<AttachmentFixture> Attachments;
};

// The .msg file's bytes.
std::string WriteMsg(const MessageFixture& message);

// A compound file holding just these streams in its root storage.
std::string WriteCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams);

// A valid compressed RTF property value for rtf, made of literals only.
std::string CompressRtf(std::string_view rtf);

// Typical messages, as the benchmark and the fuzz seeds use them: a plain and HTML body, two
// recipients and one attachment of attachmentSize bytes.
MessageFixture TypicalMessage(int number, std::size_t attachmentSize);

}  // namespace msgfixture
