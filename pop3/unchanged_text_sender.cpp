#include "pop3/unchanged_text_sender.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "source/message_text.h"
#include "source/message_file.h"

namespace pop3 {
namespace {

// A run of the file at least this long between two dots goes from the file itself; a shorter one
// costs less read and sent with its neighbours. The kernel moves a file to a socket 64 KiB a turn,
// which for a message of a few MiB took longer than reading it in pieces and sending them.
constexpr std::uint64_t kLongRun = 8 * 1024 * 1024;
// Read parts are sent once they come to about this much, and a run the channel cannot send from
// the file is read in pieces of this size, so the buffer never grows with the message.
constexpr std::size_t kSendAt = 1024 * 1024;

constexpr const char* kCutShort = "the file became shorter while it was sent";

// Partial segments held back for one reply's writes, so that its many writes go out in full
// segments.
class HeldSegments {
public:
    explicit HeldSegments(net::TIdTCPConnection& connection) : connection_(connection)
    {
        connection_.HoldPartialSegments(true);
    }
    ~HeldSegments() { connection_.HoldPartialSegments(false); }
    HeldSegments(const HeldSegments&) = delete;
    HeldSegments& operator=(const HeldSegments&) = delete;

private:
    net::TIdTCPConnection& connection_;
};

// The reply as it is put together: parts read into a buffer, and runs sent from the file.
class UnchangedTextReply {
public:
    UnchangedTextReply(pop3::TIdCommand& command, int file, std::uint64_t messageOffset,
                       std::string_view head)
        : command_(command),
          file_(file),
          messageOffset_(messageOffset),
          buffers_(command.Context().Buffers),
          buffer_(buffers_.Wire)
    {
        buffer_.assign(head);
    }
    ~UnchangedTextReply() { buffers_.Clear(); }
    UnchangedTextReply(const UnchangedTextReply&) = delete;
    UnchangedTextReply& operator=(const UnchangedTextReply&) = delete;

    // The message's bytes from at on, length of them.
    void AddPart(std::uint64_t at, std::uint64_t length)
    {
        if (length >= kLongRun && !fileRangesDeclined_ && SentFromFile(at, length)) return;
        while (length > 0) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, kSendAt));
            const std::size_t before = buffer_.size();
            buffer_.resize(before + piece);
            const std::span<char> into(buffer_.data() + before, piece);
            if (source::ReadFileAt(file_, messageOffset_ + at, into) != piece)
                throw source::MessageReadError(kCutShort);
            if (buffer_.size() >= kSendAt) SendBuffer(true);
            at += piece;
            length -= piece;
        }
    }

    void AddText(std::string_view text) { buffer_.append(text); }

    void Finish() { SendBuffer(false); }

private:
    // False when the connection's channel (TLS without the kernel's) sends no files itself.
    bool SentFromFile(std::uint64_t at, std::uint64_t length)
    {
        SendBuffer(true);
        const std::optional<std::uint64_t> sent =
            command_.SendFileBytes(file_, messageOffset_ + at, length);
        if (!sent) {
            fileRangesDeclined_ = true;
            return false;
        }
        if (*sent != length) throw source::MessageReadError(kCutShort);
        return true;
    }

    void SendBuffer(bool moreFollows)
    {
        if (buffer_.empty()) return;
        command_.SendReplyExact(buffer_, moreFollows);
        buffer_.clear();
    }

    pop3::TIdCommand& command_;
    const int file_;
    const std::uint64_t messageOffset_;
    pop3::TIdPOP3ServerContext::MessageBuffers& buffers_;
    std::string& buffer_;  // the connection's, reused
    bool fileRangesDeclined_ = false;
};

}  // namespace

bool SendsFileItself(const source::MessageEntry& entry, const source::MessageReader& reader)
{
    return entry.Unchanged() && reader.FileDescriptor() >= 0 &&
           reader.Stamp() == entry.Unchanged()->Stamp;
}

void SendUnchangedText(pop3::TIdCommand& command, int file, const source::UnchangedText& text,
                       std::string_view head)
{
    const HeldSegments held(command.Context().Connection());
    UnchangedTextReply reply(command, file, text.Offset, head);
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
