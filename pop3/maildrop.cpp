#include "pop3/maildrop.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "pop3/unchanged_text_sender.h"
#include "pop3/errors.h"
#include "source/message_text.h"

namespace pop3 {
namespace {

LogStep Line(std::string text) { return {LogStep::Kind::AddLine, std::move(text)}; }

// The line followed by CR LF.
std::string TextOf(std::string line) { return line + "\r\n"; }

// Message number n is entry n-1 of the maildrop as it stood when it was read.
const source::MessageEntry& EntryIn(const source::MessageList::Snapshot& maildrop, std::int32_t number)
{
    const std::int64_t index = static_cast<std::int64_t>(number) - 1;
    if (index < 0) throw pop3::EListError(index);
    if (static_cast<std::size_t>(index) >= maildrop->Entries.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return maildrop->Entries[static_cast<std::size_t>(index)];
}

// Copied alone: copying the whole list for every lookup made a download quadratic in the folder's
// size.
source::MessageEntry EntryOf(const source::MessageList& list, std::int32_t number)
{
    return EntryIn(list.Read(), number);
}

// A reply this small goes into the socket's buffer at once: its write does not wait for the client.
constexpr std::size_t kSentAtOnce = 64 * 1024;

// A LIST or UIDL reply of every entry goes out in pieces of about this size as it is made, so
// that a million entries' reply is never held whole.
constexpr std::size_t kListingPiece = 64 * 1024;
// The log holds the first piece of such a reply and counts the lines after it: the window could
// not take the text of a million lines as fast as the client does, and would hold it meanwhile.
constexpr std::size_t kLoggedListingPieces = 1;

void AppendNumber(std::string& out, std::int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(digits, end);
}

// "number size", or "number unique-id", without its line break.
void AppendListingLine(std::string& out, std::int64_t number, const source::MessageEntry& entry)
{
    AppendNumber(out, number);
    out += ' ';
    AppendNumber(out, entry.Size);
}

void AppendUidListingLine(std::string& out, std::int64_t number, const source::MessageEntry& entry)
{
    AppendNumber(out, number);
    out += ' ';
    out += entry.UniqueId;
}

std::string ListingLine(std::int64_t number, const source::MessageEntry& entry)
{
    std::string line;
    AppendListingLine(line, number, entry);
    return line;
}

std::string UidListingLine(std::int64_t number, const source::MessageEntry& entry)
{
    std::string line;
    AppendUidListingLine(line, number, entry);
    return line;
}

// Whether every break in bytes is a CR LF and the last line ends with one; dotLines becomes where
// the lines begin that dot-stuffing gives one more ".". One pass, sixteen bytes at a time where the
// processor can: a small message is scanned for every RETR, and a search per line cost as much as
// the rest of the reply.
bool HasOnlyCrLfBreaks(std::string_view bytes, std::vector<std::size_t>& dotLines)
{
    dotLines.clear();
    if (!bytes.ends_with("\r\n")) return false;
    bool afterCr = false;
    bool lineStart = true;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i dot = _mm_set1_epi8('.');
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        const auto crBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        const auto lfBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        const auto dotBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, dot)));
        // An LF whose byte before is no CR is a lone one, and so is a CR whose byte after is no LF
        // (that of the last byte is looked at with the next block). Masks, not counts: counting
        // bits calls a library function where the processor's own instruction is not assumed.
        if (lfBits & ~((crBits << 1) | (afterCr ? 1u : 0u))) return false;
        if ((crBits & 0x7FFFu & ~(lfBits >> 1)) || (afterCr && !(lfBits & 1u))) return false;
        for (unsigned starts = dotBits & ((lfBits << 1) | (lineStart ? 1u : 0u)) & 0xFFFFu; starts;
             starts &= starts - 1)
            dotLines.push_back(at + static_cast<std::size_t>(__builtin_ctz(starts)));
        afterCr = (crBits & 0x8000u) != 0;
        lineStart = (lfBits & 0x8000u) != 0;
    }
#endif
    for (; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if ((c == '\n') != afterCr) return false;
        if (c == '.' && lineStart) dotLines.push_back(at);
        afterCr = c == '\r';
        lineStart = c == '\n';
    }
    return true;
}

