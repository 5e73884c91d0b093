/*
 * Works out the key that names a message for its UID, and translates the flag notations of several
 * mail formats into one FlagSet: Maildir letters, mbox header fields, kept marks and the .emlx
 * integer. KeepsFlagsApart tells whether a message may have flags beyond its file name;
 * FlagsInHeader and FlagsInPropertyList tell which reader suits it. The parsers work on text
 * handed to them, and only PropertyListFlagsOf opens a file. Malformed or unknown values yield no
 * flags rather than an error.
 */
#include "imap/message_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <typeinfo>
#include <utility>

#include "base/ascii.h"
#include "base/unique_fd.h"
#include "source/long_path.h"
#include "source/mail_file.h"
#include "source/message_file.h"

namespace imap {
namespace {

constexpr std::string_view kMaildirInfo = ":2,";

// Read in place, as the first SELECT asks it of every message of a mailbox.
std::string_view FileNameOf(const source::MessageEntry& entry)
{
    const std::string_view path = entry.Path();
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

bool InMaildir(const source::MessageEntry& entry)
{
    // A message inside a larger file is no Maildir message, even if that file lies in a folder
    // called cur.
    if (!entry.Source->PlaceInFile().empty()) return false;
    std::string_view folder = entry.Path();
    folder.remove_suffix(FileNameOf(entry).size());
    // The leading "/" keeps a folder such as "mycur/" from matching; the bare forms cover a path
    // that starts with the folder itself.
    return folder.ends_with("/cur/") || folder.ends_with("/new/") || folder == "cur/" ||
           folder == "new/";
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Letters count in their exact case and those not listed are passed over, so "RO" with R for \Seen
// gives just \Seen.
FlagSet LettersOf(std::string_view value, std::initializer_list<std::pair<char, Flag>> letters)
{
    FlagSet flags = 0;
    for (const char c : value) {
        for (const auto& [letter, flag] : letters) {
            if (c == letter) flags |= flag;
        }
    }
    return flags;
}

FlagSet MozillaFlagsOf(std::string_view value)
{
    unsigned bits = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bits, 16);
    // The whole value must be hexadecimal digits that fit, without a "0x" prefix. "1001" gives
    // \Seen and $Forwarded; "0x01" stops at the "x" and gives nothing.
    if (error != std::errc() || end != value.data() + value.size()) return 0;
    FlagSet flags = 0;
    if (bits & 0x0001) flags |= kSeen;
    if (bits & 0x0002) flags |= kAnswered;
    if (bits & 0x0004) flags |= kFlagged;
    if (bits & 0x0008) flags |= kDeleted;
    if (bits & 0x1000) flags |= kForwarded;
    return flags;
}

}  // namespace

bool KeyIsUniqueId(const source::MessageEntry& entry)
{
    return !InMaildir(entry);
}

std::string MessageKeyOf(const source::MessageEntry& entry)
{
    if (KeyIsUniqueId(entry)) return std::string(entry.UniqueId.View());
    const std::string_view name = FileNameOf(entry);
    // "123.host:2,S" becomes "maildir 123.host". Where ":2," is missing, rfind's npos makes substr
    // take the whole name. The folder is left out, so new/ and cur/ give the same key.
    return "maildir " + std::string(name.substr(0, name.rfind(kMaildirInfo)));
}

FlagSet MaildirFlagsOf(std::string_view fileName)
{
    const std::size_t info = fileName.rfind(kMaildirInfo);
    if (info == std::string_view::npos) return 0;
    FlagSet flags = 0;
    for (const char letter : fileName.substr(info + kMaildirInfo.size())) {
        switch (letter) {
            case 'P':
                flags |= kForwarded;
                break;
            case 'R':
                flags |= kAnswered;
                break;
            case 'S':
                flags |= kSeen;
                break;
            case 'T':
                flags |= kDeleted;
                break;
            case 'D':
                flags |= kDraft;
                break;
            case 'F':
                flags |= kFlagged;
                break;
            // Letters without a flag here, lower-case ones included, are skipped and do not spoil
            // the rest.
            default:
                break;
        }
    }
    return flags;
}

FlagSet ArchiveFlagsOf(const source::MessageEntry& entry)
{
    return InMaildir(entry) ? MaildirFlagsOf(FileNameOf(entry)) : 0;
}

bool KeepsFlagsApart(const source::MessageEntry& entry)
{
    // Only the plain mail file is known to keep no marks of its own; any other kind may.
    const source::MessageSource& source = *entry.Source;
    // typeid compares the exact class, so one derived from MailFileSource counts as another kind.
    // An .emlx file is asked about separately, since it keeps flags apart whatever its source's
    // class.
    return typeid(source) != typeid(source::MailFileSource) || FlagsInPropertyList(entry);
}

bool FlagsInHeader(const source::MessageEntry& entry)
{
    return !entry.Source->PlaceInFile().empty();
}

FlagSet FlagsOfHeader(std::string_view header)
{
    FlagSet flags = 0;
    while (!header.empty()) {
        const std::size_t end = header.find('\n');
        const std::string_view line = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        // The empty line ends the header; text after it is body, where a line like "Status: R"
        // must not count. Trimming takes the CR off as well.
        if (Trimmed(line).empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The name is not trimmed, so a folded continuation line, which begins with a blank,
        // cannot pass for one of the fields below.
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (base::EqualsIgnoringAsciiCase(name, "Status"))
            flags |= LettersOf(value, {{'R', kSeen}});
        else if (base::EqualsIgnoringAsciiCase(name, "X-Status"))
            flags |= LettersOf(value,
                               {{'A', kAnswered}, {'F', kFlagged}, {'D', kDeleted}, {'T', kDraft}});
        else if (base::EqualsIgnoringAsciiCase(name, "X-Mozilla-Status"))
            flags |= MozillaFlagsOf(value);
    }
    return flags;
}

FlagSet FlagsOfMarks(const source::KeptMarks& marks)
{
    FlagSet flags = 0;
    if (marks.Read) flags |= kSeen;
    if (marks.Answered) flags |= kAnswered;
    if (marks.Flagged) flags |= kFlagged;
    if (marks.Forwarded) flags |= kForwarded;
    return flags;
}

bool FlagsInPropertyList(const source::MessageEntry& entry)
{
    const std::string_view name = FileNameOf(entry);
    // ".emlx" is five characters long, so a file named by the extension alone does not count.
    return entry.Source->PlaceInFile().empty() && name.size() > 5 &&
           base::EndsWithIgnoringAsciiCase(name, ".emlx");
}

FlagSet FlagsOfPropertyList(std::string_view propertyList)
{
    constexpr std::string_view kKey = "<key>flags</key>";
    constexpr std::string_view kInteger = "<integer>";
    // The last occurrence is taken, because the text may begin with the end of the message, which
    // can contain the same words.
    const std::size_t key = propertyList.rfind(kKey);
    if (key == std::string_view::npos) return 0;
    const std::size_t integer = propertyList.find(kInteger, key + kKey.size());
    // Only white space may stand between the key and its integer; anything else means that the
    // integer found belongs to a later key.
    if (integer == std::string_view::npos ||
        Trimmed(propertyList.substr(key + kKey.size(), integer - key - kKey.size())) != "")
        return 0;
    const std::string_view digits = propertyList.substr(integer + kInteger.size());
    std::uint64_t bits = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    // The closing tag must follow the digits directly, so a sign, a blank or a number beyond 64
    // bits gives no flags. 17, for instance, is 0x11: \Seen and \Flagged.
    if (error != std::errc() ||
        !std::string_view(end, digits.data() + digits.size()).starts_with("</integer>"))
        return 0;
    FlagSet flags = 0;
    if (bits & 0x001) flags |= kSeen;
    if (bits & 0x002) flags |= kDeleted;
    if (bits & 0x004) flags |= kAnswered;
    if (bits & 0x010) flags |= kFlagged;
    if (bits & 0x040) flags |= kDraft;
    if (bits & 0x100) flags |= kForwarded;
    return flags;
}

FlagSet PropertyListFlagsOf(const source::MessageEntry& entry)
{
    const source::MessageIdentity identity = entry.Identity();
    // front() below needs at least one file in the identity.
    if (identity.empty()) return 0;
    const base::UniqueFd fd =
        source::OpenAnyLength(entry.Path(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &status) != 0) return 0;
    const source::FileIdentity& checked = identity.front();
    // The status comes from the open descriptor, so the file compared is the very one read below,
    // even if the path is given to another file meanwhile.
    if (static_cast<std::uint64_t>(status.st_dev) != checked.Device ||
        static_cast<std::uint64_t>(status.st_ino) != checked.Inode ||
        source::StampOf(status) != checked.Stamp)
        return 0;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // The comparison keeps the unsigned subtraction from wrapping for a file shorter than the
    // search length, which is read from its start.
    const std::uint64_t start =
        size > source::kPropertyListSearch ? size - source::kPropertyListSearch : 0;
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    const ssize_t read = ::pread(fd.Get(), tail.data(), tail.size(), static_cast<off_t>(start));
    if (read < 0) return 0;
    // pread may return less than was asked for; the zero bytes left from the allocation are cut
    // off before parsing.
    tail.resize(static_cast<std::size_t>(read));
    return FlagsOfPropertyList(tail);
}

}  // namespace imap
