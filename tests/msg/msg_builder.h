#pragma once
// Writes .msg files property by property with libgsf's compound file writer, for the tests, the
// fuzz seeds and the benchmark. Any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace msgfixture {

// MAPI property types and the identifiers the fixtures use.
namespace type {
constexpr std::uint16_t kLong = 0x0003;
constexpr std::uint16_t kObject = 0x000D;
constexpr std::uint16_t kString8 = 0x001E;
constexpr std::uint16_t kUnicode = 0x001F;
constexpr std::uint16_t kSystemTime = 0x0040;
constexpr std::uint16_t kBinary = 0x0102;
}  // namespace type

namespace tag {
constexpr std::uint16_t kSubject = 0x0037;
constexpr std::uint16_t kClientSubmitTime = 0x0039;
constexpr std::uint16_t kSentRepresentingName = 0x0042;
constexpr std::uint16_t kTransportMessageHeaders = 0x007D;
constexpr std::uint16_t kSenderName = 0x0C1A;
constexpr std::uint16_t kSenderAddressType = 0x0C1E;
constexpr std::uint16_t kSenderEmailAddress = 0x0C1F;
constexpr std::uint16_t kMessageDeliveryTime = 0x0E06;
constexpr std::uint16_t kBody = 0x1000;
constexpr std::uint16_t kRtfCompressed = 0x1009;
constexpr std::uint16_t kHtml = 0x1013;
constexpr std::uint16_t kInternetMessageId = 0x1035;
constexpr std::uint16_t kInternetReferences = 0x1039;
constexpr std::uint16_t kInReplyToId = 0x1042;
constexpr std::uint16_t kCreationTime = 0x3007;
constexpr std::uint16_t kInternetCodePage = 0x3FDE;
constexpr std::uint16_t kMessageCodePage = 0x3FFD;
constexpr std::uint16_t kSenderSmtpAddress = 0x5D01;
constexpr std::uint16_t kRecipientType = 0x0C15;
constexpr std::uint16_t kDisplayName = 0x3001;
constexpr std::uint16_t kAddressType = 0x3002;
constexpr std::uint16_t kEmailAddress = 0x3003;
constexpr std::uint16_t kSmtpAddress = 0x39FE;
constexpr std::uint16_t kAttachData = 0x3701;
constexpr std::uint16_t kAttachFileName = 0x3704;
constexpr std::uint16_t kAttachMethod = 0x3705;
constexpr std::uint16_t kAttachLongFileName = 0x3707;
constexpr std::uint16_t kAttachMimeTag = 0x370E;
constexpr std::uint16_t kAttachContentId = 0x3712;
}  // namespace tag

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

struct MessageSpec;

struct AttachmentSpec {
    Properties Props;
    std::shared_ptr<MessageSpec> Embedded;  // an attached message (set PR_ATTACH_METHOD to 5)
};

struct MessageSpec {
    Properties Props;
    std::vector<Properties> Recipients;
    std::vector<AttachmentSpec> Attachments;
};

// The .msg file's bytes.
std::string WriteMsg(const MessageSpec& message);

// A compound file holding just these streams in its root storage.
std::string WriteCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams);

// A valid compressed RTF property value for rtf, made of literals only.
std::string CompressRtf(std::string_view rtf);

// Typical messages, as the benchmark and the fuzz seeds use them: a plain and HTML body, two
// recipients and one attachment of attachmentSize bytes.
MessageSpec TypicalMessage(int number, std::size_t attachmentSize);

}  // namespace msgfixture
