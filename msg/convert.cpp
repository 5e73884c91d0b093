#include "msg/convert.h"

#include <gmime/gmime.h>

#include <mutex>
#include <new>
#include <vector>

#include "msg/boundaries.h"
#include "msg/compound_file.h"
#include "msg/message_builder.h"
#include "msg/mime_parts.h"
#include "msg/mime_streams.h"
#include "msg/notes.h"
#include "msg/storage_properties.h"
#include "msg/read_error.h"
#include "msg/smime.h"

namespace msg {
namespace {

// Room for base64 (4/3, plus line ends) and the header, reserved up front so that a large message
// is written once into its final buffer; pages never written are never resident.
constexpr std::size_t kOutputGrowthNumerator = 3;
constexpr std::size_t kOutputGrowthDenominator = 2;
constexpr std::size_t kOutputSlack = 64 * 1024;
// Room a kept message was given but does not fill may stay taken for as long as it is kept (for
// a small message, from the heap, a few times its size). A message is copied into a buffer of its
// own size when it is small, where the copy costs little, or when it fills less than half of its
// room, where the copy costs less than the room it frees.
constexpr std::size_t kLargestCopiedToSize = 1024 * 1024;

// A header block (CR LF line ends) without its Content-Type field: a signed body brings its own.
std::string WithoutContentType(std::string_view header)
{
    std::string kept;
    bool skipping = false;
    while (!header.empty()) {
        const std::size_t end = header.find("\r\n");
        const std::string_view line =
            header.substr(0, end == std::string_view::npos ? header.size() : end + 2);
        header.remove_prefix(line.size());
        if (line.front() != ' ' && line.front() != '\t')
            skipping = g_ascii_strncasecmp(line.data(), "Content-Type:", 13) == 0;
        if (!skipping) kept += line;
    }
    return kept;
}

// text appended with every line end as CR LF, as the rest of the message has them: the form a
// signature is computed over, so a signature still verifies.
void AppendWithCrLf(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
}

// The options every message is written with, made once: GMime only reads them.
GMimeFormatOptions* CrLfFormat()
{
    struct Owned {
        GMimeFormatOptions* Options = g_mime_format_options_new();
        Owned() { g_mime_format_options_set_newline_format(Options, GMIME_NEWLINE_FORMAT_DOS); }
        ~Owned() { g_mime_format_options_free(Options); }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
    };
    static const Owned owned;
    return owned.Options;
}

// The message in CR LF line ends, folded transport header fields included. A signed body follows
// the header as the bytes it was signed in.
std::string Serialise(GMimeMessage* message, std::size_t fileSize)
{
    std::string mime;
    mime.reserve(fileSize / kOutputGrowthDenominator * kOutputGrowthNumerator + kOutputSlack);
    const GObjectPtr<GMimeStream> sink = NewStringSinkStream(&mime);
    GMimeFormatOptions* options = CrLfFormat();
    ssize_t written = 0;
    if (const std::string* signedBytes = SignedBytesOf(g_mime_message_get_mime_part(message))) {
        char* header = g_mime_object_get_headers(GMIME_OBJECT(message), options);
        mime += WithoutContentType(header);
        g_free(header);
        AppendWithCrLf(mime, *signedBytes);
    } else {
        written = g_mime_object_write_to_stream(GMIME_OBJECT(message), options, sink.get());
    }
    if (written < 0 || g_mime_stream_flush(sink.get()) != 0) {
        throw ReadError("a part of it runs into sectors that are missing or out of range");
    }
    if (mime.size() < kLargestCopiedToSize || mime.capacity() / 2 > mime.size())
        mime.shrink_to_fit();
    return mime;
}

Conversion Converted(const PropertyStore& message, std::string_view seed, std::size_t sizeHint,
                     std::optional<std::int64_t> fallbackDate = std::nullopt)
{
    Boundaries boundaries(seed);
    Notes notes;
    const GObjectPtr<GMimeMessage> converted = BuildMessage(message, boundaries, notes, 0);
    if (fallbackDate && !g_mime_message_get_date(converted.get())) {
        if (GDateTime* date = g_date_time_new_from_unix_utc(*fallbackDate)) {
            g_mime_message_set_date(converted.get(), date);
            g_date_time_unref(date);
        }
    }
    return {Serialise(converted.get(), sizeHint), {}, notes.Take()};
}

// The message a reader gets instead: why the file could not be read, and the file itself.
std::string ExplanationMime(std::string_view fileBytes, std::string_view fileName,
                            const std::string& reason)
{
    const std::string name = OneLine(std::string(fileName));
    return NoteWithOriginal(fileBytes, fileName, "Unreadable Outlook message: " + name,
                            "The file \"" + name + "\" could not be read as an Outlook message: " +
                                reason + ".\n\nThe original file is attached unchanged.\n",
                            "application/vnd.ms-outlook");
}

}  // namespace

void InitialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
    });
}

Conversion ConvertMsg(std::string_view fileBytes, std::string_view fileName)
{
    InitialiseLibraries();
    std::string problem;
    try {
        const StorageProperties message(Storage::OpenRoot(fileBytes),
                                        PropertiesHeader::TopLevelMessage);
        return Converted(message, fileBytes, fileBytes.size());
    } catch (const ReadError& error) {
        problem = error.what();
    } catch (const std::bad_alloc&) {
        problem = "it needs more memory than it can have";
    }
    return {ExplanationMime(fileBytes, fileName, problem), problem, {}};
}

Conversion ConvertItem(const PropertyStore& message, std::string_view seed, std::size_t sizeHint,
                       std::int64_t fallbackDate)
{
    InitialiseLibraries();
    try {
        return Converted(message, seed, sizeHint, fallbackDate);
    } catch (const std::bad_alloc&) {
        throw ReadError("it needs more memory than it can have");
    }
}

std::string NoteWithOriginal(std::string_view fileBytes, std::string_view fileName,
                             std::string_view subject, std::string_view text, const char* mediaType,
                             std::optional<std::int64_t> dateSeconds)
{
    InitialiseLibraries();
    const std::string name = OneLine(std::string(fileName));
    GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, "Mailferry",
                               "mailferry@localhost");
    g_mime_message_set_subject(message.get(), OneLine(std::string(subject)).c_str(), "utf-8");
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "MIME-Version", "1.0", nullptr);
    if (GDateTime* date = dateSeconds ? g_date_time_new_from_unix_utc(*dateSeconds) : nullptr) {
        g_mime_message_set_date(message.get(), date);
        g_date_time_unref(date);
    }

    const GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(fileBytes.data(), fileBytes.size()));
    std::vector<GObjectPtr<GMimeObject>> parts;
    parts.push_back(NewTextPart("plain", text));
    parts.push_back(NewBinaryPart(mediaType, stream.get(), name, "attachment"));
    Boundaries boundaries(fileBytes);
    const GObjectPtr<GMimeObject> body = NewMultipart("mixed", std::move(parts), boundaries);
    g_mime_message_set_mime_part(message.get(), body.get());
    return Serialise(message.get(), fileBytes.size());
}

}  // namespace msg