// Where wire from messageStart on is a message whose every break is a CR LF, its wire lines are
// its bytes as they stand but for one more "." before every line that begins with one: puts them
// in (building into spare where there are any) and returns true. Else leaves wire as it is.
bool PutInDots(std::string& wire, std::size_t messageStart, std::string& spare,
               std::vector<std::size_t>& dotLines)
{
    const std::string_view message = std::string_view(wire).substr(messageStart);
    if (!HasOnlyCrLfBreaks(message, dotLines)) return false;
    if (dotLines.empty()) return true;
    spare.assign(wire, 0, messageStart);
    std::size_t copied = 0;
    for (const std::size_t dotLine : dotLines) {
        spare.append(message.substr(copied, dotLine - copied)).push_back('.');
        copied = dotLine;
    }
    spare.append(message.substr(copied));
    wire.swap(spare);
    return true;
}

// Sends head, the message lines (for TOP: the header and at most bodyLineLimit body lines), then
// tail. The first piece is read before anything is sent, so a message that cannot be opened or
// read at once is answered "-ERR"; a read failure after the first piece went out ends the
// connection. A message of one piece with only CR LF breaks goes out as it was read but for its
// dots, with head and tail in one write. Returns whether the whole message went out.
bool SendMessageText(pop3::TIdCommand& command, source::MessageReader& reader, std::string_view head,
                     std::optional<std::int32_t> bodyLineLimit, std::string_view tail)
{
    pop3::TIdPOP3ServerContext::MessageBuffers& buffers = command.Context().Buffers;
    std::string& wire = buffers.Wire;
    std::string& piece = buffers.Piece;
    std::string& next = buffers.NextPiece;
    wire.assign(head);
    piece.clear();
    next.clear();
    // The first piece is read straight after the head: a message of one piece with only CR LF
    // breaks then goes out from where it was read.
    bool more = reader.ReadPiece(wire);
    bool nextMore = more && reader.ReadPiece(next);
    bool whole = true;
    if (!more || nextMore || bodyLineLimit || !PutInDots(wire, head.size(), piece, buffers.DotLines)) {
        piece.assign(wire, head.size());
        wire.resize(head.size());
        source::MessageLineEncoder lines(bodyLineLimit);
        while (more) {
            lines.Feed(piece, wire);
            if (lines.Done() || !nextMore) break;
            command.SendReplyExact(wire);
            wire.clear();
            piece.swap(next);
            next.clear();
            nextMore = reader.ReadPiece(next);
        }
        whole = !lines.Done();
        lines.Finish(wire);
    }
    wire.append(tail);
    command.SendReplyExact(wire);
    buffers.Clear();
    return whole;
}

std::string RetrievalFailure(std::int32_t number, const std::string& reason)
{
    return "Cannot read message " + std::to_string(number) + ": " + reason;
}

}  // namespace

std::string PrintableText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

Maildrop::Maildrop(delivery::Delivery& delivery, MaildropSink& sink) : delivery_(delivery), sink_(sink) {}

void Maildrop::StartRun(delivery::BridgeAccount account)
{
    account_ = std::move(account);
    retrievalActive_ = false;
    stopRequested_ = false;
}

void Maildrop::Reply(pop3::TIdCommand& command, std::string text, std::vector<LogStep> before,
                     LogStep::Kind shownAs, std::vector<LogStep> after)
{
    // The text is ASCII lines, each ending in CR LF: it goes out exactly as built.
    command.SendReplyExact(text);
    MaildropEffect effect{std::move(before)};
    effect.Log.push_back({shownAs, std::move(text)});
    effect.Log.insert(effect.Log.end(), std::make_move_iterator(after.begin()),
                      std::make_move_iterator(after.end()));
    sink_.Post(std::move(effect));
}

