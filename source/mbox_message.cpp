#include "source/mbox_message.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/ascii.h"
#include "source/mbox_unquote.h"
#include "source/message_file.h"

namespace source {
namespace {

// The longest separator line looked for before a message; a longer one is no "From " line a
// writer made.
constexpr std::size_t kLongestSeparator = 64 * 1024;
// A message is read this much at a time, less than kMessagePiece: the check reads messages on
// several threads at once, each holding a piece as read and as unquoted.
constexpr std::size_t kReadPiece = 256 * 1024;

// Whether the bytes before offset are a whole "From " line (after a byte-order mark, on the file's
// first line); at the start of the file no line is needed, as bytes before the first separator
// are a message of their own. Read back a little at a time, as separator lines are short and a
// check reads every message.
bool FollowsSeparator(const MessageFile& file, std::uint64_t offset, bool crLineEnds)
{
    if (offset == 0) return true;
    const char lineEnd = crLineEnds ? '\r' : '\n';
    std::string line;
    for (std::size_t window = 256;; window *= 4) {
        const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(offset, window));
        line.resize(before);
        if (file.ReadAt(offset - before, line) != before || line.back() != lineEnd) return false;
        const std::size_t previous = before > 1 ? line.rfind(lineEnd, before - 2) : std::string::npos;
        if (previous != std::string::npos || before == offset) {
            std::string_view separator = std::string_view(line).substr(
                previous == std::string::npos ? 0 : previous + 1);
            if (previous == std::string::npos && separator.starts_with("\xEF\xBB\xBF"))
                separator.remove_prefix(3);
            return separator.starts_with("From ");
        }
        if (window >= kLongestSeparator) return false;
    }
}

class MboxMessageReader : public MessageReader {
public:
    MboxMessageReader(const MboxFile& file, MboxMessage place)
        : file_(file.Place), place_(place), crLineEnds_(file.CrLineEnds)
    {
        // An empty message (a separator line that ends the file, unbroken) has nothing to tell.
        if (place_.Offset + place_.Length > file_.Size() ||
            (place_.Length > 0 && !FollowsSeparator(file_, place_.Offset, crLineEnds_)))
            throw MessageReadError(std::string(kChangedAfterCheck));
    }

    bool ReadPiece(std::string& out) override
    {
        const std::size_t before = out.size();
        while (!ended_ && out.size() == before) Step(out);
        return out.size() > before;
    }

    FileStamp Stamp() const override { return file_.Stamp(); }
    // Its file's size and time change as mail is added; where the message lies does not.
    MessageIdentity Identity() const override
    {
        FileIdentity identity = file_.Identity();
        identity.Stamp = {};
        return {identity};
    }

private:
    void Step(std::string& out)
    {
        const std::uint64_t left = place_.Length - read_;
        if (left == 0) {
            unquote_.Finish(out);
            ended_ = true;
            return;
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadPiece));
        // Sized once for the message, and left unfilled: every byte used is read into it first.
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(wanted);
        const std::size_t filled = file_.ReadAt(place_.Offset + read_, {buffer_.get(), wanted});
        if (filled < wanted) throw MessageReadError("the file became shorter while it was read");
        read_ += filled;
        if (crLineEnds_) std::replace(buffer_.get(), buffer_.get() + filled, '\r', '\n');
        unquote_.Feed({buffer_.get(), filled}, out);
    }

    MessageFile file_;
    MboxMessage place_;
    bool crLineEnds_;
    std::uint64_t read_ = 0;
    std::unique_ptr<char[]> buffer_;
    MboxUnquoter unquote_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<MessageReader> MboxMessageSource::Open() const
{
    return std::make_unique<MboxMessageReader>(*file_, place_);
}

std::string MboxMessageSource::Label() const
{
    return file_->Path + " \u2014 message " + std::to_string(number_);
}

std::string MboxMessageSource::PlaceInFile() const
{
    return std::to_string(place_.Offset) + "+" + std::to_string(place_.Length);
}

std::string MboxMessageSource::MailboxPath() const
{
    std::string path = std::filesystem::path(file_->Place.Place).generic_string();
    constexpr std::string_view kExtension = ".mbox";
    if (path.size() >= kExtension.size() &&
        base::EqualsIgnoringAsciiCase(std::string_view(path).substr(path.size() - kExtension.size()), kExtension))
        path.resize(path.size() - kExtension.size());
    return path;
}

}  // namespace source
