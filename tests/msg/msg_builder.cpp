/*
 * Turns message fixtures held in memory into the bytes of a compound file. The Properties setters
 * encode each value as it will be stored; WriteProperties then puts fixed-size values into a
 * storage's table and longer ones into streams of their own, and WriteMessage applies this to the
 * message, its recipients and its attachments, calling itself for an attached message. WriteFile
 * owns the libgsf objects around that work and copies the result out once the root is closed. A
 * storage has to be closed after its children and before its parent.
 */
#include "tests/msg/msg_builder.h"

#include <glib.h>
#include <gsf/gsf.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "msg/compressed_rtf.h"

namespace msgfixture {
namespace {

// Two 4-byte next ids and two 4-byte counts follow 8 zero bytes, which makes 24; a top-level
// message adds 8 more zero bytes.
constexpr std::size_t kTopLevelHeader = 32;
constexpr std::size_t kEmbeddedHeader = 24;
constexpr std::size_t kChildHeader = 8;
constexpr std::uint32_t kReadableWritable = 0x6;
// Seconds from 1601-01-01, where file times start, to 1970-01-01.
constexpr std::int64_t kFileTimeToUnixSeconds = 11644473600;

// The lowest byte goes first and bytes beyond width are dropped: 0x1234 in width 4 becomes 34 12
// 00 00. Width must not exceed 8, the size of value.
std::string LittleEndian(std::uint64_t value, std::size_t width)
{
    std::string bytes(width, '\0');
    for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// A type not listed here counts as fixed and its Value goes straight into the 16-byte table row,
// so a new variable-size type must be added to the list or the rows after it shift.
bool IsFixed(std::uint16_t propertyType)
{
    return propertyType != type::kString8 && propertyType != type::kUnicode &&
           propertyType != type::kBinary && propertyType != type::kObject;
}

std::string StreamName(std::uint16_t id, std::uint16_t propertyType)
{
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", id, propertyType);
    return name;
}

std::string ChildName(const char* prefix, std::size_t index)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%08zX", prefix, index);
    return name;
}

void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

void WriteStream(GsfOutfile* storage, const std::string& name, const std::string& bytes)
{
    GsfOutput* stream = gsf_outfile_new_child(storage, name.c_str(), FALSE);
    if (!stream) throw std::runtime_error("cannot create stream " + name);
    gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
    gsf_output_close(stream);
    g_object_unref(stream);
}

GsfOutfile* NewStorage(GsfOutfile* parent, const std::string& name)
{
    GsfOutput* storage = gsf_outfile_new_child(parent, name.c_str(), TRUE);
    if (!storage) throw std::runtime_error("cannot create storage " + name);
    return GSF_OUTFILE(storage);
}

void CloseStorage(GsfOutfile* storage)
{
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
}

// Each row takes 16 bytes: the tag, the flags, and 8 bytes of value or size. Id 0x0037 with type
// 0x001F makes the tag 0x0037001F, stored as 1F 00 37 00.
void WriteProperties(GsfOutfile* storage, const Properties& properties, std::string header)
{
    std::string table = std::move(header);
    for (const Property& property : properties.All()) {
        table += LittleEndian(static_cast<std::uint32_t>(property.Id) << 16 | property.Type, 4);
        table += LittleEndian(kReadableWritable, 4);
        if (IsFixed(property.Type)) {
            table += property.Value;
            continue;
        }
        // The size counts the terminator that Unicode and String8 append.
        table += LittleEndian(property.Value.size(), 4) + LittleEndian(0, 4);
        if (property.Type != type::kObject) {
            WriteStream(storage, StreamName(property.Id, property.Type), property.Value);
        }
    }
    WriteStream(storage, "__properties_version1.0", table);
}

void WriteMessage(GsfOutfile* storage, const MessageFixture& message, bool embedded)
{
    std::string header = LittleEndian(0, 8);
    // Children are numbered from 0, so the next free id equals the count; two recipients and one
    // attachment give 2, 1, 2, 1.
    header += LittleEndian(message.Recipients.size(), 4) + LittleEndian(message.Attachments.size(), 4);
    header += LittleEndian(message.Recipients.size(), 4) + LittleEndian(message.Attachments.size(), 4);
    header.resize(embedded ? kEmbeddedHeader : kTopLevelHeader, '\0');
    WriteProperties(storage, message.Props, header);
    for (std::size_t i = 0; i < message.Recipients.size(); ++i) {
        GsfOutfile* recipient = NewStorage(storage, ChildName("__recip_version1.0_#", i));
        WriteProperties(recipient, message.Recipients[i], std::string(kChildHeader, '\0'));
        CloseStorage(recipient);
    }
    for (std::size_t i = 0; i < message.Attachments.size(); ++i) {
        const AttachmentFixture& attached = message.Attachments[i];
        GsfOutfile* attachment = NewStorage(storage, ChildName("__attach_version1.0_#", i));
        WriteProperties(attachment, attached.Props, std::string(kChildHeader, '\0'));
        if (attached.Embedded) {
            GsfOutfile* inner = NewStorage(attachment, StreamName(tag::kAttachData, type::kObject));
            WriteMessage(inner, *attached.Embedded, true);
            CloseStorage(inner);
        }
        CloseStorage(attachment);
    }
}

template <typename Fill>
std::string WriteFile(Fill fill)
{
    InitialiseOnce();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    fill(root);
    // Closing the root completes the compound file, so the memory output is read only after this.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    const auto* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    // The bytes belong to the memory output and are copied before it is released.
    std::string file(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(gsf_output_size(memory)));
    g_object_unref(memory);
    return file;
}

}  // namespace

Properties& Properties::Long(std::uint16_t id, std::uint32_t value)
{
    // The 4-byte value is zero-extended to fill the row's 8-byte value field.
    properties_.push_back({id, type::kLong, LittleEndian(value, 8)});
    return *this;
}

Properties& Properties::Time(std::uint16_t id, std::int64_t unixSeconds)
{
    // File times count ticks of 100 nanoseconds: Unix second 0 becomes 116444736000000000.
    const auto ticks = static_cast<std::uint64_t>(unixSeconds + kFileTimeToUnixSeconds) * 10000000;
    properties_.push_back({id, type::kSystemTime, LittleEndian(ticks, 8)});
    return *this;
}

Properties& Properties::Unicode(std::uint16_t id, std::string_view utf8)
{
    glong units = 0;
    // The unit count leaves out the terminator, so two zero bytes are added below; é is stored as
    // E9 00 00 00. Malformed input returns null.
    gunichar2* utf16 = g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr, &units, nullptr);
    if (!utf16) throw std::invalid_argument("not UTF-8");
    std::string bytes;
    for (glong i = 0; i < units; ++i) bytes += LittleEndian(utf16[i], 2);
    g_free(utf16);
    properties_.push_back({id, type::kUnicode, bytes + std::string(2, '\0')});
    return *this;
}

