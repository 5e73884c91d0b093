/*
 * Plain constants in two sizes: the 16-bit types and identifiers that PropertyStore's getters
 * take, and the 32-bit values that its Long results are compared with. MAPI joins identifier and
 * type into one 32-bit tag, so a Unicode subject is 0x0037001F; here the halves stay apart, and
 * one identifier can be asked for under several types.
 */
#pragma once
// The MAPI property identifiers and types this converter reads.

#include <cstdint>

namespace msg {

namespace type {
constexpr std::uint16_t kLong = 0x0003;
constexpr std::uint16_t kBoolean = 0x000B;
// An embedded message is stored under kAttachData with this type, ordinary attachment bytes under
// the same identifier as kBinary.
constexpr std::uint16_t kObject = 0x000D;
// Bytes in a code page that the type does not name, which is why PropertyStore::Text needs
// StringCodePages for it.
constexpr std::uint16_t kString8 = 0x001E;
constexpr std::uint16_t kUnicode = 0x001F;
constexpr std::uint16_t kSystemTime = 0x0040;
constexpr std::uint16_t kBinary = 0x0102;
}  // namespace type

namespace tag {
// Message
constexpr std::uint16_t kMessageClass = 0x001A;
constexpr std::uint16_t kSubject = 0x0037;
constexpr std::uint16_t kClientSubmitTime = 0x0039;
constexpr std::uint16_t kSentRepresentingName = 0x0042;
constexpr std::uint16_t kSentRepresentingAddressType = 0x0064;
constexpr std::uint16_t kSentRepresentingEmailAddress = 0x0065;
constexpr std::uint16_t kTransportMessageHeaders = 0x007D;
constexpr std::uint16_t kSenderName = 0x0C1A;
constexpr std::uint16_t kSenderAddressType = 0x0C1E;
constexpr std::uint16_t kSenderEmailAddress = 0x0C1F;
constexpr std::uint16_t kMessageDeliveryTime = 0x0E06;
constexpr std::uint16_t kMessageFlags = 0x0E07;
constexpr std::uint16_t kLastVerbExecuted = 0x1081;
constexpr std::uint16_t kFlagStatus = 0x1090;
constexpr std::uint16_t kBody = 0x1000;
// Holds compressed RTF, which must be expanded before the functions of rtf_html can read it.
constexpr std::uint16_t kRtfCompressed = 0x1009;
// Stored as kBinary or as a string; PropertyStore::Bytes accepts kBinary and kString8.
constexpr std::uint16_t kHtml = 0x1013;
constexpr std::uint16_t kInternetMessageId = 0x1035;
constexpr std::uint16_t kInternetReferences = 0x1039;
constexpr std::uint16_t kInReplyToId = 0x1042;
constexpr std::uint16_t kCreationTime = 0x3007;
constexpr std::uint16_t kLastModificationTime = 0x3008;
constexpr std::uint16_t kInternetCodePage = 0x3FDE;
constexpr std::uint16_t kMessageLocaleId = 0x3FF1;
constexpr std::uint16_t kMessageCodePage = 0x3FFD;
constexpr std::uint16_t kSenderSmtpAddress = 0x5D01;
constexpr std::uint16_t kSentRepresentingSmtpAddress = 0x5D02;
// Recipient
constexpr std::uint16_t kRecipientType = 0x0C15;
constexpr std::uint16_t kDisplayName = 0x3001;
constexpr std::uint16_t kAddressType = 0x3002;
// An SMTP address only if kAddressType says so; for type EX it is an Exchange directory name.
constexpr std::uint16_t kEmailAddress = 0x3003;
constexpr std::uint16_t kSmtpAddress = 0x39FE;
// Attachment
constexpr std::uint16_t kAttachData = 0x3701;
constexpr std::uint16_t kAttachFileName = 0x3704;
constexpr std::uint16_t kAttachMethod = 0x3705;
constexpr std::uint16_t kAttachLongFileName = 0x3707;
constexpr std::uint16_t kAttachMimeTag = 0x370E;
constexpr std::uint16_t kAttachContentId = 0x3712;
}  // namespace tag

// PR_RECIPIENT_TYPE values.
constexpr std::uint32_t kRecipientTo = 1;
constexpr std::uint32_t kRecipientCc = 2;
constexpr std::uint32_t kRecipientBcc = 3;

// PR_MESSAGE_FLAGS bits, PR_FLAG_STATUS and PR_LAST_VERB_EXECUTED values.
constexpr std::uint32_t kMessageFlagRead = 0x0001;
// A whole value to compare for equality, unlike the read bit above.
constexpr std::uint32_t kFollowUpFlagged = 2;
constexpr std::uint32_t kVerbReplyToSender = 102;
constexpr std::uint32_t kVerbReplyToAll = 103;
constexpr std::uint32_t kVerbForward = 104;

// PR_ATTACH_METHOD values.
constexpr std::uint32_t kAttachByValue = 1;
constexpr std::uint32_t kAttachEmbeddedMessage = 5;

}  // namespace msg
