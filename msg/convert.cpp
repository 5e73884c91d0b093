#include "msg/convert.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "msg/boundaries.h"
#include "msg/compound_file.h"
#include "msg/headers.h"
#include "msg/message_builder.h"
#include "msg/mime_encoding.h"
#include "msg/mime_parts.h"
#include "msg/mime_writer.h"
#include "msg/notes.h"
#include "msg/read_error.h"
#include "msg/storage_properties.h"

namespace msg {
namespace {

// Room a kept message was given but does not fill stays taken for as long as it is kept. The
// room is reserved from what the message holds, so that it is written once into its buffer, and
// mostly fills it; a message that leaves more than this share of its size unfilled is copied into
// a buffer of its own size, where the copy costs less than the room it frees.
constexpr std::size_t kUnfilledRoomDenominator = 4;

// The message in CR LF line ends, written once into a buffer with room for it.
std::string Serialise(const MimeMessage& message)
{
    std::string mime;
    mime.reserve(RoomFor(message));
    AppendMessage(mime, message);
    if (mime.size() < 2 || mime.compare(mime.size() - 2, 2, "\r\n") != 0) mime += "\r\n";
    if (mime.capacity() - mime.size() > mime.size() / kUnfilledRoomDenominator)
        mime.shrink_to_fit();
    return mime;
}

Conversion Converted(const PropertyStore& message, std::string_view seed,
                     std::optional<std::int64_t> fallbackDate = std::nullopt)
{
    Boundaries boundaries(seed);
    Notes notes;
    MimeMessage converted = BuildMessage(message, boundaries, notes, 0);
    if (fallbackDate) AddDate(converted.Header, *fallbackDate);
    return {Serialise(converted), {}, notes.Take()};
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
        return Converted(message, fileBytes);
    } catch (const ReadError& error) {
        problem = error.what();
    } catch (const std::bad_alloc&) {
        problem = "it needs more memory than it can have";
    }
    return {ExplanationMime(fileBytes, fileName, problem), problem, {}};
}

Conversion ConvertItem(const PropertyStore& message, std::string_view seed,
                       std::int64_t fallbackDate)
{
    InitialiseLibraries();
    try {
        return Converted(message, seed, fallbackDate);
    } catch (const std::bad_alloc&) {
        throw ReadError("it needs more memory than it can have");
    }
}

std::string NoteWithOriginal(std::string_view fileBytes, std::string_view fileName,
                             std::string_view subject, std::string_view text, const char* mediaType,
                             std::optional<std::int64_t> dateSeconds)
{
    const std::string name = OneLine(std::string(fileName));
    MimeMessage message;
    AppendField(message.Header.Text, "From", "Mailferry <mailferry@localhost>");
    AppendField(message.Header.Text, "Subject", EncodedText(OneLine(std::string(subject))));
    if (dateSeconds) AddDate(message.Header, *dateSeconds);
    std::vector<MimePart> parts;
    parts.push_back(NewTextPart("plain", text));
    parts.push_back(NewBinaryPart(mediaType, std::make_unique<BorrowedBytes>(fileBytes), name,
                                  "attachment"));
    Boundaries boundaries(fileBytes);
    message.Body = NewMultipart("mixed", std::move(parts), boundaries);
    return Serialise(message);
}

}  // namespace msg
