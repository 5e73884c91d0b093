#include "imap/uid_list.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <deque>

#include "base/file_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
#include "imap/message_key.h"

namespace imap {
namespace {

constexpr std::string_view kFirstLine = "mailferry uid list 1";
// After the list's "end": "flags <uid> <flags>", one per flag a client stored since.
constexpr std::string_view kFlagsRecord = "flags ";

std::string FileNameOf(const std::string& searchedFolder, const std::string& mailbox)
{
    const std::string named = searchedFolder + '\0' + mailbox;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(named.data(), named.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (unsigned int i = 0; i < 16; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    return name + ".uids";
}

// A key or name on one line: "%", CR and LF written as %XX.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 3 > text.size()) return std::nullopt;
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A new list's UIDVALIDITY: the time, so that a list made again after one was lost does not
// repeat the old value (31 bits, as some clients keep it signed; never 0).
std::uint32_t FreshValidity()
{
    const auto now = static_cast<std::uint32_t>(std::time(nullptr)) & 0x7fffffffu;
    return now == 0 ? 1 : now;
}

// Held for as long as the list is read, changed and written; a lock file of its own, since the
// list itself is replaced by a rename.
class ListLock {
public:
    explicit ListLock(const std::filesystem::path& list)
    {
        std::error_code ignored;
        std::filesystem::create_directories(list.parent_path(), ignored);
        const std::string path = list.string() + ".lock";
        fd_ = base::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!fd_.IsOpen()) throw base::SystemError("Cannot open " + path, errno);
        while (::flock(fd_.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) throw base::SystemError("Cannot lock " + path, errno);
        }
    }

private:
    base::UniqueFd fd_;  // closing it lets the lock go
};

// The lines of a list read a piece at a time, so that a large list is never held whole.
class ListLines {
public:
    explicit ListLines(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}

    bool IsOpen() const { return fd_.IsOpen(); }

    // The next whole line without its break, valid until the next call; none at the end. Throws
    // base::SystemError when the file cannot be read.
    std::optional<std::string_view> Next()
    {
        for (;;) {
            const char* from = buffer_.data() + begin_;
            const char* to = buffer_.data() + end_;
            const char* lineBreak = std::find(from, to, '\n');
            if (lineBreak != to) {
                begin_ = static_cast<std::size_t>(lineBreak - buffer_.data()) + 1;
                return std::string_view(from, static_cast<std::size_t>(lineBreak - from));
            }
            if (ended_ || !ReadMore()) return std::nullopt;
        }
    }

    // Whether bytes without a line break were left at the end.
    bool CutShort() const { return ended_ && begin_ < end_; }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 16;

    bool ReadMore()
    {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
        // A line longer than the piece makes room for itself.
        if (buffer_.size() - end_ < kPiece / 2) buffer_.resize(std::max(kPiece, buffer_.size() * 2));
        for (;;) {
            const ssize_t got = ::read(fd_.Get(), buffer_.data() + end_, buffer_.size() - end_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw base::SystemError("Cannot read the UID list", errno);
            end_ += static_cast<std::size_t>(got);
            ended_ = got == 0;
            return got > 0;
        }
    }

    base::UniqueFd fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

// The list's text handed to its file a piece at a time.
class ListText {
public:
    explicit ListText(base::SyncedTemporary& file) : file_(file) { text_.reserve(kPiece + 4096); }

    void Add(std::string_view text)
    {
        text_ += text;
        if (text_.size() >= kPiece) Flush();
    }

    void Flush()
    {
        file_.Write(text_);
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 16;
    base::SyncedTemporary& file_;
    std::string text_;
};

}  // namespace

UidList::UidList(const std::filesystem::path& stateFolder, std::string searchedFolder,
                 std::string mailbox)
    : searchedFolder_(std::move(searchedFolder)),
      mailbox_(std::move(mailbox)),
      file_(stateFolder / "uids" / FileNameOf(searchedFolder_, mailbox_))
{
}

KeptUids UidList::Assign(const std::vector<std::string_view>& keys) const
{
    const ListLock lock(file_);
    // The common case, an archive unchanged since the last run: nothing to number.
    if (std::optional<KeptUids> kept = KeptInOrder(keys)) return std::move(*kept);
    std::optional<Contents> read = Read();
    KeptUids kept = Numbered(read ? *read : Contents{FreshValidity(), 1, {}, {}}, keys);
    read.reset();
    // Every UID used up: only a new UIDVALIDITY lets the numbering begin again.
    if (kept.Next == 0) kept = Numbered(Contents{FreshValidity(), 1, {}, {}}, keys);
    std::vector<std::uint32_t> byUid(keys.size());
    for (std::size_t i = 0; i < byUid.size(); ++i) byUid[i] = static_cast<std::uint32_t>(i);
    std::ranges::sort(byUid, {}, [&kept](std::uint32_t i) { return kept.Uids[i]; });
    Write(kept.Validity, kept.Next, keys.size(), [&](std::size_t line) {
        const std::uint32_t i = byUid[line];
        return Line{kept.Uids[i], kept.Stored[i], keys[i]};
    });
    return kept;
}

// The UIDs of a list whose lines name keys, in their order; none when it cannot be trusted or
// names other keys. Flags stored since the list was written are folded into it.
std::optional<KeptUids> UidList::KeptInOrder(const std::vector<std::string_view>& keys) const
{
    KeptUids kept;
    kept.Uids.reserve(keys.size());
    kept.Stored.reserve(keys.size());
    const auto line = [&](std::uint32_t uid, std::optional<FlagSet> stored, std::string_view key) {
        if (kept.Uids.size() == keys.size() || keys[kept.Uids.size()] != key) return false;
        kept.Uids.push_back(uid);
        kept.Stored.push_back(stored);
        return true;
    };
    const auto record = [&kept](std::uint32_t uid, FlagSet flags) {
        const auto found = std::ranges::lower_bound(kept.Uids, uid);
        if (found != kept.Uids.end() && *found == uid)
            kept.Stored[static_cast<std::size_t>(found - kept.Uids.begin())] = flags;
    };
    const std::optional<Scanned> scanned = Scan(line, record);
    if (!scanned || kept.Uids.size() != keys.size()) return std::nullopt;
    kept.Validity = scanned->Validity;
    kept.Next = scanned->Next;
    // Written again only to fold in the flags appended to it.
    if (scanned->Appended > 0)
        Write(kept.Validity, kept.Next, keys.size(),
              [&](std::size_t i) { return Line{kept.Uids[i], kept.Stored[i], keys[i]}; });
    return kept;
}

// A known key keeps its UID (a key listed twice, as a file name in both cur/ and new/, gives its
// first entry the lower UID, in every run); a new one gets the next.
KeptUids UidList::Numbered(const Contents& contents, const std::vector<std::string_view>& keys)
{
    // The lines by key, then UID, so that equal keys are taken in UID order.
    std::vector<std::uint32_t> byKey(contents.Lines.size());
    for (std::size_t i = 0; i < byKey.size(); ++i) byKey[i] = static_cast<std::uint32_t>(i);
    const auto keyOf = [&contents](std::uint32_t line) { return contents.KeyOf(contents.Lines[line]); };
    std::ranges::stable_sort(byKey, {}, keyOf);  // the lines are in UID order
    std::vector<bool> taken(contents.Lines.size(), false);
    KeptUids kept{contents.Validity, contents.Next, {}, {}};
    kept.Uids.reserve(keys.size());
    kept.Stored.reserve(keys.size());
    for (const std::string_view key : keys) {
        auto first = std::ranges::lower_bound(byKey, key, {}, keyOf);
        const auto last = std::ranges::upper_bound(first, byKey.end(), key, {}, keyOf);
        while (first != last && taken[*first]) ++first;
        if (first == last) {
            kept.Uids.push_back(kept.Next++);
            kept.Stored.push_back(std::nullopt);
            continue;
        }
        taken[*first] = true;
        kept.Uids.push_back(contents.Lines[*first].Uid);
        kept.Stored.push_back(contents.Lines[*first].Stored);
    }
    return kept;
}

// A record a crash cut short (what follows the last line break: the list itself is always
// whole) goes, as what is left of it may read as another record.
void UidList::DropRecordCutShort(int fd) const
{
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char tail[64];
    const off_t from = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail));
    const ssize_t got = size > 0 ? ::pread(fd, tail, static_cast<std::size_t>(size - from), from) : 0;
    if (got <= 0 || tail[got - 1] == '\n') return;
    const std::string_view read(tail, static_cast<std::size_t>(got));
    const std::size_t lastBreak = read.rfind('\n');
    // A tail that long without a break is no record: the next read will not trust the list.
    if (lastBreak == std::string_view::npos) return;
    if (::ftruncate(fd, from + static_cast<off_t>(lastBreak) + 1) != 0)
        throw base::SystemError("Cannot write " + file_.string(), errno);
}

void UidList::Store(const std::vector<std::pair<std::uint32_t, FlagSet>>& flags) const
{
    // Appended, so that a flag stored in a large mailbox costs its own line, not the list's; the
    // next Assign folds the records into the list. Nothing when there is no list to add to.
    const ListLock lock(file_);
    const base::UniqueFd fd(::open(file_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (errno == ENOENT) return;
        throw base::SystemError("Cannot open " + file_.string(), errno);
    }
    DropRecordCutShort(fd.Get());
    std::string records;
    for (const auto& [uid, stored] : flags) {
        records += kFlagsRecord;
        records += std::to_string(uid) + ' ' + std::to_string(static_cast<unsigned>(stored)) + '\n';
    }
    for (std::string_view rest = records; !rest.empty();) {
        const ssize_t written = ::write(fd.Get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw base::SystemError("Cannot write " + file_.string(), errno);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fdatasync(fd.Get()) != 0) throw base::SystemError("Cannot write " + file_.string(), errno);
}

// Reads the list a piece at a time: each of its lines to line(), in UID order, then each flags
// record appended since to record(). None when the list is missing or cannot be trusted, or line()
// refused one of its lines.
std::optional<UidList::Scanned> UidList::Scan(const LineSeen& line, const RecordSeen& record) const
{
    ListLines lines(file_);
    if (!lines.IsOpen()) return std::nullopt;
    const auto field = [&](std::string_view name) -> std::optional<std::string> {
        const auto text = lines.Next();
        if (!text || !text->starts_with(name) || text->size() <= name.size() || (*text)[name.size()] != ' ')
            return std::nullopt;
        return Unescaped(text->substr(name.size() + 1));
    };
    if (lines.Next() != kFirstLine) return std::nullopt;
    if (field("folder") != searchedFolder_ || field("mailbox") != mailbox_) return std::nullopt;
    const auto validity = field("validity");
    const auto nextUid = field("next");
    if (!validity || !nextUid) return std::nullopt;
    const auto validityNumber = NumberOf<std::uint32_t>(*validity);
    const auto nextNumber = NumberOf<std::uint32_t>(*nextUid);
    if (!validityNumber || *validityNumber == 0 || !nextNumber || *nextNumber == 0)
        return std::nullopt;
    Scanned scanned{*validityNumber, *nextNumber, 0};
    // "<uid> <stored flags or -> <key>"; a list cut short or out of order is not trusted.
    std::uint32_t previous = 0;
    bool ended = false;
    std::string unescaped;
    while (const auto text = lines.Next()) {
        if (*text == "end") {
            ended = true;
            break;
        }
        const std::size_t first = text->find(' ');
        const std::size_t second = first == std::string_view::npos ? first : text->find(' ', first + 1);
        if (second == std::string_view::npos) return std::nullopt;
        const auto uid = NumberOf<std::uint32_t>(text->substr(0, first));
        const std::string_view stored = text->substr(first + 1, second - first - 1);
        std::string_view key = text->substr(second + 1);
        if (!uid || *uid <= previous || *uid >= scanned.Next) return std::nullopt;
        if (key.find('%') != std::string_view::npos) {
            auto plain = Unescaped(key);
            if (!plain) return std::nullopt;
            unescaped = std::move(*plain);
            key = unescaped;
        }
        std::optional<FlagSet> flags;
        if (stored != "-") {
            const auto number = NumberOf<unsigned>(stored);
            if (!number || *number > 0xff) return std::nullopt;
            flags = static_cast<FlagSet>(*number);
        }
        previous = *uid;
        if (!line(*uid, flags, key)) return std::nullopt;
    }
    if (!ended) return std::nullopt;
    // The flags stored since, by UID; a record that is not one (cut short by a crash) is passed.
    while (const auto text = lines.Next()) {
        ++scanned.Appended;
        if (!text->starts_with(kFlagsRecord)) continue;
        const std::string_view fields = text->substr(kFlagsRecord.size());
        const std::size_t space = fields.find(' ');
        if (space == std::string_view::npos) continue;
        const auto uid = NumberOf<std::uint32_t>(fields.substr(0, space));
        const auto flags = NumberOf<unsigned>(fields.substr(space + 1));
        if (!uid || !flags || *flags > 0xff) continue;
        record(*uid, static_cast<FlagSet>(*flags));
    }
    if (lines.CutShort()) ++scanned.Appended;
    return scanned;
}

std::optional<UidList::Contents> UidList::Read() const
{
    Contents contents;
    const auto line = [&contents](std::uint32_t uid, std::optional<FlagSet> stored, std::string_view key) {
        contents.Lines.push_back({uid, stored, static_cast<std::uint32_t>(key.size()), contents.Keys.size()});
        contents.Keys += key;
        return true;
    };
    const auto record = [&contents](std::uint32_t uid, FlagSet flags) {
        const auto found = std::ranges::lower_bound(contents.Lines, uid, {}, &Contents::Kept::Uid);
        if (found != contents.Lines.end() && found->Uid == uid) found->Stored = flags;
    };
    const std::optional<Scanned> scanned = Scan(line, record);
    if (!scanned) return std::nullopt;
    contents.Validity = scanned->Validity;
    contents.Next = scanned->Next;
    return contents;
}

// The list replaced whole by lineAt(0) to lineAt(count - 1), in UID order, handed to the file a
// piece at a time.
void UidList::Write(std::uint32_t validity, std::uint32_t next, std::size_t count, const LineAt& lineAt) const
{
    base::SyncedTemporary file(file_.string(), O_TRUNC, 0600);
    ListText text(file);
    text.Add(kFirstLine);
    text.Add("\nfolder " + Escaped(searchedFolder_) + "\nmailbox " + Escaped(mailbox_) + "\nvalidity " +
             std::to_string(validity) + "\nnext " + std::to_string(next) + '\n');
    char number[16];
    for (std::size_t i = 0; i < count; ++i) {
        const Line line = lineAt(i);
        text.Add({number, std::to_chars(number, number + sizeof number, line.Uid).ptr});
        text.Add(" ");
        if (line.Stored)
            text.Add({number,
                      std::to_chars(number, number + sizeof number, static_cast<unsigned>(*line.Stored)).ptr});
        else
            text.Add("-");
        text.Add(" ");
        if (line.Key.find_first_of("%\r\n") == std::string_view::npos)
            text.Add(line.Key);
        else
            text.Add(Escaped(line.Key));
        text.Add("\n");
    }
    text.Add("end\n");
    text.Flush();
    const std::string temporary = file.Sync();
    if (::rename(temporary.c_str(), file_.c_str()) != 0)
        throw base::SystemError("Cannot replace " + file_.string(), errno);
}

namespace {

void KeepUidsOf(Mailbox& mailbox, const std::filesystem::path& stateFolder,
                const std::string& searchedFolder)
{
    auto list = std::make_shared<const UidList>(stateFolder, searchedFolder, mailbox.Name);
    // A key is most often the entry's unique-id, taken where it lies.
    std::deque<std::string> made;
    std::vector<std::string_view> keys;
    keys.reserve(mailbox.Count());
    for (std::size_t i = 0; i < mailbox.Count(); ++i) {
        const source::MessageEntry& entry = mailbox.Entry(i);
        keys.push_back(KeyIsUniqueId(entry) ? std::string_view(entry.UniqueId) : made.emplace_back(MessageKeyOf(entry)));
    }
    const KeptUids kept = list->Assign(keys);
    keys = {};
    made = {};
    std::vector<std::uint32_t> order(mailbox.Count());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::ranges::sort(order, {}, [&kept](std::uint32_t i) { return kept.Uids[i]; });
    Mailbox ordered{mailbox.Name, mailbox.Listed, {}, {}, kept.Validity, kept.Next, {}, {}, std::move(list)};
    ordered.FlagsApart = mailbox.FlagsApart;
    ordered.Places.reserve(order.size());
    ordered.Uids.reserve(order.size());
    ordered.Flags.reserve(order.size());
    ordered.Stored.reserve(order.size());
    for (const std::uint32_t i : order) {
        ordered.Places.push_back(mailbox.Places[i]);
        ordered.Uids.push_back(kept.Uids[i]);
        ordered.Flags.push_back(kept.Stored[i].value_or(mailbox.Flags[i]));
        ordered.Stored.push_back(kept.Stored[i].has_value());
    }
    mailbox = std::move(ordered);
}

}  // namespace

std::vector<std::string> KeepUids(std::vector<Mailbox>& mailboxes,
                                  const std::filesystem::path& stateFolder,
                                  const std::string& searchedFolder)
{
    std::vector<std::string> problems;
    for (Mailbox& mailbox : mailboxes) {
        try {
            KeepUidsOf(mailbox, stateFolder, searchedFolder);
        } catch (const base::SystemError& error) {
            problems.push_back(mailbox.Name + ": " + error.what());
        }
    }
    return problems;
}

}  // namespace imap
