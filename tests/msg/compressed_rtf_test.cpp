// The compressed RTF reader against the published worked examples, the fixture writer's own
// output, and damaged headers.

#include <gtest/gtest.h>

#include <string>

#include "msg/compressed_rtf.h"
#include "msg/read_error.h"
#include "tests/msg/msg_builder.h"

namespace {

// Takes ints because values above 0x7F would not fit a signed char in a braced list. Appending one
// at a time keeps zero bytes, which a string literal's length would stop at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values) bytes += static_cast<char>(value);
    return bytes;
}

struct Vector {
    const char* Name;
    std::string Compressed;
    std::string Rtf;
};

class CompressedRtfVectors : public testing::TestWithParam<Vector> {};

TEST_P(CompressedRtfVectors, DecompressToTheOriginal)
{
    EXPECT_EQ(msg::DecompressRtf(GetParam().Compressed), GetParam().Rtf);
}

// The byte lists check the reader independently of the fixture writer. The two fixture_writer
// cases go through both, which shows that they agree.
INSTANTIATE_TEST_SUITE_P(Examples, CompressedRtfVectors, testing::Values(
    // Literals with a reference into the initial dictionary.
    Vector{"simple",
        Bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5,
               0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42,
               0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0,
               0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0}),
        "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
    // A reference that overlaps the bytes it is writing.
    Vector{"crossing_the_write_position",
        Bytes({0x1a, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xe2, 0xd4,
               0x4b, 0x51, 0x41, 0x00, 0x04, 0x20, 0x57, 0x58, 0x59, 0x5a, 0x0d, 0x6e, 0x7d, 0x01,
               0x0e, 0xb0}),
        "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}"},
    Vector{"uncompressed",
        Bytes({0x2e, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x4d, 0x45, 0x4c, 0x41, 0x00, 0x00,
               0x00, 0x00}) + "{\\rtf1\\ansi\\ansicpg1252\\pard test}",
        "{\\rtf1\\ansi\\ansicpg1252\\pard test}"},
    Vector{"fixture_writer", msgfixture::CompressRtf("{\\rtf1\\ansi\\fromhtml1 <p>x</p>}"),
        "{\\rtf1\\ansi\\fromhtml1 <p>x</p>}"},
    Vector{"fixture_writer_whole_runs", msgfixture::CompressRtf("{\\rtf1 ABCDEFGHIJKLMN}"),
        "{\\rtf1 ABCDEFGHIJKLMN}"}),
    [](const auto& info) { return std::string(info.param.Name); });

class DamagedCompressedRtf : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(DamagedCompressedRtf, IsRefused)
{
    // Another exception type fails the test as well as none at all.
    EXPECT_THROW(msg::DecompressRtf(GetParam().second), msg::ReadError);
}

// Flips a single bit, so the byte is sure to differ and the length stays the same. at must lie
// inside the string.
std::string WithByteFlipped(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
    return bytes;
}

// Byte 9 lies in the header field that tells the kind, and byte 20 lies past the 16-byte header,
// so there the contents no longer match their checksum. The last input has a whole header whose
// first field, 2, is less than the header itself takes.
INSTANTIATE_TEST_SUITE_P(Inputs, DamagedCompressedRtf, testing::Values(
    std::pair<const char*, std::string>{"short_header", Bytes({0x10, 0x00, 0x00})},
    std::pair<const char*, std::string>{"unknown_kind",
        WithByteFlipped(msgfixture::CompressRtf("{\\rtf1 x}"), 9)},
    std::pair<const char*, std::string>{"bad_checksum",
        WithByteFlipped(msgfixture::CompressRtf("{\\rtf1 x}"), 20)},
    std::pair<const char*, std::string>{"size_below_header",
        Bytes({0x02, 0x00, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0, 0, 0, 0})}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(CompressedRtf, OutputStopsAtTheDeclaredSize)
{
    std::string compressed = msgfixture::CompressRtf("{\\rtf1 0123456789}");
    // The text is 18 characters long, so the higher bytes of this little-endian field are already
    // zero and the low byte alone sets the size to 5. The checksum must not cover this field,
    // since output is expected here and not a ReadError.
    compressed[4] = 5;  // RAWSIZE
    EXPECT_EQ(msg::DecompressRtf(compressed), "{\\rtf");
}

}  // namespace
