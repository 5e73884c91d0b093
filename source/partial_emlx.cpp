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

class MimeWalker {
public:
    MimeWalker(std::string_view message, const std::map<std::string, std::string>& attachments)
        : message_(message), attachments_(attachments), lineBreak_(LineBreakOf(message))
    {
    }

    RebuiltMessage Rebuild()
    {
        Walk({0, message_.size()}, "");
        for (const auto& [part, bytes] : attachments_) {
            if (!used_.count(part))
                problems_.push_back("the attachment for MIME section " + part +
                                    " belongs to no section left empty");
        }
        std::string bytes;
        std::size_t copied = 0;
        for (const auto& [offset, text] : insertions_) {
            bytes.append(message_.substr(copied, offset - copied));
            bytes += text;
            copied = offset;
        }
        bytes.append(message_.substr(copied));
        return {std::move(bytes), std::move(problems_)};
    }

private:
    static std::string_view LineBreakOf(std::string_view message)
    {
        const std::size_t lf = message.find('\n');
        return lf != kNone && lf > 0 && message[lf - 1] != '\r' ? "\n" : "\r\n";
    }

    std::size_t LineEnd(std::size_t at, std::size_t end) const
    {
        const std::size_t lf = message_.substr(0, end).find('\n', at);
        return lf == kNone ? end : lf + 1;
    }

    PartHeader ReadHeader(const Region& region) const
    {
        PartHeader header;
        header.BodyBegin = region.End;
        std::string name, value;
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
        std::size_t at = lineStart;
        if (at > floor && message_[at - 1] == '\n') --at;
        if (at > floor && message_[at - 1] == '\r') --at;
        return at;
    }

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
        const std::string content = header.TransferEncoding == "base64"
                                        ? Base64Lines(attachment->second)
                                        : attachment->second;
        if (header.EndsWithEmptyLine) {
            insertions_.push_back({header.BodyBegin, content});
            return;
        }
        // The header runs up to the delimiter: an empty line must end it first.
        const bool endsWithLineBreak =
            region.End > region.Begin && message_[region.End - 1] == '\n';
        std::string text(lineBreak_);
        if (!endsWithLineBreak) text += lineBreak_;
        insertions_.push_back({region.End, text + content});
    }

    std::string Base64Lines(std::string_view bytes) const
    {
        constexpr std::size_t kBytesPerLine = 57;  // 76 characters
        std::string out;
        unsigned char line[4 * kBytesPerLine / 3 + 1];
        for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
            if (at > 0) out += lineBreak_;
            const std::size_t size = std::min(kBytesPerLine, bytes.size() - at);
            const int length =
                EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                static_cast<int>(size));
            out.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(length));
        }
        return out;
    }

    std::string_view message_;
    const std::map<std::string, std::string>& attachments_;
    std::string_view lineBreak_;
    std::vector<std::pair<std::size_t, std::string>> insertions_;  // in message order
    std::set<std::string> used_;
    std::vector<std::string> problems_;
};

// ---- The attachments folder.

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The names in folder that are not hidden and pass the test, in the file system's order.
template <typename Test>
std::vector<std::string> NamesIn(const std::string& folder, Test test)
{
    std::vector<std::string> names;
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.' && test(folder + "/" + entry->d_name))
            names.push_back(entry->d_name);
    }
    return names;
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The whole file; throws with the system's reason.
std::string ReadWholeFile(const std::string& path)
{
    const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) throw std::runtime_error(base::SystemErrorText(errno));
    std::string bytes;
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.Get(), piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error(base::SystemErrorText(errno));
        if (got == 0) return bytes;
        bytes.append(piece, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::optional<std::string> PartialEmlxAttachmentsFolder(const std::string& emlxPath)
{
    const std::filesystem::path path(emlxPath);
    const std::string name = path.filename().string();
    constexpr std::string_view kSuffix = ".partial.emlx";
    if (!MatchesFileMask(name, "?*.partial.emlx") || path.parent_path().filename() != "Messages") {
        return std::nullopt;
    }
    const std::string number = name.substr(0, name.size() - kSuffix.size());
    const std::string folder = (path.parent_path().parent_path() / "Attachments" / number).string();
    if (!IsDirectory(folder)) return std::nullopt;
    return folder;
}

AttachmentFiles ReadAttachmentFiles(const std::string& attachmentsFolder)
{
    AttachmentFiles found;
    for (const std::string& part : NamesIn(attachmentsFolder, IsDirectory)) {
        const std::string partFolder = attachmentsFolder + "/" + part;
        const std::vector<std::string> files = NamesIn(partFolder, IsRegularFile);
        if (files.empty()) continue;
        if (files.size() > 1) {
            found.Problems.push_back(partFolder + ": more than one attachment file");
            continue;
        }
        const std::string file = partFolder + "/" + files.front();
        try {
            found.ByPart.emplace(part, ReadWholeFile(file));
        } catch (const std::runtime_error& error) {
            found.Problems.push_back(file + ": cannot be read: " + error.what());
        }
    }
    return found;
}

RebuiltMessage RebuildPartialMessage(std::string_view message,
                                     const std::map<std::string, std::string>& attachments)
{
    return MimeWalker(message, attachments).Rebuild();
}

}  // namespace source
