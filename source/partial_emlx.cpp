/*
 * Puts left-out attachment bytes back into a mail message in two stages: a plan is made from the
 * message and the attachments' sizes, then the message is written out with the attachments in
 * their places. RebuiltSize and WriteRebuilt follow the same plan, so the size is known before
 * attachment bytes are read. The plan holds offsets into the message, so all of them must be given
 * the same message bytes. The other half finds a mail file's attachments folder and opens one file
 * per part folder, keyed by part number.
 */
#include "source/partial_emlx.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "base/system_error.h"
#include "base/unique_fd.h"
#include "source/folder_scan.h"
#include "source/folder_walk.h"

namespace source {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == kNone) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsEmptyLine(std::string_view line)
{
    return line == "\n" || line == "\r\n";
}

// ---- The message's MIME structure, walked over its bytes without changing any.

struct Region {
    std::size_t Begin;
    std::size_t End;
};

struct PartHeader {
    std::size_t BodyBegin = 0;  // after the header's empty line, or the region's end
    bool EndsWithEmptyLine = false;
    std::string MediaType;  // "type/subtype", lower case
    std::string Boundary;
    std::string TransferEncoding;  // lower case
    bool HasAppleContentLength = false;
};

// The value of a "name=value" parameter of a Content-Type value (quoted or not); empty when absent.
std::string ParameterOf(std::string_view value, std::string_view lowerName)
{
    // at stands on the ';' before a parameter, so the media type in front is skipped. For
    // multipart/mixed; Boundary="a;b" the name becomes boundary and the value a;b, as semicolons
    // inside quotes do not end it.
    for (std::size_t at = value.find(';'); at != kNone;) {
        const std::size_t equals = value.find('=', at);
        if (equals == kNone) return {};
        const std::string name = Lower(Trim(value.substr(at + 1, equals - at - 1)));
        std::size_t p = value.find_first_not_of(" \t", equals + 1);
        std::string parameter;
        if (p != kNone && value[p] == '"') {
            for (++p; p < value.size() && value[p] != '"'; ++p) {
                if (value[p] == '\\' && p + 1 < value.size()) ++p;
                parameter += value[p];
            }
            at = value.find(';', p);
        } else {
            at = value.find(';', equals);
            parameter = Trim(value.substr(equals + 1, at == kNone ? kNone : at - equals - 1));
        }
        if (name == lowerName) return parameter;
    }
    return {};
}

// Walks the part tree once. It views the message and refers to the attachment sizes, so both must
// outlive it.
class MimeWalker {
public:
    MimeWalker(std::string_view message, const std::map<std::string, std::uint64_t>& attachments)
        : message_(message), attachments_(attachments), lineBreak_(LineBreakOf(message))
    {
    }

    // Call it once, as the gathered lists are moved out. Files that no section took are known only
    // after the whole walk, so their problems follow those of missing attachments.
    RebuildPlan Plan()
    {
        Walk({0, message_.size()}, "");
        for (const auto& [part, bytes] : attachments_) {
            if (!used_.count(part))
                problems_.push_back("the attachment for MIME section " + part +
                                    " belongs to no section left empty");
        }
        return {std::move(insertions_), lineBreak_, std::move(problems_)};
    }

private:
    // The first line feed decides for the whole message; without one, or with one as the very
    // first byte, CR LF is taken. The view is of a literal, so a plan may keep it after the walker
    // is gone.
    static std::string_view LineBreakOf(std::string_view message)
    {
        const std::size_t lf = message.find('\n');
        return lf != kNone && lf > 0 && message[lf - 1] != '\r' ? "\n" : "\r\n";
    }

    // Cutting the text at end keeps the search within the region. The result lies past at while at
    // is below end, so loops that step by it move on.
    std::size_t LineEnd(std::size_t at, std::size_t end) const
    {
        const std::size_t lf = message_.substr(0, end).find('\n', at);
        return lf == kNone ? end : lf + 1;
    }

