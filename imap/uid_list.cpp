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
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "base/file_write.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
#include "imap/message_key.h"

namespace imap {
namespace {

constexpr std::string_view kFirstLine = "mailferry uid list 1";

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

KeptUids UidList::Assign(const std::vector<std::string>& keys) const
{
    const ListLock lock(file_);
    const auto numbered = [&keys](const Contents& contents) {
        // By key, in UID order: a key listed twice (a file name in both cur/ and new/) gives its
        // first entry the lower UID, in every run.
        std::unordered_map<std::string_view, std::vector<const Line*>> known;
        for (const Line& line : contents.Lines) known[line.Key].push_back(&line);
        std::pair<KeptUids, Contents> result{{contents.Validity, contents.Next, {}, {}},
                                             {contents.Validity, contents.Next, {}}};
        auto& [kept, next] = result;
        for (const std::string& key : keys) {
            const auto found = known.find(key);
            const bool isKnown = found != known.end() && !found->second.empty();
            Line line = isKnown ? *found->second.front() : Line{kept.Next++, std::nullopt, key};
            if (isKnown) found->second.erase(found->second.begin());
            kept.Uids.push_back(line.Uid);
            kept.Stored.push_back(line.Stored);
            next.Lines.push_back(std::move(line));
        }
        next.Next = kept.Next;
        return result;
    };
    auto [kept, next] = numbered(Read().value_or(Contents{FreshValidity(), 1, {}}));
    // Every UID used up: only a new UIDVALIDITY lets the numbering begin again.
    if (next.Next == 0) std::tie(kept, next) = numbered(Contents{FreshValidity(), 1, {}});
    Write(next);
    return kept;
}

void UidList::Store(const std::vector<std::pair<std::uint32_t, FlagSet>>& flags) const
{
    const ListLock lock(file_);
    std::optional<Contents> contents = Read();
    if (!contents) return;
    std::unordered_map<std::uint32_t, Line*> byUid;
    for (Line& line : contents->Lines) byUid.emplace(line.Uid, &line);
    for (const auto& [uid, stored] : flags) {
        if (const auto found = byUid.find(uid); found != byUid.end())
            found->second->Stored = stored;
    }
    Write(*contents);
}

std::optional<UidList::Contents> UidList::Read() const
{
    std::ifstream in(file_, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    const auto field = [&](std::string_view name) -> std::optional<std::string> {
        if (!std::getline(in, line) || !line.starts_with(name) || line.size() <= name.size() ||
            line[name.size()] != ' ')
            return std::nullopt;
        return Unescaped(std::string_view(line).substr(name.size() + 1));
    };
    if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
    if (field("folder") != searchedFolder_ || field("mailbox") != mailbox_) return std::nullopt;
    const auto validity = field("validity");
    const auto nextUid = field("next");
    Contents contents;
    if (!validity || !nextUid) return std::nullopt;
    const auto validityNumber = NumberOf<std::uint32_t>(*validity);
    const auto nextNumber = NumberOf<std::uint32_t>(*nextUid);
    if (!validityNumber || *validityNumber == 0 || !nextNumber || *nextNumber == 0)
        return std::nullopt;
    contents.Validity = *validityNumber;
    contents.Next = *nextNumber;
    // "<uid> <stored flags or -> <key>"; a list cut short or out of order is not trusted.
    std::uint32_t previous = 0;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            ended = true;
            break;
        }
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) return std::nullopt;
        const auto uid = NumberOf<std::uint32_t>(std::string_view(line).substr(0, first));
        const std::string_view stored =
            std::string_view(line).substr(first + 1, second - first - 1);
        const auto key = Unescaped(std::string_view(line).substr(second + 1));
        if (!uid || *uid <= previous || *uid >= contents.Next || !key) return std::nullopt;
        Line entry{*uid, std::nullopt, *key};
        if (stored != "-") {
            const auto flags = NumberOf<unsigned>(stored);
            if (!flags || *flags > 0xff) return std::nullopt;
            entry.Stored = static_cast<FlagSet>(*flags);
        }
        previous = *uid;
        contents.Lines.push_back(std::move(entry));
    }
    if (!ended) return std::nullopt;
    return contents;
}

void UidList::Write(const Contents& contents) const
{
    std::ostringstream out;
    out << kFirstLine << "\nfolder " << Escaped(searchedFolder_) << "\nmailbox "
        << Escaped(mailbox_) << "\nvalidity " << contents.Validity << "\nnext " << contents.Next
        << '\n';
    std::vector<const Line*> ordered;
    for (const Line& line : contents.Lines) ordered.push_back(&line);
    std::sort(ordered.begin(), ordered.end(),
              [](const Line* a, const Line* b) { return a->Uid < b->Uid; });
    for (const Line* line : ordered) {
        out << line->Uid << ' ';
        if (line->Stored)
            out << static_cast<unsigned>(*line->Stored);
        else
            out << '-';
        out << ' ' << Escaped(line->Key) << '\n';
    }
    out << "end\n";
    const std::string text = out.str();
    const std::string temporary = base::WriteSyncedTemporary(file_.string(), text, O_TRUNC, 0600);
    if (::rename(temporary.c_str(), file_.c_str()) != 0)
        throw base::SystemError("Cannot replace " + file_.string(), errno);
}

namespace {

void KeepUidsOf(Mailbox& mailbox, const std::filesystem::path& stateFolder,
                const std::string& searchedFolder)
{
    auto list = std::make_shared<const UidList>(stateFolder, searchedFolder, mailbox.Name);
    std::vector<std::string> keys;
    keys.reserve(mailbox.Count());
    for (std::size_t i = 0; i < mailbox.Count(); ++i) keys.push_back(MessageKeyOf(mailbox.Entry(i)));
    const KeptUids kept = list->Assign(keys);
    keys = {};
    std::vector<std::size_t> order(mailbox.Count());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return kept.Uids[a] < kept.Uids[b]; });
    Mailbox ordered{mailbox.Name, mailbox.Listed, {}, {}, kept.Validity, kept.Next, {}, {}, std::move(list)};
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
