// Before any Qt header: GLib's headers name members "signals", which Qt defines as a keyword.
#include <gmime/gmime.h>

#include "gui/message_summary.h"

#include <QTimeZone>

#include <string>

#include "msg/convert.h"
#include "msg/gobject_ptr.h"

namespace app {
namespace {

// A header longer than this is summarised from what it holds up to here.
constexpr std::size_t kHeaderLimit = 64 * 1024;

// The header block, ending before the first empty line, at most kHeaderLimit bytes.
std::string ReadHeader(const source::MessageSource& source)
{
    // Each piece is added to text and the whole of it is searched again, so an empty line split
    // over two pieces is still found.
    const auto reader = source.Open();
    std::string text;
    while (text.size() < kHeaderLimit && reader->ReadPiece(text)) {
        const auto end =
            text.find("\n\n") != std::string::npos ? text.find("\n\n") : text.find("\n\r\n");
        // The break that ends the last field is kept: in "A: b\n\nbody" the match is at 4 and the
        // first 5 characters are returned.
        if (end != std::string::npos) return text.substr(0, end + 1);
    }
    // The last piece may run past the limit.
    if (text.size() > kHeaderLimit) text.resize(kHeaderLimit);
    return text;
}

// Takes over a string that GLib allocated: it is copied first, then freed, so the caller must not
// use it again.
QString Owned(char* text)
{
    const QString copy = QString::fromUtf8(text);
    g_free(text);
    return copy;
}

QDateTime DateOf(GMimeMessage* message)
{
    GDateTime* date = g_mime_message_get_date(message);
    if (!date) return {};
    // The offset comes in microseconds: for +02:00, 7200000000 / 1000000 gives 7200 seconds. The
    // date thus keeps the sender's own offset.
    const auto offsetSeconds =
        static_cast<int>(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND);
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), QTimeZone(offsetSeconds));
}

}  // namespace

MessageSummary ReadMessageSummary(const source::MessageEntry& entry)
{
    msg::InitialiseLibraries();
    std::string header = ReadHeader(*entry.Source);
    // ReadHeader drops the empty line and may cut a long header, so the end of the header is put
    // back for the parser.
    header += "\n\n";
    MessageSummary summary;
    summary.Size = entry.Size;
    msg::GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(header.data(), header.size()));
    msg::GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    msg::GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    // With nothing parsed, only Size is filled in.
    if (!message) return summary;
    // A folded or oddly spaced subject becomes a single line.
    summary.Subject = QString::fromUtf8(g_mime_message_get_subject(message.get())).simplified();
    if (InternetAddressList* from = g_mime_message_get_from(message.get()))
        summary.From = Owned(internet_address_list_to_string(from, nullptr, FALSE)).simplified();
    summary.Date = DateOf(message.get());
    return summary;
}

MessageText ReadMessageText(const source::MessageEntry& entry, std::size_t limit)
{
    const auto reader = entry.Source->Open();
    std::string text;
    // Reading goes on until there is more than limit bytes, which is how truncation shows: a
    // message of exactly limit bytes is not marked as truncated.
    while (text.size() <= limit && reader->ReadPiece(text)) {
    }
    MessageText shown;
    shown.Truncated = text.size() > limit;
    // The cut is made in bytes and may split a character, whose remains then decode to a
    // replacement character.
    if (shown.Truncated) text.resize(limit);
    shown.Text = QString::fromUtf8(text);
    return shown;
}

}  // namespace app
