/*
 * Parses a compound file held in memory and hands out its storages and streams by name. The
 * constructor of CompoundFile runs its steps in a fixed order: the header gives the sector size,
 * the allocation table needs that size, the directory is a chain through the table, and the mini
 * stream needs the directory's root entry. Each Storage is an entry index plus a shared pointer to
 * the one set of parsed tables. Reading a stream follows its chain through the normal or the mini
 * allocation table. The file's bytes are viewed, not copied, so they must outlive the storages,
 * and a structure that does not hold together raises ReadError.
 */
#include "msg/compound_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "msg/code_page.h"
#include "msg/read_error.h"

namespace msg {
namespace {

constexpr unsigned char kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderFatSectors = 109;  // the first allocation table sectors, named in the header
constexpr std::size_t kDirectoryEntrySize = 128;
constexpr std::size_t kMiniSectorShift = 6;
// Higher numbers are marks, not sectors. ReadDirectory takes one as the end of its chain, while
// Chain throws if it meets one before it has all its sectors.
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFF9;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

enum EntryType : std::uint8_t { kStorageEntry = 1, kStreamEntry = 2, kRootEntry = 5 };

std::uint32_t Read16(std::string_view bytes, std::size_t at)
{
    // Little endian: the bytes 34 12 give 0x1234. Without the casts a byte from 0x80 up could be
    // sign-extended and spoil the result. Nothing checks the range here, so callers must know that
    // the bytes are there.
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

[[noreturn]] void Damaged(const std::string& why)
{
    throw ReadError("its compound file structure is damaged (" + why + ")");
}

std::size_t SectorsFor(std::uint64_t size, std::size_t sectorSize)
{
    // Rounds up: 1000 bytes in 512-byte sectors need (1000 + 511) / 512 = 2. A size of 0 needs
    // none.
    return static_cast<std::size_t>((size + sectorSize - 1) / sectorSize);
}

}  // namespace

// The parsed tables of one file; immutable once made, shared by the storages it hands out.
class CompoundFile {
public:
    // Left and Right lead to siblings in the same storage, Child to the top of the tree of a
    // storage's own entries; all three are indexes into entries_. The name is kept as an offset
    // because names_ may move while it grows.
    struct Entry {
        std::size_t NameStart = 0, NameSize = 0;  // in names_
        std::uint8_t Type = 0;
        std::uint32_t Left = kNoEntry, Right = kNoEntry, Child = kNoEntry;
        std::uint32_t Start = 0;
        std::uint64_t Size = 0;
        std::vector<std::uint32_t> Children;  // of a storage: its entries, in the order of their names
    };

    explicit CompoundFile(std::string_view bytes) : bytes_(bytes)
    {
        ReadHeader();
        ReadFat();
        ReadDirectory();
        LinkChildren();
        ReadMiniStream();
    }

    // The index is not checked; it must be 0 or come from some entry's Children.
    const Entry& EntryAt(std::uint32_t index) const { return entries_[index]; }
    std::string_view NameOf(std::uint32_t index) const
    {
        return std::string_view(names_).substr(entries_[index].NameStart, entries_[index].NameSize);
    }

    // The child of storage called name; kNoEntry when it has none.
    std::uint32_t Child(std::uint32_t storage, std::string_view name) const
    {
        const std::vector<std::uint32_t>& children = entries_[storage].Children;
        // The search relies on LinkChildren having sorted the children by the same byte
        // comparison. It stops at the first name not below the wanted one, hence the test for
        // equality after it.
        const auto found = std::lower_bound(children.begin(), children.end(), name,
            [this](std::uint32_t child, std::string_view wanted) { return NameOf(child) < wanted; });
        if (found == children.end() || NameOf(*found) != name) return kNoEntry;
        return *found;
    }