    PartHeader ReadHeader(const Region& region) const
    {
        PartHeader header;
        // Stands if no empty line is met: the whole region is then header and the body is empty.
        header.BodyBegin = region.End;
        std::string name, value;
        // Runs when the next field begins, as folded lines may add to value until then. Clearing
        // name keeps folds after a line without a colon from changing the field before it.
        const auto takeField = [&] {
            if (name == "content-type") {
                header.MediaType = Lower(Trim(value.substr(0, value.find(';'))));
                header.Boundary = ParameterOf(value, "boundary");
            } else if (name == "content-transfer-encoding") {
                header.TransferEncoding = Lower(Trim(value));
            } else if (name == "x-apple-content-length") {
                header.HasAppleContentLength = true;
            }
            name.clear();
        };
        for (std::size_t at = region.Begin; at < region.End;) {
            const std::size_t next = LineEnd(at, region.End);
            std::string_view line = message_.substr(at, next - at);
            if (IsEmptyLine(line)) {
                header.EndsWithEmptyLine = true;
                header.BodyBegin = next;
                break;
            }
            const std::string_view text = line.substr(0, line.find_last_not_of("\r\n") + 1);
            if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
                value += text;  // a folded field goes on
            } else {
                takeField();
                const std::size_t colon = text.find(':');
                if (colon != kNone) {
                    name = Lower(Trim(text.substr(0, colon)));
                    value = text.substr(colon + 1);
                }
            }
            at = next;
        }
        takeField();
        return header;
    }

    enum class Delimiter { None, Part, Close };

    // With boundary abc, --abc is Part, --abc-- is Close and --abcd is None, since only white
    // space may follow. An inner boundary that begins with the outer one therefore does not split
    // the outer part.
    static Delimiter DelimiterOf(std::string_view line, std::string_view boundary)
    {
        if (line.substr(0, 2) != "--" || line.substr(2, boundary.size()) != boundary)
            return Delimiter::None;
        std::string_view rest = line.substr(2 + boundary.size());
        const bool close = rest.substr(0, 2) == "--";
        if (close) rest.remove_prefix(2);
        if (rest.find_first_not_of(" \t\r\n") != kNone) return Delimiter::None;
        return close ? Delimiter::Close : Delimiter::Part;
    }

    // Where the line break before the line at lineStart begins (it belongs to the delimiter).
    std::size_t BeforeLineBreak(std::size_t lineStart, std::size_t floor) const
    {
        // floor stops the step back at the part's start, so an empty part gets End equal to Begin,
        // not below it.
        std::size_t at = lineStart;
        if (at > floor && message_[at - 1] == '\n') --at;
        if (at > floor && message_[at - 1] == '\r') --at;
        return at;
    }

    // Text before the first delimiter and after the closing one belongs to no part; without a
    // closing one the last part runs to the body's end. The regions are in message order and do
    // not overlap, which keeps the insertions in order too.
    std::vector<Region> SplitParts(const Region& body, std::string_view boundary) const
    {
        std::vector<Region> parts;
        std::optional<std::size_t> partBegin;
        for (std::size_t at = body.Begin; at < body.End;) {
            const std::size_t next = LineEnd(at, body.End);
            const Delimiter delimiter = DelimiterOf(message_.substr(at, next - at), boundary);
            if (delimiter != Delimiter::None) {
                if (partBegin) parts.push_back({*partBegin, BeforeLineBreak(at, *partBegin)});
                if (delimiter == Delimiter::Close) return parts;
                partBegin = next;
            }
            at = next;
        }
        if (partBegin) parts.push_back({*partBegin, body.End});
        return parts;
    }

    // number is empty for the whole message alone: a text followed by a multipart of two gives 1,
    // 2.1 and 2.2. A multipart without a boundary cannot be split and is treated as a leaf, as is
    // an enclosed message.
    void Walk(const Region& region, const std::string& number)
    {
        const PartHeader header = ReadHeader(region);
        if (header.MediaType.starts_with("multipart/") && !header.Boundary.empty()) {
            const std::vector<Region> parts =
                SplitParts({header.BodyBegin, region.End}, header.Boundary);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                Walk(parts[i], (number.empty() ? "" : number + ".") + std::to_string(i + 1));
            }
            return;
        }
        Leaf(region, header, number.empty() ? "1" : number);
    }

    // A part that awaits no attachment is passed over without a report; a file that carries its
    // number is then reported by Plan.
    void Leaf(const Region& region, const PartHeader& header, const std::string& number)
    {
        const std::string_view body =
            message_.substr(header.BodyBegin, region.End - header.BodyBegin);
        if (!header.HasAppleContentLength || body.find_first_not_of("\r\n") != kNone) return;
        const auto attachment = attachments_.find(number);
        if (attachment == attachments_.end()) {
            problems_.push_back("MIME section " + number + ": its attachment is missing");
            return;
        }
        used_.insert(number);
        const bool base64 = header.TransferEncoding == "base64";
        if (header.EndsWithEmptyLine) {
            insertions_.push_back({header.BodyBegin, "", number, attachment->second, base64});
            return;
        }
        // The header runs up to the delimiter: an empty line must end it first.
        const bool endsWithLineBreak =
            region.End > region.Begin && message_[region.End - 1] == '\n';
        // Take X: 1, CR LF, CR LF, --b: the second break belongs to the delimiter, so the region
        // is 6 bytes, ends with a break, and one more makes the empty line. If --b follows the
        // header line directly, the region is the 4 bytes X: 1 and two breaks are needed.
        std::string text(lineBreak_);
        if (!endsWithLineBreak) text += lineBreak_;
        insertions_.push_back({region.End, std::move(text), number, attachment->second, base64});
    }

    std::string_view message_;
    const std::map<std::string, std::uint64_t>& attachments_;
    std::string_view lineBreak_;
    std::vector<Insertion> insertions_;
    std::set<std::string> used_;
    std::vector<std::string> problems_;
};

