#include "imap/uid_list.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>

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
    std::optional<Contents> read = Read();
    if (read && SameKeys(*read, keys)) {
        // The common case, an archive unchanged since the last run: nothing to number, and the
        // list is written again only to fold in the flags appended to it.
        KeptUids kept{read->Validity, read->Next, {}, {}};
        kept.Uids.reserve(keys.size());
        kept.Stored.reserve(keys.size());
        for (const Line& line : read->Lines) {
            kept.Uids.push_back(line.Uid);
            kept.Stored.push_back(line.Stored);
        }
        if (read->Appended > 0) Write(*read);
        return kept;
    }
    KeptUids kept = Numbered(read ? *read : Contents{FreshValidity(), 1, {}, {}, {}, 0}, keys);
    // Every UID used up: only a new UIDVALIDITY lets the numbering begin again.
    if (kept.Next == 0) kept = Numbered(Contents{FreshValidity(), 1, {}, {}, {}, 0}, keys);
    Contents next{kept.Validity, kept.Next, {}, {}, {}, 0};
    next.Lines.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) next.Lines.push_back({kept.Uids[i], kept.Stored[i], keys[i]});
    std::ranges::sort(next.Lines, {}, &Line::Uid);
    Write(next);
    return kept;
}

bool UidList::SameKeys(const Contents& contents, const std::vector<std::string_view>& keys)
{
    if (contents.Lines.size() != keys.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (contents.Lines[i].Key != keys[i]) return false;
    }
    return true;
}

// A known key keeps its UID (a key listed twice, as a file name in both cur/ and new/, gives its
// first entry the lower UID, in every run); a new one gets the next.
KeptUids UidList::Numbered(const Contents& contents, const std::vector<std::string_view>& keys)
{
    // The lines by key, then UID, so that equal keys are taken in UID order.
    std::vector<std::uint32_t> byKey(contents.Lines.size());
    for (std::size_t i = 0; i < byKey.size(); ++i) byKey[i] = static_cast<std::uint32_t>(i);
    const auto keyOf = [&contents](std::uint32_t line) { return contents.Lines[line].Key; };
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

std::optional<UidList::Contents> UidList::Read() const
{
    Contents contents;
    {
        std::ifstream in(file_, std::ios::binary);
        if (!in) return std::nullopt;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < 0) return std::nullopt;
        contents.Text.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(contents.Text.data(), size)) return std::nullopt;
    }
    std::string_view rest(contents.Text.data(), contents.Text.size());
    // The next whole line, without its break; nothing at the end or for a last line cut short.
    const auto nextLine = [&rest]() -> std::optional<std::string_view> {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return line;
    };
    const auto field = [&](std::string_view name) -> std::optional<std::string> {
        const auto line = nextLine();
        if (!line || !line->starts_with(name) || line->size() <= name.size() || (*line)[name.size()] != ' ')
            return std::nullopt;
        return Unescaped(line->substr(name.size() + 1));
    };
    if (nextLine() != kFirstLine) return std::nullopt;
    if (field("folder") != searchedFolder_ || field("mailbox") != mailbox_) return std::nullopt;
    const auto validity = field("validity");
    const auto nextUid = field("next");
    if (!validity || !nextUid) return std::nullopt;
    const auto validityNumber = NumberOf<std::uint32_t>(*validity);
    const auto nextNumber = NumberOf<std::uint32_t>(*nextUid);
    if (!validityNumber || *validityNumber == 0 || !nextNumber || *nextNumber == 0)
        return std::nullopt;
    contents.Validity = *validityNumber;
    contents.Next = *nextNumber;
    // "<uid> <stored flags or -> <key>"; a list cut short or out of order is not trusted. A key
    // stays where it lies in the text unless it has to be unescaped.
    std::uint32_t previous = 0;
    bool ended = false;
    while (const auto line = nextLine()) {
        if (*line == "end") {
            ended = true;
            break;
        }
        const std::size_t first = line->find(' ');
        const std::size_t second = first == std::string_view::npos ? first : line->find(' ', first + 1);
        if (second == std::string_view::npos) return std::nullopt;
        const auto uid = NumberOf<std::uint32_t>(line->substr(0, first));
        const std::string_view stored = line->substr(first + 1, second - first - 1);
        std::string_view key = line->substr(second + 1);
        if (!uid || *uid <= previous || *uid >= contents.Next) return std::nullopt;
        if (key.find('%') != std::string_view::npos) {
            auto unescaped = Unescaped(key);
            if (!unescaped) return std::nullopt;
            key = contents.Unescaped.emplace_back(std::move(*unescaped));
        }
        Line entry{*uid, std::nullopt, key};
        if (stored != "-") {
            const auto flags = NumberOf<unsigned>(stored);
            if (!flags || *flags > 0xff) return std::nullopt;
            entry.Stored = static_cast<FlagSet>(*flags);
        }
        previous = *uid;
        contents.Lines.push_back(entry);
    }
    if (!ended) return std::nullopt;
    // The flags stored since, by UID; a record that is not one (cut short by a crash) is passed.
    while (const auto line = nextLine()) {
        ++contents.Appended;
        if (!line->starts_with(kFlagsRecord)) continue;
        const std::string_view record = line->substr(kFlagsRecord.size());
        const std::size_t space = record.find(' ');
        if (space == std::string_view::npos) continue;
        const auto uid = NumberOf<std::uint32_t>(record.substr(0, space));
        const auto flags = NumberOf<unsigned>(record.substr(space + 1));
        if (!uid || !flags || *flags > 0xff) continue;
        const auto found = std::ranges::lower_bound(contents.Lines, *uid, {}, &Line::Uid);
        if (found != contents.Lines.end() && found->Uid == *uid) found->Stored = static_cast<FlagSet>(*flags);
    }
    if (!rest.empty()) ++contents.Appended;
    return contents;
}

void UidList::Write(const Contents& contents) const
{
    std::string text;
    text.reserve(contents.Lines.size() * 64 + 256);
    text += kFirstLine;
    text += "\nfolder " + Escaped(searchedFolder_) + "\nmailbox " + Escaped(mailbox_) + "\nvalidity " +
            std::to_string(contents.Validity) + "\nnext " + std::to_string(contents.Next) + '\n';
    char number[16];
    for (const Line& line : contents.Lines) {
        text.append(number, std::to_chars(number, number + sizeof number, line.Uid).ptr);
        text += ' ';
        if (line.Stored)
            text.append(number,
                        std::to_chars(number, number + sizeof number, static_cast<unsigned>(*line.Stored)).ptr);
        else
            text += '-';
        text += ' ';
        if (line.Key.find_first_of("%\r\n") == std::string_view::npos)
            text += line.Key;
        else
            text += Escaped(line.Key);
        text += '\n';
    }
    text += "end\n";
    const std::string temporary = base::WriteSyncedTemporary(file_.string(), text, O_TRUNC, 0600);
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
    std::vector<std::size_t> order(mailbox.Count());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return kept.Uids[a] < kept.Uids[b]; });
    Mailbox ordered{mailbox.Name, mailbox.Listed, {}, {}, kept.Validity, kept.Next, {}, {}, std::move(list)};
    ordered.FlagsApart = mailbox.FlagsApart;
    ordered.Places.reserve(order.size());
    ordered.Uids.reserve(order.size());
    ordered.Flags.reserve(order.size());
    ordered.Stored.reserve(order.size());
    for (const std::size_t i : order) {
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