    std::string StreamBytes(const Entry& stream) const
    {
        // Checked before the reserve, so that a false size cannot ask for more memory than the
        // file itself takes.
        if (stream.Size > bytes_.size())
            throw ReadError("a stream in it claims to be larger than the file");
        const auto size = static_cast<std::size_t>(stream.Size);
        std::string out;
        out.reserve(size);
        // Small streams lie in the mini stream. With a cutoff of 4096, a stream of 4095 bytes is
        // read from there and one of 4096 from normal sectors.
        if (size < miniStreamCutoff_) {
            const std::size_t miniSize = std::size_t{1} << kMiniSectorShift;
            for (const std::uint32_t sector : Chain(miniFat_, stream.Start, SectorsFor(size, miniSize),
                                                    miniSectorCount_)) {
                // Finds a mini sector in two steps. With 512-byte sectors, mini sector 10 starts
                // at 640 in the mini stream: 640 >> 9 = 1 picks the second of its sectors, and 640
                // & 511 = 128 is the place inside it. The limit given to Chain keeps the index
                // within miniStreamSectors_, and since 64 divides the sector size, no mini sector
                // crosses into another sector.
                const std::size_t at = static_cast<std::size_t>(sector) << kMiniSectorShift;
                const std::size_t offset = SectorOffset(miniStreamSectors_[at >> sectorShift_]) +
                                           (at & (sectorSize_ - 1));
                // The last piece is only what is still missing: a stream of 100 bytes takes 64 and
                // then 36.
                AppendFileBytes(out, offset, std::min(miniSize, size - out.size()));
            }
        } else {
            for (const std::uint32_t sector :
                 Chain(fat_, stream.Start, SectorsFor(size, sectorSize_), sectorCount_)) {
                AppendFileBytes(out, SectorOffset(sector), std::min(sectorSize_, size - out.size()));
            }
        }
        return out;
    }

    // The stream's bytes where they lie in the file, when its sectors follow one another there.
    std::optional<std::string_view> StreamInPlace(const Entry& stream) const
    {
        // Small streams are always refused here, even if they happen to lie in one piece;
        // StreamBytes can still copy them.
        if (stream.Size > bytes_.size() || stream.Size < miniStreamCutoff_) return std::nullopt;
        const auto size = static_cast<std::size_t>(stream.Size);
        const std::vector<std::uint32_t> sectors =
            Chain(fat_, stream.Start, SectorsFor(size, sectorSize_), sectorCount_);
        // Sectors 5, 6, 7 pass; 5, 7 or 6, 5 do not.
        for (std::size_t i = 1; i < sectors.size(); ++i)
            if (sectors[i] != sectors[0] + i) return std::nullopt;
        const std::size_t offset = sectors.empty() ? 0 : SectorOffset(sectors[0]);
        // The file's last sector may be cut short, so the end is checked against the stream's true
        // size. Here that gives nothing, where StreamBytes would throw.
        if (offset > bytes_.size() || bytes_.size() - offset < size) return std::nullopt;
        return bytes_.substr(offset, size);
    }

private:
    std::size_t SectorOffset(std::uint32_t sector) const
    {
        // The header takes the room of one whole sector, so sector 0 starts at 512 or at 4096,
        // depending on the sector size.
        return (static_cast<std::size_t>(sector) + 1) << sectorShift_;
    }

    std::string_view FileBytes(std::size_t offset, std::size_t count) const
    {
        // Comparing the offset first keeps the subtraction from wrapping around.
        if (offset > bytes_.size() || bytes_.size() - offset < count)
            throw ReadError("it is cut short: a stream in it runs past the end of the file");
        return bytes_.substr(offset, count);
    }

    void AppendFileBytes(std::string& out, std::size_t offset, std::size_t count) const
    {
        out.append(FileBytes(offset, count));
    }

    std::string_view SectorBytes(std::uint32_t sector) const
    {
        // Asks for the whole sector, so a table or directory sector that is cut short throws,
        // while a stream's last sector need only hold the stream's own bytes.
        return FileBytes(SectorOffset(sector), sectorSize_);
    }

