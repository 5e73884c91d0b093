/*
 * Turns a message's raw bytes into its IMAP text piece by piece and hands it to a sink. Both read
 * loops work alike: a piece from the reader goes through the line encoder into a buffer, NULs are
 * replaced there, and the buffer is passed on and cleared. The encoder is finished only after the
 * last piece. Sizes counted by one path hold for the other because both take the same encoder
 * settings.
 */
#include "imap/message_text.h"

#include <algorithm>
#include <cstring>

#include "source/message_lines.h"

namespace imap {
namespace {

// The same octets as the lines RETR sends, with no dot-stuffing.
source::MessageLineEncoder ImapLines()
{
    return source::MessageLineEncoder(std::nullopt, false);
}

// IMAP text may not hold NUL (CHAR8 excludes it); 0x80 in its place keeps every size.
void ReplaceNul(std::string& text)
{
    // memchr skips the long runs without NUL many bytes at a time, where a byte loop was most of
    // a FETCH's time.
    char* const end = text.data() + text.size();
    for (char* at = text.data();
         (at = static_cast<char*>(std::memchr(at, '\0', end - at))) != nullptr;)
        *at++ = '\x80';
}

}  // namespace

std::uint64_t ImapSize(delivery::EntryOpener& opener, const source::MessageEntry& entry)
{
    // The two octets taken off are the CR LF of that empty line, so a checked size of 1202 gives
    // 1200. A size below 2 cannot include it, and the message is read and counted instead.
    if (entry.Size >= 2) return static_cast<std::uint64_t>(entry.Size - 2);
    std::uint64_t size = 0;
    ReadMessageText(opener, entry, [&size](std::string_view piece) {
        size += piece.size();
        return true;
    });
    return size;
}

source::FileStamp ReadMessageText(delivery::EntryOpener& opener, const source::MessageEntry& entry,
                                  const std::function<bool(std::string_view)>& sink)
{
    const std::unique_ptr<source::MessageReader> reader = opener.Open(entry);
    source::MessageLineEncoder lines = ImapLines();
    std::string piece;
    std::string text;
    while (reader->ReadPiece(piece)) {
        lines.Feed(piece, text);
        piece.clear();
        ReplaceNul(text);
        if (!sink(text)) return reader->Stamp();
        text.clear();
    }
    lines.Finish(text);
    ReplaceNul(text);
    sink(text);
    return reader->Stamp();
}

MessageStream::MessageStream(delivery::EntryOpener& opener, const source::MessageEntry& entry)
    : reader_(opener.Open(entry))
{
}

bool MessageStream::Send(std::uint64_t size, const std::function<void(std::string_view)>& sink)
{
    return Copy(0, size, true, sink);
}

bool MessageStream::SendRange(std::uint64_t offset, std::uint64_t size,
                              const std::function<void(std::string_view)>& sink)
{
    return Copy(offset, size, false, sink);
}

// A stream serves one call, since reading goes on from where the reader stands. Each encoded piece
// first uses up skip, then left: with offset 5, size 4 and pieces of 3 octets, the first is
// dropped, the second gives its last octet and the third all 3.
bool MessageStream::Copy(std::uint64_t offset, std::uint64_t size, bool wholeText,
                         const std::function<void(std::string_view)>& sink)
{
    source::MessageLineEncoder lines = ImapLines();
    std::uint64_t skip = offset;
    std::uint64_t left = size;
    bool exact = true;
    std::string piece;
    std::string out;
    const auto sendOut = [&] {
        ReplaceNul(out);
        std::string_view rest = out;
        const std::size_t skipped =
            static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), skip));
        rest.remove_prefix(skipped);
        skip -= skipped;
        const std::size_t kept =
            static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), left));
        if (kept < rest.size() && wholeText) exact = false;
        if (kept > 0) sink(rest.substr(0, kept));
        left -= kept;
        out.clear();
    };
    try {
        while (reader_->ReadPiece(piece)) {
            lines.Feed(piece, out);
            piece.clear();
            sendOut();
            // A range is complete here, but a whole text is read on to learn whether it runs past
            // size.
            if (left == 0 && !wholeText) return true;
        }
        lines.Finish(out);
        sendOut();
    } catch (const source::MessageReadError&) {
        // Octets may already have gone out, so a failed read is made up with spaces below instead
        // of being thrown.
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