// ---- The rebuilt message, written out in pieces.

constexpr std::size_t kBytesPerLine = 57;  // 76 characters of base64
// A piece of an attachment read at once: whole base64 lines' worth, about a megabyte.
constexpr std::size_t kAttachmentPiece = kBytesPerLine * (1024 * 1024 / kBytesPerLine);

// Must match what AppendBase64Lines writes for the whole attachment. 100 bytes with CR LF make 2
// lines: 4 * 34 = 136 characters and one break, so 138. Zero returns early, as lines - 1 would
// wrap.
std::uint64_t Base64LinesSize(std::uint64_t bytes, std::string_view lineBreak)
{
    if (bytes == 0) return 0;
    const std::uint64_t lines = (bytes + kBytesPerLine - 1) / kBytesPerLine;
    return 4 * ((bytes + 2) / 3) + (lines - 1) * lineBreak.size();
}

// The bytes, in lines of 57 (the last one shorter), each line but the first after a break.
void AppendBase64Lines(std::string_view bytes, bool first, std::string_view lineBreak, std::string& out)
{
    // Room for 76 characters and the zero byte EVP_EncodeBlock writes after them; length does not
    // count that byte.
    unsigned char line[4 * kBytesPerLine / 3 + 1];
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
        if (at > 0 || !first) out += lineBreak;
        const std::size_t size = std::min(kBytesPerLine, bytes.size() - at);
        const int length = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                           static_cast<int>(size));
        out.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(length));
    }
}

// A full piece is 18396 lines of 57 bytes, 1048572 in all, so no padding or short line falls in
// the middle of the base64 text. Only the last piece may be shorter.
void WriteAttachment(const Insertion& insertion, std::string_view lineBreak, const AttachmentReader& read,
                     const std::function<void(std::string_view)>& sink)
{
    sink(insertion.Before);
    std::string piece;
    std::string encoded;
    for (std::uint64_t at = 0; at < insertion.Bytes;) {
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kAttachmentPiece, insertion.Bytes - at)));
        // The rebuilt size was counted from insertion.Bytes, so a short read cannot be passed on.
        // sink may already have taken earlier pieces when this throws.
        if (read(insertion.Part, at, piece) != piece.size())
            throw MessageReadError("an attachment file became shorter while it was read");
        if (insertion.Base64) {
            encoded.clear();
            AppendBase64Lines(piece, at == 0, lineBreak, encoded);
            sink(encoded);
        } else {
            sink(piece);
        }
        at += piece.size();
    }
}

// ---- The attachments folder.

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// An empty folder gives the bare name, as a leading slash would make the place an absolute path.
std::string Joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

struct FolderEntry {
    std::string Name;
    std::optional<std::string> Place;  // nothing: a link leading outside the searched folder
};

// The entries of the folder at place that are not hidden, in the file system's order; a link
// among them has the place of what it names. Nothing when the folder cannot be listed.
std::vector<FolderEntry> EntriesOf(const FilePlace& folder)
{
    std::vector<FolderEntry> entries;
    base::UniqueFd descriptor = folder.Root->Open(folder.Place, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (!descriptor.IsOpen()) return entries;
    const DirHandle dir(::fdopendir(descriptor.Get()));
    if (!dir) return entries;
    // From here the DIR owns the descriptor and closedir closes it, so it must not be closed
    // twice. Had fdopendir failed, descriptor would still own it.
    descriptor.Release();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        struct stat status {};
        const bool link = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(status.st_mode);
        entries.push_back({entry->d_name, link ? folder.Root->PlaceOf(::dirfd(dir.get()), entry->d_name)
                                               : Joined(folder.Place, entry->d_name)});
    }
    return entries;
}

bool IsFolderAt(const FilePlace& place)
{
    const base::UniqueFd folder = place.Root->Open(place.Place, O_PATH | O_DIRECTORY);
    return folder.IsOpen();
}

}  // namespace

