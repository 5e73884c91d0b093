#include "pop3/unchanged_text_sender.h"

#include <vector>

#include "source/message_text.h"
#include "source/message_file.h"

namespace pop3 {
namespace {

// A run of the file at least this long between two dots goes from the file itself; a shorter one
// costs less read and sent with its neighbours than as a transfer of its own.
constexpr std::uint64_t kLongRun = 64 * 1024;
// Read parts are sent once they come to about this much.
constexpr std::size_t kSendAt = 1024 * 1024;

constexpr const char* kCutShort = "the file became shorter while it was sent";

// Partial segments held back for one reply's writes, so that its many writes go out in full
// segments.
class HeldSegments {
public:
    explicit HeldSegments(pop3::TIdTCPConnection& connection) : connection_(connection)
    {
        connection_.HoldPartialSegments(true);
    }
    ~HeldSegments() { connection_.HoldPartialSegments(false); }
    HeldSegments(const HeldSegments&) = delete;
    HeldSegments& operator=(const HeldSegments&) = delete;

private:
    pop3::TIdTCPConnection& connection_;
};

// The reply as it is put together: parts read into a buffer, and runs sent from the file.
class UnchangedTextReply {
public:
    UnchangedTextReply(pop3::TIdCommand& command, int file, std::uint64_t messageOffset,
                       std::string head)
        : command_(command), file_(file), messageOffset_(messageOffset), buffer_(std::move(head))
    {
    }

    // The message's bytes from at on, length of them.
    void AddPart(std::uint64_t at, std::uint64_t length)
    {
        if (length >= kLongRun) {
            SendBuffer(true);
            if (command_.SendFileBytes(file_, messageOffset_ + at, length) != length)
                throw source::MessageReadError(kCutShort);
            return;
        }
        const std::size_t before = buffer_.size();
        buffer_.resize(before + length);
        const std::span<char> into(buffer_.data() + before, length);
        if (source::ReadFileAt(file_, messageOffset_ + at, into) != length)
            throw source::MessageReadError(kCutShort);
        if (buffer_.size() >= kSendAt) SendBuffer(true);
    }

    void AddText(std::string_view text) { buffer_.append(text); }

    void Finish() { SendBuffer(false); }

private:
    void SendBuffer(bool moreFollows)
    {
        if (buffer_.empty()) return;
        command_.SendReplyExact(buffer_, moreFollows);
        buffer_.clear();
    }

    pop3::TIdCommand& command_;
    const int file_;
    const std::uint64_t messageOffset_;
    std::string buffer_;
};

}  // namespace

bool SendsFileItself(const source::MessageEntry& entry, const source::MessageReader& reader)
{
    return entry.Unchanged && reader.FileDescriptor() >= 0 &&
           reader.Stamp() == entry.Unchanged->Stamp;
}

void SendUnchangedText(pop3::TIdCommand& command, int file, const source::UnchangedText& text,
                       std::string head)
{
    const HeldSegments held(command.Context().Connection());
    UnchangedTextReply reply(command, file, text.Offset, std::move(head));
    std::uint64_t at = 0;
    for (const std::uint64_t dot : text.DotsAt) {
        reply.AddPart(at, dot - at);
        reply.AddText(".");
        at = dot;
    }
    reply.AddPart(at, text.Length - at);
    if (text.BreakAdded) reply.AddText("\r\n");
    reply.AddText(source::kRetrEnd);
    reply.Finish();
}

}  // namespace pop3
