#include "imap/message_text.h"

#include <algorithm>

#include "pop3/message_text.h"

namespace imap {
namespace {

bool HeaderEnded(std::string_view text)
{
    return text.starts_with("\r\n") || text.find("\r\n\r\n") != std::string_view::npos;
}

// The same octets as the lines RETR sends, with no dot-stuffing.
pop3::MessageLineEncoder ImapLines()
{
    return pop3::MessageLineEncoder(std::nullopt, false);
}

}  // namespace

std::uint64_t ImapSize(const source::MessageEntry& entry)
{
    if (entry.Size >= 2) return static_cast<std::uint64_t>(entry.Size - 2);
    return ReadMessageText(entry, false).Bytes.size();
}

MessageText ReadMessageText(const source::MessageEntry& entry, bool headerOnly)
{
    const std::unique_ptr<source::MessageReader> reader =
        source::OpenAsChecked(entry, [&] { return entry.Source->Open(); });
    pop3::MessageLineEncoder lines = ImapLines();
    MessageText text{{}, reader->Stamp()};
    std::string piece;
    while (reader->ReadPiece(piece)) {
        lines.Feed(piece, text.Bytes);
        piece.clear();
        if (headerOnly && HeaderEnded(text.Bytes)) return text;
    }
    lines.Finish(text.Bytes);
    return text;
}

MessageStream::MessageStream(const source::MessageEntry& entry)
    : reader_(source::OpenAsChecked(entry, [&] { return entry.Source->Open(); }))
{
}

bool MessageStream::Send(std::uint64_t size, const std::function<void(std::string_view)>& sink)
{
    pop3::MessageLineEncoder lines = ImapLines();
    std::uint64_t left = size;
    bool exact = true;
    std::string piece;
    std::string out;
    const auto sendOut = [&] {
        const std::size_t kept =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left));
        if (kept < out.size()) exact = false;
        if (kept > 0) sink(std::string_view(out).substr(0, kept));
        left -= kept;
        out.clear();
    };
    try {
        while (reader_->ReadPiece(piece)) {
            lines.Feed(piece, out);
            piece.clear();
            sendOut();
        }
        lines.Finish(out);
        sendOut();
    } catch (const source::MessageReadError&) {
        exact = false;
    }
    if (left > 0) exact = false;
    while (left > 0) {
        const std::string spaces(static_cast<std::size_t>(std::min<std::uint64_t>(left, 64 * 1024)),
                                 ' ');
        sink(spaces);
        left -= spaces.size();
    }
    return exact;
}

}  // namespace imap