template <typename AppendLine>
void Maildrop::SendListing(pop3::TIdCommand& command, const std::string& first, LogStep heading,
                           const source::MessageList::Snapshot& maildrop, AppendLine appendLine)
{
    std::string piece;
    piece.reserve(kListingPiece + 256);
    piece.append(first).append("\r\n");
    std::size_t sentPieces = 0;
    std::size_t unloggedLines = 0;
    const auto send = [&](bool last) {
        command.SendReplyExact(piece, !last);
        if (sentPieces++ < kLoggedListingPieces) {
            MaildropEffect effect{{std::move(heading), {LogStep::Kind::AppendText, piece}}};
            if (last) effect.Log.push_back(Line(""));
            sink_.Post(std::move(effect));
        } else {
            unloggedLines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        }
        piece.clear();
    };
    for (std::size_t i = 0; i < maildrop->Entries.size(); ++i) {
        appendLine(piece, static_cast<std::int64_t>(i) + 1, maildrop->Entries[i]);
        piece.append("\r\n");
        if (piece.size() >= kListingPiece) send(false);
    }
    piece.append(".\r\n");
    send(true);
    if (unloggedLines > 0)
        sink_.Post({{Line("(" + std::to_string(unloggedLines) + " more lines sent)"), Line("")}});
}

void Maildrop::Fail(std::int32_t number, const source::MessageEntry& entry, const std::string& reason,
                    MaildropEffect effect)
{
    delivery_.Report().MarkFailed(number, {entry.Path(), reason});
    effect.Log.push_back(Line("Cannot open file \"" + PrintableText(entry.Path()) + "\". " + reason));
    sink_.Post(std::move(effect));
    throw std::runtime_error(RetrievalFailure(number, reason));
}

std::unique_ptr<source::MessageReader> Maildrop::OpenBuildingAhead(const source::MessageList::Snapshot& maildrop,
                                                                  std::int32_t number,
                                                                  const source::MessageEntry& entry)
{
    const std::span<const source::MessageEntry> entries(maildrop->Entries);
    const std::size_t next = std::min(static_cast<std::size_t>(number), entries.size());
    delivery_.BuildAhead(entries.subspan(next));
    return delivery_.Open(entry);
}

void Maildrop::CheckUser(pop3::TIdPOP3ServerContext& context)
{
    if (context.Username != account_.UserName || !account_.PasswordMatches(context.Password))
        throw net::EIdException("Login failed");
    MaildropEffect effect{{Line("- authenticated\r\n")}};
    effect.LoggedIn = true;
    sink_.Post(std::move(effect));
}

void Maildrop::Apop(const std::string& mailboxId, std::string& password)
{
    sink_.Post({{Line(">>>")}});
    if (mailboxId != account_.UserName) throw net::EIdException("Login failed");
    password = account_.Password;
}

void Maildrop::Stat(pop3::TIdCommand& command)
{
    const source::MessageList::Snapshot maildrop = delivery_.Pop3View().Read();
    Reply(command,
          TextOf("+OK " + std::to_string(maildrop->Entries.size()) + " " +
                 std::to_string(maildrop->MaildropSize)),
          {Line("[STAT]")}, LogStep::Kind::AppendText, {Line("")});
}

void Maildrop::List(pop3::TIdCommand& command, std::int32_t number)
{
    if (number == -1) {
        const source::MessageList::Snapshot maildrop = delivery_.Pop3View().Read();
        SendListing(command,
                    "+OK " + std::to_string(maildrop->Entries.size()) + " messages (" +
                        std::to_string(maildrop->MaildropSize) + " octets)",
                    Line("[LIST]\r\n"), maildrop, AppendListingLine);
        return;
    }
    std::string reply;
    try {
        reply = TextOf("+OK " + ListingLine(number, EntryOf(delivery_.Pop3View(), number)));
    } catch (...) {
        sink_.Post({{Line("[LIST]\r\n")}});
        throw;
    }
    Reply(command, std::move(reply), {Line("[LIST]\r\n")}, LogStep::Kind::AppendText, {Line("")});
}

void Maildrop::Uidl(pop3::TIdCommand& command, std::int32_t number)
{
    const std::string heading = "[UIDL:" + std::to_string(number) + "]\r\n";
    if (number == -1) {
        SendListing(command, "+OK", Line(heading), delivery_.Pop3View().Read(), AppendUidListingLine);
        return;
    }
    std::string reply;
    try {
        reply = TextOf("+OK " + UidListingLine(number, EntryOf(delivery_.Pop3View(), number)));
    } catch (...) {
        sink_.Post({{Line(heading)}});
        throw;
    }
    Reply(command, std::move(reply), {Line(heading)}, LogStep::Kind::AppendText, {Line("")});
}