    void ReadHeader()
    {
        // Must come first: the fixed header offsets read from here on, in the later steps too, all
        // lie below 512 and are not checked again.
        if (bytes_.size() < kHeaderSize) Damaged("it is shorter than its header");
        sectorShift_ = Read16(bytes_, 0x1E);
        // Shifts 9 and 12 mean sectors of 512 and 4096 bytes. The mini sector shift must equal the
        // constant, because the rest of the code uses the constant and not the header's value.
        if ((sectorShift_ != 9 && sectorShift_ != 12) || Read16(bytes_, 0x20) != kMiniSectorShift)
            Damaged("its header names a sector size it cannot have");
        sectorSize_ = std::size_t{1} << sectorShift_;
        // Rounded up to count a cut-off last sector: 2100 bytes with 512-byte sectors leave 1588
        // after the header, which makes 4.
        sectorCount_ = bytes_.size() > sectorSize_ ? SectorsFor(bytes_.size() - sectorSize_, sectorSize_) : 0;
        miniStreamCutoff_ = Read32(bytes_, 0x38);
    }

    // The allocation table: its sectors are named first in the header, then in a chain of
    // sectors of their own.
    void ReadFat()
    {
        const std::size_t fatSectors = Read32(bytes_, 0x2C);
        if (fatSectors > sectorCount_) Damaged("it claims more allocation table sectors than it holds");
        std::vector<std::uint32_t> where;
        where.reserve(fatSectors);
        for (std::size_t i = 0; i < std::min(fatSectors, kHeaderFatSectors); ++i)
            where.push_back(Read32(bytes_, 0x4C + 4 * i));
        const std::size_t perSector = sectorSize_ / 4 - 1;  // the last entry names the next sector
        std::uint32_t next = Read32(bytes_, 0x44);
        // Does not run at all when the header names every table sector. With 512-byte sectors each
        // list holds 127 numbers, so for 200 table sectors 109 come from the header and 91 from
        // the first list. The step count stops a list chain that is longer than the file.
        for (std::size_t steps = 0; where.size() < fatSectors; ++steps) {
            if (next > kLastRegularSector || next >= sectorCount_ || steps >= sectorCount_)
                Damaged("the list of its allocation table sectors is broken");
            const std::string_view list = SectorBytes(next);
            for (std::size_t i = 0; i < perSector && where.size() < fatSectors; ++i)
                where.push_back(Read32(list, 4 * i));
            next = Read32(list, 4 * perSector);
        }
        fat_.reserve(fatSectors * (sectorSize_ / 4));
        // The order of where matters, since fat_ is indexed by sector number: with 512-byte
        // sectors, the second table sector describes sectors 128 to 255.
        for (const std::uint32_t sector : where) {
            if (sector >= sectorCount_) Damaged("an allocation table sector lies beyond the end of the file");
            const std::string_view table = SectorBytes(sector);
            for (std::size_t i = 0; i < sectorSize_; i += 4) fat_.push_back(Read32(table, i));
        }
    }

    // count sectors of the chain from start through table, each below limit, none twice.
    std::vector<std::uint32_t> Chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                     std::size_t count, std::size_t limit) const
    {
        std::vector<std::uint32_t> sectors;
        sectors.reserve(count);
        // The count ends the walk, so the chain's end mark is not needed, and with a count of 0
        // the start is not even looked at. Each number is checked in the body before the loop uses
        // it as an index. Callers bound the count by the file's size, because it is reserved up
        // front.
        for (std::uint32_t at = start; sectors.size() < count; at = table[at]) {
            if (at > kLastRegularSector)
                throw ReadError("a stream in it runs into sectors that are missing (its chain ends early)");
            if (at >= limit || at >= table.size())
                Damaged("a chain of sectors leads to sector " + std::to_string(at) + ", beyond the end of the file");
            sectors.push_back(at);
        }
        // A chain that only climbs (as one written in order does) cannot come back on itself.
        const bool climbs = std::adjacent_find(sectors.begin(), sectors.end(),
                                               std::greater_equal<>()) == sectors.end();
        // Only a chain that steps back pays for a sorted copy: 5, 3, 4 passes, while 5, 6, 5 sorts
        // to 5, 5, 6 and throws.
        if (!climbs) {
            std::vector<std::uint32_t> sorted = sectors;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
                throw ReadError("a stream in it runs into sectors that loop back on themselves");
        }
        return sectors;
    }

