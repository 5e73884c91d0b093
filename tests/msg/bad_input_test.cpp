// Files that cannot be read as Outlook messages still reach the reader: a short message saying
// why, with the original file attached unchanged.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "msg/convert.h"
#include "tests/msg/mime_reader.h"
#include "tests/msg/msg_builder.h"

namespace {

namespace tag = msgfixture::tag;

// A 512-byte header comes before sector 0, so sector n starts at (n + 1) * kSectorSize: sector 0
// at 512, sector 3 at 2048. The offset sums below rely on this.
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kFirstDirectorySectorOffset = 0x30;
constexpr std::size_t kFirstFatSectorOffset = 0x4C;  // the first DIFAT entry in the header
constexpr std::size_t kSectorShiftOffset = 0x1E;
constexpr std::size_t kFatSectorCountOffset = 0x2C;
constexpr std::size_t kFirstMiniFatSectorOffset = 0x3C;
// Four entries fill a 512-byte sector, which is how FindEntry turns a place in the file into an
// entry index.
constexpr std::size_t kDirectoryEntrySize = 128;
// The left and child fields hold entry indexes, not file offsets, so a test that patches them
// needs DirectoryEntry::Index.
constexpr std::size_t kEntryLeftOffset = 68;
constexpr std::size_t kEntryChildOffset = 76;
constexpr std::size_t kEntryStartOffset = 116;
constexpr std::size_t kEntrySizeOffset = 120;
// Smaller values are taken as sector numbers by FindEntry, so its walk stops at this mark and at
// anything above it.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// Little-endian: the loop starts at the highest byte and shifts it up, so 01 02 00 00 gives 0x201.
// The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the other bits.
// There is no bounds check, so at + 3 must lie inside the file.
std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Overwrites four bytes in place, lowest first, so the file keeps its length and other offsets
// stay valid.
void Write32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where the allocation table entry of sector lies in the file (first FAT sector only).
std::size_t FatEntryOffset(const std::string& file, std::uint32_t sector)
{
    // With the first FAT sector at 0, the entry of sector 5 is at (0 + 1) * 512 + 4 * 5 = 532. One
    // table sector holds 128 entries, so sector must be below 128.
    return (Read32(file, kFirstFatSectorOffset) + 1) * kSectorSize + 4 * sector;
}

// Offset is where to patch the entry itself; Index is what other entries use to point at it.
struct DirectoryEntry {
    std::size_t Offset;  // in the file
    std::uint32_t Index;
};

// The directory entry called name (directory sectors found through the first FAT sector only, as
// the small fixtures have).
DirectoryEntry FindEntry(const std::string& file, const std::string& name)
{
    // Counts each slot along the chain, whether its name matches or not, because an entry's index
    // is its position in the whole directory.
    std::uint32_t index = 0;
    for (std::uint32_t sector = Read32(file, kFirstDirectorySectorOffset); sector < kEndOfChain;
         sector = Read32(file, FatEntryOffset(file, sector))) {
        for (std::size_t at = (sector + 1) * kSectorSize; at < (sector + 2) * kSectorSize;
             at += kDirectoryEntrySize, ++index) {
            std::string entryName;
            // Names are stored two bytes to a character, at most 32 characters. Taking only the
            // low byte is enough for the ASCII names looked up here.
            for (std::size_t i = 0; i + 1 < 64 && file[at + i] != '\0'; i += 2) entryName += file[at + i];
            if (entryName == name) return {at, index};
        }
    }
    // A misspelt name ends the test here instead of letting it patch some unrelated bytes.
    throw std::runtime_error("no directory entry " + name);
}

std::size_t EntryOffset(const std::string& file, const std::string& name)
{
    return FindEntry(file, name).Offset;
}

// Takes the file by value, so the caller's copy stays whole. field is an offset within the entry,
// and four bytes are written there.
std::string WithEntryField(std::string file, const std::string& name, std::size_t field,
                           std::uint32_t value)
{
    Write32(file, EntryOffset(file, name) + field, value);
    return file;
}

// The size decides how the data is stored. 100 or 300 bytes go into the mini stream in 64-byte
// pieces, while 20000 bytes get a chain of their own of 40 sectors (20000 / 512 rounded up), long
// enough to be broken in the middle.
std::string MessageWithAttachment(std::size_t size)
{
    msgfixture::MessageFixture message;
    message.Props.Unicode(tag::kSubject, "s").Unicode(tag::kBody, "b");
    message.Attachments.push_back({msgfixture::Properties().Unicode(tag::kAttachLongFileName, "a.bin")
        .Binary(tag::kAttachData, std::string(size, 'A')), nullptr});
    return msgfixture::WriteMsg(message);
}

// The longest sector chain of the file: the attachment's data.
std::uint32_t LongestChainStart(const std::string& file)
{
    // Keeps the scan inside the first FAT sector (128 entries) and to sector numbers that the
    // file's size allows.
    const std::size_t entries = std::min<std::size_t>(kSectorSize / 4, file.size() / kSectorSize);
    std::map<std::uint32_t, std::uint32_t> next;
    std::map<std::uint32_t, bool> pointedTo;
    for (std::uint32_t s = 0; s < entries; ++s) {
        next[s] = Read32(file, FatEntryOffset(file, s));
        // Sectors that another one leads to are marked, so that the next loop can start from chain
        // heads only.
        if (next[s] < entries) pointedTo[next[s]] = true;
    }
    std::uint32_t best = 0;
    std::size_t bestLength = 0;
    for (std::uint32_t s = 0; s < entries; ++s) {
        // Skips sectors in the middle of a chain, and those with no successor in range: free ones,
        // end marks and chains of a single sector.
        if (pointedTo[s] || next[s] >= entries) continue;
        std::size_t length = 1;
        // The bound on length ends the count even if the table holds a loop.
        for (std::uint32_t at = s; next[at] < entries && length < entries; at = next[at]) ++length;
        // On a tie the lowest sector wins. If no chain has two sectors, the result stays 0.
        if (length > bestLength) {
            best = s;
            bestLength = length;
        }
    }
    return best;
}

// Follows stepsIn links from start and overwrites the entry of the sector reached. With 0 that is
// start's own entry; with 5 it is the sixth sector's, so six sectors can still be read before the
// damage is met. The chain must be longer than stepsIn, since the links are followed unchecked.
std::string BreakChain(std::string file, std::uint32_t start, std::uint32_t stepsIn, std::uint32_t target)
{
    std::uint32_t at = start;
    for (std::uint32_t i = 0; i < stepsIn; ++i) at = Read32(file, FatEntryOffset(file, at));
    Write32(file, FatEntryOffset(file, at), target);
    return file;
}

struct BadFile {
    const char* Name;
    // A function, so that each file is built when its test runs and not when the tests are
    // registered.
    std::function<std::string()> Bytes;
    const char* Reason;  // part of the reason given
};

class UnreadableFile : public testing::TestWithParam<BadFile> {};

TEST_P(UnreadableFile, ArrivesAsAnExplanationWithTheOriginalAttached)
{
    const std::string file = GetParam().Bytes();
    const msg::Conversion conversion = msg::ConvertMsg(file, "Broken – ü.msg");
    // Only a part of the reason is compared, and the whole of it is printed on failure.
    EXPECT_NE(conversion.Problem.find(GetParam().Reason), std::string::npos) << conversion.Problem;
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    ASSERT_TRUE(reading.Parsed);
    EXPECT_EQ(reading.Subject, "Unreadable Outlook message: Broken – ü.msg");
    const msgtest::Part* text = reading.Find("text/plain");
    // The pointer is used right below, so a missing part has to end the test here.
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->Text.find("could not be read as an Outlook message"), std::string::npos);
    // The reader must be told the same reason that the caller gets in Problem.
    EXPECT_NE(text->Text.find(conversion.Problem), std::string::npos);
    const msgtest::Part* original = reading.Find("application/vnd.ms-outlook");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->FileName, "Broken – ü.msg");
    EXPECT_EQ(original->Bytes, file);
    // A second conversion must give the same bytes, for the explanatory message as for a converted
    // one.
    EXPECT_EQ(msg::ConvertMsg(file, "Broken – ü.msg").Mime, conversion.Mime);
}