void Maildrop::Retrieve(pop3::TIdCommand& command, std::int32_t number)
{
    retrievalActive_ = true;
    // A stop waits for the download; the client is told why its next message does not come.
    if (stopRequested_) throw net::EIdException("The bridge is stopping");
    // One look at the list serves the lookup and the messages built ahead after it.
    const source::MessageList::Snapshot maildrop = delivery_.Pop3View().Read();
    const source::MessageEntry& entry = EntryIn(maildrop, number);
    const std::shared_ptr<const std::string> ready = delivery_.ReadyReply(
        maildrop->Entries, static_cast<std::size_t>(number) - 1, command.Context().ReadAhead);
    // Logged before anything is sent, so that a download that stalls or breaks off shows too; a
    // kept reply that the socket takes at once is logged with its end, the window taking one
    // effect for the message in place of two.
    LogStep retrieving = Line("[RETR] Retrieving message #" + std::to_string(number) + " [" +
                              std::to_string(entry.Size) + "]");
    const bool loggedWithItsEnd = ready && ready->size() <= kSentAtOnce;
    if (!loggedWithItsEnd) sink_.Post({{std::move(retrieving)}});
    std::unique_ptr<source::MessageReader> reader;
    try {
        if (loggedWithItsEnd) {
            try {
                command.SendReplyExact(*ready);
            } catch (...) {
                sink_.Post({{std::move(retrieving)}});
                throw;
            }
        } else if (ready) {
            command.SendReplyExact(*ready);
        } else {
            reader = delivery_.Open(entry);
            const std::string head = "+OK " + std::to_string(entry.Size) + " octets\r\n";
            if (SendsFileItself(entry, *reader))
                SendUnchangedText(command, reader->FileDescriptor(), *entry.Unchanged(), head);
            else
                SendMessageText(command, *reader, head, std::nullopt, source::kRetrEnd);
        }
    } catch (const source::MessageReadError& error) {
        if (!command.PerformReply()) throw;  // part of the message went out: the connection ends
        Fail(number, entry, error.what(), {});
    }
    delivery_.Report().MarkSent(number);
    downloads_.MarkSent(command.Context());
    MaildropEffect effect;
    if (loggedWithItsEnd) effect.Log.push_back(std::move(retrieving));
    effect.Retrieved = true;
    // What the client received is not what the file holds (a note in place of an unreadable
    // Outlook message, a part left without its attachment): the log says which file and why.
    if (const std::string problem = reader ? reader->Problem() : std::string(); !problem.empty())
        effect.Log.push_back(Line("Message #" + std::to_string(number) + " (\"" +
                                  PrintableText(entry.Path()) + "\") " + problem));
    sink_.Post(std::move(effect));
}

void Maildrop::Delete(pop3::TIdCommand& command)
{
    Reply(command, TextOf("+OK message 1 deleted"), {Line("[DELE]")}, LogStep::Kind::AppendText, {});
}

void Maildrop::Top(pop3::TIdCommand& command, std::int32_t number, std::int32_t lines)
{
    sink_.Post({{Line(">>>Top")}});
    const source::MessageList::Snapshot maildrop = delivery_.Pop3View().Read();
    const source::MessageEntry& entry = EntryIn(maildrop, number);
    bool whole = false;
    try {
        const std::unique_ptr<source::MessageReader> reader = OpenBuildingAhead(maildrop, number, entry);
        whole = SendMessageText(command, *reader, "+OK\r\n", std::max<std::int32_t>(lines, 0), ".\r\n");
    } catch (const source::MessageReadError& error) {
        if (!command.PerformReply()) throw;
        Fail(number, entry, error.what(), {});
    }
    if (whole) delivery_.Report().MarkSent(number);
    downloads_.MarkSent(command.Context());
}

void Maildrop::Reset()
{
    sink_.Post({{Line(">>>RESET")}});
}

void Maildrop::Quit(pop3::TIdCommand& command)
{
    Reply(command, TextOf("+OK OL POP3 bridge signing off (maildrop empty)"), {}, LogStep::Kind::AddLine, {});
}

}  // namespace pop3