    // The directory has no size of its own: its chain ends at its end mark, or where it would
    // come back to a sector it has already been through.
    void ReadDirectory()
    {
        std::vector<bool> visited(sectorCount_);
        names_.reserve(sectorCount_ * 8);
        for (std::uint32_t at = Read32(bytes_, 0x30); at <= kLastRegularSector; at = fat_[at]) {
            if (at >= sectorCount_ || at >= fat_.size())
                Damaged("its directory runs into a sector beyond the end of the file");
            if (visited[at]) break;
            visited[at] = true;
            const std::string_view sector = SectorBytes(at);
            // Every slot is kept, even an unused one, because entries name each other by their
            // position in the directory.
            for (std::size_t offset = 0; offset < sectorSize_; offset += kDirectoryEntrySize)
                entries_.push_back(ParseEntry(sector.substr(offset, kDirectoryEntrySize)));
        }
        // Entry 0 must be the root: LinkChildren, ReadMiniStream and OpenRoot all take it to be.
        if (entries_.empty() || entries_.front().Type != kRootEntry) Damaged("it has no root storage");
    }

    // Names are kept together in names_, so that an entry costs no allocation of its own.
    Entry ParseEntry(std::string_view bytes)
    {
        Entry entry;
        // The name's length in bytes is stored behind its 64-byte field and is capped to that
        // field.
        const std::string_view name = bytes.substr(0, std::min<std::size_t>(Read16(bytes, 64), 64));
        entry.NameStart = names_.size();
        for (std::size_t at = 0; at + 1 < name.size(); at += 2) {
            if (name[at] == '\0' && name[at + 1] == '\0') break;
            if (name[at + 1] != '\0' || (name[at] & 0x80) != 0) {  // not ASCII: the converter's
                // Drops the characters already added, since the converter starts again from the
                // beginning of the name.
                names_.resize(entry.NameStart);
                names_ += Utf16LeToUtf8(name);
                break;
            }
            names_ += name[at];
        }
        entry.NameSize = names_.size() - entry.NameStart;
        entry.Type = static_cast<std::uint8_t>(bytes[66]);
        entry.Left = Read32(bytes, 68);
        entry.Right = Read32(bytes, 72);
        entry.Child = Read32(bytes, 76);
        entry.Start = Read32(bytes, 116);
        // Files with 512-byte sectors keep only the low half of the size; the high half may be
        // anything.
        entry.Size = Read32(bytes, 120);
        if (sectorShift_ != 9) entry.Size |= static_cast<std::uint64_t>(Read32(bytes, 124)) << 32;
        return entry;
    }

    // Each storage's children are the entries of the tree under it; an entry reached twice
    // means a cycle.
    void LinkChildren()
    {
        // One set of marks serves all storages, so an entry can belong to only one of them, and a
        // link back to the root counts as a cycle.
        std::vector<bool> reached(entries_.size());
        reached[0] = true;
        std::vector<std::uint32_t> storages{0};
        // Explicit stacks replace recursion, so a tree that is one long line of siblings cannot
        // exhaust the call stack.
        while (!storages.empty()) {
            const std::uint32_t storage = storages.back();
            storages.pop_back();
            std::vector<std::uint32_t> pending;
            if (entries_[storage].Child != kNoEntry) pending.push_back(entries_[storage].Child);
            std::vector<std::uint32_t> children;
            while (!pending.empty()) {
                const std::uint32_t at = pending.back();
                pending.pop_back();
                if (at >= entries_.size()) Damaged("its directory names an entry it does not hold");
                if (reached[at]) Damaged("its directory reaches an entry twice");
                reached[at] = true;
                const Entry& entry = entries_[at];
                // Siblings are followed whatever the entry's type, so an entry that is neither
                // stream nor storage is left out without losing those behind it.
                for (const std::uint32_t sibling : {entry.Left, entry.Right})
                    if (sibling != kNoEntry) pending.push_back(sibling);
                if (entry.Type == kStreamEntry || entry.Type == kStorageEntry) children.push_back(at);
                // A storage's own children wait for its turn in the outer loop, which keeps each
                // list to one level.
                if (entry.Type == kStorageEntry) storages.push_back(at);
            }
            // The order of the file's own tree is not relied on; Child needs plain byte order for
            // its binary search.
            std::sort(children.begin(), children.end(),
                      [this](std::uint32_t a, std::uint32_t b) { return NameOf(a) < NameOf(b); });
            entries_[storage].Children = std::move(children);
        }
    }

