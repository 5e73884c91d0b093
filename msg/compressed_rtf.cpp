/*
 * Turns a compressed RTF body into plain RTF text. DecompressRtf reads the four header fields,
 * cuts the contents to the declared size, then either returns stored text as it is or checks the
 * checksum and hands the contents to Expand. Expand rebuilds the text from literal bytes and
 * references into a circular dictionary, which each output byte also enters. No state outlives a
 * call but the constant checksum table.
 */
#include "msg/compressed_rtf.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "msg/read_error.h"

namespace msg {
namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr std::size_t kDictionarySize = 4096;
constexpr std::size_t kGrowthLimit = 16;

// The dictionary's initial contents, which references may point into from the first byte on.
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

std::uint32_t ReadLittleEndian32(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Goes from the last byte down to the first, so 4C 5A 46 75 gives 0x75465A4C.
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::string Expand(std::string_view data, std::size_t outputLimit)
{
    std::array<char, kDictionarySize> dictionary{};
    std::copy(kInitialDictionary.begin(), kInitialDictionary.end(), dictionary.begin());
    // Output enters the dictionary just after the initial text; references count on that position.
    std::size_t writePosition = kInitialDictionary.size();
    std::string output;
    output.reserve(std::min(outputLimit, data.size() * 4));
    auto emit = [&](char byte) {
        output += byte;
        dictionary[writePosition] = byte;
        writePosition = (writePosition + 1) % kDictionarySize;
    };
    std::size_t in = 0;
    while (in < data.size() && output.size() < outputLimit) {
        const auto control = static_cast<unsigned char>(data[in++]);
        for (int bit = 0; bit < 8 && output.size() < outputLimit; ++bit) {
            if (in >= data.size()) return output;
            // Control bits go from the lowest up: 0x04 means two literals, a reference, then five
            // literals.
            if (!(control >> bit & 1)) {
                emit(data[in++]);
                continue;
            }
            if (in + 2 > data.size()) throw ReadError("the compressed RTF body is cut off");
            const std::uint16_t reference = static_cast<unsigned char>(data[in]) << 8 |
                                            static_cast<unsigned char>(data[in + 1]);
            in += 2;
            // The upper 12 bits are a dictionary position, the lower 4 the length less 2: 0x0C25
            // copies 7 bytes from position 194.
            std::size_t offset = reference >> 4;
            const std::size_t length = (reference & 0xF) + 2;
            if (offset == writePosition) return output;  // the end marker
            // Copies byte by byte because a run may overlap what it writes: starting one position
            // behind writePosition, it repeats the last byte.
            for (std::size_t i = 0; i < length && output.size() < outputLimit; ++i) {
                emit(dictionary[offset]);
                offset = (offset + 1) % kDictionarySize;
            }
        }
    }
    return output;
}

}  // namespace

std::uint32_t CompressedRtfCrc(std::string_view contents)
{
    static constexpr std::array<std::uint32_t, 256> kTable = MakeCrcTable();
    std::uint32_t crc = 0;
    for (const char byte : contents) crc = kTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::string DecompressRtf(std::string_view compressed)
{
    if (compressed.size() < kHeaderSize) throw ReadError("the compressed RTF body is cut off");
    const std::uint32_t compressedSize = ReadLittleEndian32(compressed, 0);
    const std::uint32_t rawSize = ReadLittleEndian32(compressed, 4);
    const std::uint32_t kind = ReadLittleEndian32(compressed, 8);
    const std::uint32_t crc = ReadLittleEndian32(compressed, 12);
    // The declared size counts the 12 header bytes after its own field; a smaller value would wrap
    // round in the subtraction below.
    if (compressedSize < kHeaderSize - 4) throw ReadError("the compressed RTF body is damaged");
    std::string_view contents = compressed.substr(kHeaderSize);
    contents = contents.substr(0, compressedSize - (kHeaderSize - 4));
    if (kind == kUncompressed) return std::string(contents.substr(0, rawSize));
    if (kind != kCompressed) throw ReadError("the RTF body is compressed in an unknown way");
    if (CompressedRtfCrc(contents) != crc) throw ReadError("the compressed RTF body fails its checksum");
    // The declared size alone could ask for gigabytes: 1000 bytes of contents yield at most 20096,
    // whatever the header says.
    return Expand(contents, std::min<std::size_t>(rawSize, contents.size() * kGrowthLimit + 4096));
}

}  // namespace msg