Properties& Properties::String8(std::uint16_t id, std::string_view bytes)
{
    properties_.push_back({id, type::kString8, std::string(bytes) + '\0'});
    return *this;
}

Properties& Properties::Binary(std::uint16_t id, std::string bytes)
{
    properties_.push_back({id, type::kBinary, std::move(bytes)});
    return *this;
}

std::string WriteMsg(const MessageFixture& message)
{
    return WriteFile([&](GsfOutfile* root) { WriteMessage(root, message, false); });
}

std::string WriteCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams)
{
    return WriteFile([&](GsfOutfile* root) {
        for (const auto& [name, bytes] : streams) WriteStream(root, name, bytes);
    });
}

std::string CompressRtf(std::string_view rtf)
{
    constexpr std::size_t kDictionaryStart = 207;
    constexpr std::size_t kDictionarySize = 4096;
    std::string contents;
    std::size_t i = 0;
    for (;;) {
        // Each run is a control byte and up to eight tokens, a clear bit marking a literal, so
        // eight literals need a zero control byte. A length that is a multiple of 8 still gets a
        // last run, with no literals and a control byte of 1.
        const std::size_t literals = std::min<std::size_t>(8, rtf.size() - i);
        if (literals == 8) {
            contents += '\0';
            contents.append(rtf.substr(i, 8));
            i += 8;
            continue;
        }
        // The last run: its literals, then a reference to the write position, which ends the data.
        contents += static_cast<char>(1 << literals);
        contents.append(rtf.substr(i, literals));
        // For 10 bytes of rtf the last run holds 2 literals, its control byte is 4 and end is 217,
        // written as 0D 90: the position in the upper 12 bits, a length field of 0 in the lower 4.
        const std::size_t end = (kDictionaryStart + rtf.size()) % kDictionarySize;
        contents += static_cast<char>(end >> 4);
        contents += static_cast<char>((end & 0xF) << 4);
        break;
    }
    // The first field counts what follows it, the other 12 header bytes and the contents: 26 for
    // those 10 bytes. The checksum covers the contents alone.
    return LittleEndian(contents.size() + 12, 4) + LittleEndian(rtf.size(), 4) +
           LittleEndian(0x75465A4C, 4) + LittleEndian(msg::CompressedRtfCrc(contents), 4) + contents;
}

MessageFixture TypicalMessage(int number, std::size_t attachmentSize)
{
    MessageFixture message;
    const std::string n = std::to_string(number);
    message.Props.Unicode(tag::kSubject, "Quarterly report " + n)
        .Unicode(tag::kSenderName, "Ann Example")
        .Unicode(tag::kSenderSmtpAddress, "ann@example.org")
        .Time(tag::kClientSubmitTime, 1700000000 + number)
        .Unicode(tag::kInternetMessageId, "<report-" + n + "@example.org>")
        .Unicode(tag::kBody, "Hello,\r\n\r\nthe report for period " + n + " is attached.\r\n\r\nAnn\r\n")
        .Binary(tag::kHtml, "<html><body><p>Hello,</p><p>the report for period " + n +
                                " is attached.</p><p>Ann</p></body></html>")
        .Long(tag::kInternetCodePage, 65001);
    message.Recipients.push_back(Properties()
        .Long(tag::kRecipientType, 1).Unicode(tag::kDisplayName, "Bob Example")
        .Unicode(tag::kSmtpAddress, "bob@example.org"));
    message.Recipients.push_back(Properties()
        .Long(tag::kRecipientType, 2).Unicode(tag::kDisplayName, "Carol Example")
        .Unicode(tag::kSmtpAddress, "carol@example.org"));
    std::string data(attachmentSize, '\0');
    // The seed depends on number alone, so the same arguments give the same attachment on each
    // run. A state of zero would stay zero, hence the nonzero constant.
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(number);
    for (char& byte : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    message.Attachments.push_back({Properties()
        .Long(tag::kAttachMethod, 1).Unicode(tag::kAttachLongFileName, "report-" + n + ".pdf")
        .Unicode(tag::kAttachFileName, "REPORT~1.PDF").Binary(tag::kAttachData, std::move(data)),
        nullptr});
    return message;
}

}  // namespace msgfixture