    // The small streams live in the mini stream, the root's own stream, in 64-byte sectors with
    // an allocation table of their own.
    void ReadMiniStream()
    {
        const Entry& root = entries_.front();
        if (root.Size > bytes_.size()) Damaged("its mini stream claims to be larger than the file");
        // The whole chain is resolved once, so that StreamBytes can find any mini sector by index.
        miniStreamSectors_ = Chain(fat_, root.Start, SectorsFor(root.Size, sectorSize_), sectorCount_);
        miniSectorCount_ = SectorsFor(root.Size, std::size_t{1} << kMiniSectorShift);
        const std::size_t miniFatSectors = Read32(bytes_, 0x40);
        // Bounds what Chain reserves. A file without mini table sectors gives a count of 0 and an
        // empty table.
        if (miniFatSectors > sectorCount_) Damaged("it claims more mini allocation table sectors than it holds");
        for (const std::uint32_t sector : Chain(fat_, Read32(bytes_, 0x3C), miniFatSectors, sectorCount_)) {
            const std::string_view table = SectorBytes(sector);
            for (std::size_t i = 0; i < sectorSize_; i += 4) miniFat_.push_back(Read32(table, i));
        }
    }

    // Only a view: the views that StreamInPlace returns point into the same memory and depend on
    // it in the same way.
    std::string_view bytes_;
    std::size_t sectorShift_ = 9;
    std::size_t sectorSize_ = 512;
    std::size_t sectorCount_ = 0;  // sectors after the header, the last possibly cut short
    std::size_t miniStreamCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint32_t> miniStreamSectors_;
    std::size_t miniSectorCount_ = 0;
    std::vector<Entry> entries_;
    std::string names_;
};

Storage Storage::OpenRoot(std::string_view bytes)
{
    // The size is tested first, since memcmp reads all the signature's bytes.
    if (bytes.size() < sizeof kCompoundFileSignature ||
        std::memcmp(bytes.data(), kCompoundFileSignature, sizeof kCompoundFileSignature) != 0) {
        throw ReadError("it is not a compound file, the storage format that Outlook saves messages in");
    }
    return Storage(std::make_shared<const CompoundFile>(bytes), 0);
}

std::optional<Storage> Storage::ChildStorage(std::string_view name) const
{
    const std::uint32_t child = file_->Child(entry_, name);
    // A stream of that name does not count as a storage; the two share one set of names.
    if (child == kNoEntry || file_->EntryAt(child).Type != kStorageEntry) return std::nullopt;
    return Storage(file_, child);
}

std::optional<std::string> Storage::ChildStream(std::string_view name) const
{
    const std::uint32_t child = file_->Child(entry_, name);
    if (child == kNoEntry || file_->EntryAt(child).Type != kStreamEntry) return std::nullopt;
    return file_->StreamBytes(file_->EntryAt(child));
}

std::optional<std::string_view> Storage::ChildStreamInPlace(std::string_view name) const
{
    const std::uint32_t child = file_->Child(entry_, name);
    if (child == kNoEntry || file_->EntryAt(child).Type != kStreamEntry) return std::nullopt;
    // Nothing here can mean that the stream is missing, small or scattered; ChildStream tells a
    // missing one from the others.
    return file_->StreamInPlace(file_->EntryAt(child));
}

std::vector<Storage> Storage::ChildStorages(std::string_view prefix) const
{
    std::vector<Storage> storages;
    // Children are in byte order of their names, so "a10" comes before "a2". A name shorter than
    // the prefix does not match, and an empty prefix matches every storage.
    for (const std::uint32_t child : file_->EntryAt(entry_).Children) {
        if (file_->EntryAt(child).Type == kStorageEntry && file_->NameOf(child).substr(0, prefix.size()) == prefix)
            storages.push_back(Storage(file_, child));
    }
    return storages;
}

}  // namespace msg