std::optional<AttachmentsFolder> PartialEmlxAttachmentsFolder(const FilePlace& emlx)
{
    const std::filesystem::path path(emlx.Place);
    const std::string name = path.filename().string();
    constexpr std::string_view kSuffix = ".partial.emlx";
    if (!MatchesFileMask(name, "?*.partial.emlx") || path.parent_path().filename() != "Messages") {
        return std::nullopt;
    }
    // Cut by length, not by searching for the suffix, which may be written in another case.
    const std::string number = name.substr(0, name.size() - kSuffix.size());
    // Mail/Messages/12.partial.emlx leads to Mail/Attachments/12.
    const FilePlace folder{emlx.Root, (path.parent_path().parent_path() / "Attachments" / number).string()};
    if (!IsFolderAt(folder)) return std::nullopt;
    return AttachmentsFolder{emlx.Root->PathOf(folder.Place), folder};
}

// Problems are gathered, not thrown, so one bad part folder leaves the others usable. Whether the
// message has a section of the folder's name is left to PlanRebuild.
AttachmentFiles ReadAttachmentFiles(const AttachmentsFolder& folder)
{
    AttachmentFiles found;
    const std::string outside = ": " + std::string(kLinkOutsideFolder);
    for (const FolderEntry& part : EntriesOf(folder.Place)) {
        const std::string partFolder = folder.Path + "/" + part.Name;
        if (!part.Place) {
            found.Problems.push_back(partFolder + outside);
            continue;
        }
        const FilePlace partPlace{folder.Place.Root, *part.Place};
        if (!IsFolderAt(partPlace)) continue;
        std::vector<FolderEntry> files;
        for (FolderEntry& file : EntriesOf(partPlace)) {
            // A link leading outside is kept like a file, so that it is reported below or counts
            // towards more than one, instead of vanishing. Folders are dropped.
            if (!file.Place || !IsFolderAt({partPlace.Root, *file.Place})) files.push_back(std::move(file));
        }
        if (files.empty()) continue;
        if (files.size() > 1) {
            found.Problems.push_back(partFolder + ": more than one attachment file");
            continue;
        }
        const std::string file = partFolder + "/" + files.front().Name;
        if (!files.front().Place) {
            found.Problems.push_back(file + outside);
            continue;
        }
        try {
            // Opened before its size is judged, and kept open in ByPart, so the file measured is
            // the one read later.
            MessageFile opened({partPlace.Root, *files.front().Place});
            if (opened.Size() > kLargestAttachment) {
                found.Problems.push_back(file + ": left out, as it is larger than 3 GiB (" +
                                         std::to_string(opened.Size()) + " bytes)");
                continue;
            }
            found.ByPart.emplace(part.Name, std::move(opened));
        } catch (const MessageReadError& error) {
            found.Problems.push_back(file + ": cannot be read: " + error.what());
        }
    }
    return found;
}

RebuildPlan PlanRebuild(std::string_view message, const std::map<std::string, std::uint64_t>& attachments)
{
    return MimeWalker(message, attachments).Plan();
}

// Nothing is taken from the message, so sizes only add up: 1000 bytes, a Before of 2 and 100 bytes
// as base64 with CR LF give 1000 + 2 + 138 = 1140.
std::uint64_t RebuiltSize(std::string_view message, const RebuildPlan& plan)
{
    std::uint64_t size = message.size();
    for (const Insertion& insertion : plan.Insertions) {
        size += insertion.Before.size() +
                (insertion.Base64 ? Base64LinesSize(insertion.Bytes, plan.LineBreak) : insertion.Bytes);
    }
    return size;
}

// Offsets 100 and 300 in a message of 500 bytes give bytes 0 to 99, an attachment, 100 to 299, an
// attachment, then 300 to 499. Offsets must not go down, or insertion.Offset - copied would wrap.
void WriteRebuilt(std::string_view message, const RebuildPlan& plan, const AttachmentReader& read,
                  const std::function<void(std::string_view)>& sink)
{
    std::size_t copied = 0;
    for (const Insertion& insertion : plan.Insertions) {
        sink(message.substr(copied, insertion.Offset - copied));
        WriteAttachment(insertion, plan.LineBreak, read, sink);
        copied = insertion.Offset;
    }
    sink(message.substr(copied));
}

RebuiltMessage RebuildPartialMessage(std::string_view message,
                                     const std::map<std::string, std::string>& attachments)
{
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& [part, bytes] : attachments) sizes.emplace(part, bytes.size());
    const RebuildPlan plan = PlanRebuild(message, sizes);
    RebuiltMessage rebuilt{{}, plan.Problems};
    WriteRebuilt(
        message, plan,
        [&](const std::string& part, std::uint64_t offset, std::span<char> buffer) {
            const std::string_view bytes = std::string_view(attachments.at(part)).substr(offset);
            const std::size_t length = std::min(bytes.size(), buffer.size());
            std::copy_n(bytes.data(), length, buffer.data());
            return length;
        },
        [&](std::string_view piece) { rebuilt.Bytes.append(piece); });
    return rebuilt;
}

}  // namespace source
