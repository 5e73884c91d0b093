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

// Room for base64 (4/3, plus line ends) and the header, reserved up front so that a message is
// written once into its final buffer; pages never written are never resident.
constexpr std::size_t kOutputGrowthNumerator = 7;
constexpr std::size_t kOutputGrowthDenominator = 5;
constexpr std::size_t kOutputSlack = 8 * 1024;
// Room a kept message was given but does not fill may stay taken for as long as it is kept (for
// a small message, from the heap, a few times its size). A message is copied into a buffer of its
// own size when it is small, where the copy costs little, or when it fills less than half of its
// room, where the copy costs less than the room it frees.
constexpr std::size_t kLargestCopiedToSize = 1024 * 1024;

// The message in CR LF line ends, written once into a buffer with room for it.
std::string Serialise(const MimeMessage& message, std::size_t fileSize)
{
    std::string mime;
    mime.reserve(fileSize / kOutputGrowthDenominator * kOutputGrowthNumerator + kOutputSlack);
    AppendMessage(mime, message);
    if (mime.size() < 2 || mime.compare(mime.size() - 2, 2, "\r\n") != 0) mime += "\r\n";
    if (mime.size() < kLargestCopiedToSize || mime.capacity() / 2 > mime.size())
        mime.shrink_to_fit();
    return mime;
}

Conversion Converted(const PropertyStore& message, std::string_view seed, std::size_t sizeHint,
                     std::optional<std::int64_t> fallbackDate = std::nullopt)
{
    Boundaries boundaries(seed);
    Notes notes;
    MimeMessage converted = BuildMessage(message, boundaries, notes, 0);
    if (fallbackDate) AddDate(converted.Header, *fallbackDate);
    return {Serialise(converted, sizeHint), {}, notes.Take()};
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
    return Serialise(message, fileBytes.size());
}

}  // namespace msg