// The lambda at the end makes each Name part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, testing::Values(
    BadFile{"empty", [] { return std::string(); }, "not a compound file"},
    BadFile{"plain_text", [] { return std::string("From: a@b\r\n\r\nhello\r\n"); }, "not a compound file"},
    BadFile{"signature_then_garbage",
            [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x55'); },
            "damaged"},
    BadFile{"truncated",
            [] {
                const std::string file = MessageWithAttachment(20000);
                // The header survives the cut, but the sectors in the last two thirds of the file
                // are gone while the header still describes the whole.
                return file.substr(0, file.size() / 3);
            },
            ""},
    BadFile{"directory_chain_out_of_range",
            [] {
                const std::string file = MessageWithAttachment(100);
                // Zero steps in patches the entry of the directory's first sector. The target is
                // below the end mark, so it reads as a sector number, far past the end of the
                // file.
                return BreakChain(file, Read32(file, kFirstDirectorySectorOffset), 0, 0x00FFFFF0);
            },
            ""},
    BadFile{"attachment_chain_out_of_range",
            [] {
                const std::string file = MessageWithAttachment(20000);
                return BreakChain(file, LongestChainStart(file), 5, 0x00FFFFF0);
            },
            "damaged"},
    BadFile{"attachment_chain_loops",
            [] {
                const std::string file = MessageWithAttachment(20000);
                const std::uint32_t start = LongestChainStart(file);
                // The sixth sector leads back to the first, so following the chain alone would
                // never end.
                return BreakChain(file, start, 5, start);
            },
            "sectors"},
    BadFile{"attachment_chain_ends_early",
            [] {
                const std::string file = MessageWithAttachment(20000);
                // Six sectors hold 3072 bytes, while the directory entry still declares 20000.
                return BreakChain(file, LongestChainStart(file), 5, kEndOfChain);
            },
            "sectors"},
    BadFile{"sector_size_impossible",
            [] {
                std::string file = MessageWithAttachment(100);
                // The field is a power of two: 15 would mean sectors of 32768 bytes, where these
                // files have 512.
                file[kSectorShiftOffset] = 15;
                return file;
            },
            "sector size"},
    BadFile{"more_table_sectors_than_the_file_holds",
            [] {
                std::string file = MessageWithAttachment(100);
                // 65536 table sectors would take 32 MiB, far more than this small file.
                Write32(file, kFatSectorCountOffset, 0x10000);
                return file;
            },
            "more allocation table sectors"},
    BadFile{"list_of_table_sectors_broken",
            [] {
                std::string file = MessageWithAttachment(80000);  // more sectors than the header names
                // The attachment alone takes 157 sectors, so the file is big enough for 110 table
                // sectors and the previous case's reason does not apply. The list of them is what
                // fails.
                Write32(file, kFatSectorCountOffset, 110);
                return file;
            },
            "allocation table sectors is broken"},
    BadFile{"directory_cycle",
            [] {
                // Entry 0 is the root, so the attachment's storage now has its own ancestor as its
                // child.
                return WithEntryField(MessageWithAttachment(100), "__attach_version1.0_#00000000",
                                      kEntryChildOffset, 0);
            },
            "reaches an entry twice"},
    BadFile{"sibling_is_itself",
            [] {
                const std::string file = MessageWithAttachment(100);
                // Both lookups find the same entry, the first of that name, so the entry becomes
                // its own left sibling.
                return WithEntryField(file, "__properties_version1.0", kEntryLeftOffset,
                                      FindEntry(file, "__properties_version1.0").Index);
            },
            "damaged"},
    BadFile{"directory_names_an_entry_it_does_not_hold",
            [] { return WithEntryField(MessageWithAttachment(100), "Root Entry", kEntryChildOffset, 0x00FFFFF0); },
            "names an entry it does not hold"},
    BadFile{"stream_larger_than_the_file",
            [] {
                return WithEntryField(MessageWithAttachment(100), "__properties_version1.0",
                                      kEntrySizeOffset, 0x7FFFFFF0);
            },
            "larger than the file"},
    BadFile{"mini_chain_loops",
            [] {
                // The attachment's 300 bytes lie in the mini stream, 5 mini sectors long.
                std::string file = MessageWithAttachment(300);
                const std::string data = "__substg1.0_37010102";
                // For a stream this small the start field is a mini sector number, to be looked up
                // in the mini FAT and not in the FAT.
                const std::uint32_t start = Read32(file, EntryOffset(file, data) + kEntryStartOffset);
                const std::size_t miniFat = (Read32(file, kFirstMiniFatSectorOffset) + 1) * kSectorSize;
                const std::uint32_t second = Read32(file, miniFat + 4 * start);
                // The chain now runs start, second, start, though 300 bytes need five mini sectors
                // of 64.
                Write32(file, miniFat + 4 * second, start);
                return file;
            },
            "loop back"},
    BadFile{"no_properties_stream",
            [] { return msgfixture::WriteCompoundFile({{"__substg1.0_0037001F", "s\0"}}); },
            "no properties stream"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The directory has no size of its own: its chain ends where it loops back, and a directory whose
// chain does so is still whole.
TEST(AllocationTableLoop, InTheDirectoryChainStillReads)
{
    const std::string file = MessageWithAttachment(20000);
    const std::uint32_t directory = Read32(file, kFirstDirectorySectorOffset);
    // One step in is the directory's second sector, so the chain runs first, second, first. This
    // needs a directory of exactly two sectors: with one there is no second entry to patch, and
    // with more the later entries would be cut off.
    const msg::Conversion conversion = msg::ConvertMsg(BreakChain(file, directory, 1, directory), "m.msg");
    EXPECT_EQ(conversion.Problem, "");
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    EXPECT_EQ(reading.Subject, "s");
    ASSERT_NE(reading.Find("application/octet-stream"), nullptr);
    EXPECT_EQ(reading.Find("application/octet-stream")->Bytes, std::string(20000, 'A'));
}

}  // namespace

namespace {

// A stream whose sectors do not follow one another in the file is read through its chain: the
// attachment's second and third sectors trade places, their table entries with them.
TEST(SectorChain, OutOfOrderStillGivesTheSameBytes)
{
    std::string attachment;
    // 251 does not divide 512, so neighbouring sectors start at different values (0, 10, 20) and a
    // wrong order shows. A run of one letter would hide it.
    for (int i = 0; i < 20000; ++i) attachment += static_cast<char>(i % 251);
    msgfixture::MessageFixture message;
    message.Props.Unicode(tag::kSubject, "s").Unicode(tag::kBody, "b");
    message.Attachments.push_back({msgfixture::Properties().Unicode(tag::kAttachLongFileName, "a.bin")
        .Binary(tag::kAttachData, attachment), nullptr});
    std::string file = msgfixture::WriteMsg(message);
    // All four numbers are read before anything is written, because the patches below change the
    // links they come from.
    const std::uint32_t s0 = LongestChainStart(file);
    const std::uint32_t s1 = Read32(file, FatEntryOffset(file, s0));
    const std::uint32_t s2 = Read32(file, FatEntryOffset(file, s1));
    const std::uint32_t s3 = Read32(file, FatEntryOffset(file, s2));
    // Saved first, since the next line overwrites this sector. Both replacements are exactly one
    // sector long, so nothing else moves.
    const std::string second = file.substr((s1 + 1) * kSectorSize, kSectorSize);
    file.replace((s1 + 1) * kSectorSize, kSectorSize, file.substr((s2 + 1) * kSectorSize, kSectorSize));
    file.replace((s2 + 1) * kSectorSize, kSectorSize, second);
    // The chain becomes s0, s2, s1, s3. As the contents were swapped too, the stream still reads
    // the same.
    Write32(file, FatEntryOffset(file, s0), s2);
    Write32(file, FatEntryOffset(file, s2), s1);
    Write32(file, FatEntryOffset(file, s1), s3);
    const msg::Conversion conversion = msg::ConvertMsg(file, "m.msg");
    ASSERT_EQ(conversion.Problem, "");
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    const msgtest::Part* part = reading.Find("application/octet-stream");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Bytes, attachment);
}

}  // namespace
