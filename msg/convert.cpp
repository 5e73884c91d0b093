#include "msg/convert.h"

#include <gmime/gmime.h>
#include <gsf/gsf.h>

#include <mutex>
#include <new>
#include <vector>

#include "msg/boundaries.h"
#include "msg/compound_file.h"
#include "msg/message_builder.h"
#include "msg/mime_parts.h"
#include "msg/mime_streams.h"
#include "msg/property_store.h"
#include "msg/read_error.h"

namespace msg {
namespace {

// Room for base64 (4/3, plus line ends) and the header, reserved up front so that a large message
// is written once into its final buffer; pages never written are never resident.
constexpr std::size_t kOutputGrowthNumerator = 3;
constexpr std::size_t kOutputGrowthDenominator = 2;
constexpr std::size_t kOutputSlack = 64 * 1024;

// The message in CR LF line ends, folded transport header fields included.
std::string Serialise(GMimeMessage* message, std::size_t fileSize)
{
    std::string mime;
    mime.reserve(fileSize / kOutputGrowthDenominator * kOutputGrowthNumerator + kOutputSlack);
    const GObjectPtr<GMimeStream> sink = NewStringSinkStream(&mime);
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(message), options, sink.get());
    g_mime_format_options_free(options);
    if (written < 0 || g_mime_stream_flush(sink.get()) != 0) {
        throw ReadError("a part of it runs into sectors that are missing or out of range");
    }
    return mime;
}

std::string ConvertedMime(std::string_view fileBytes)
{
    PropertyStore message(Storage::OpenRoot(fileBytes), PropertiesHeader::TopLevelMessage);
    Boundaries boundaries(fileBytes);
    const GObjectPtr<GMimeMessage> converted = BuildMessage(message, boundaries, 0);
    return Serialise(converted.get(), fileBytes.size());
}

// The message a reader gets instead: why the file could not be read, and the file itself.
std::string ExplanationMime(std::string_view fileBytes, std::string_view fileName,
                            const std::string& reason)
{
    const std::string name = OneLine(std::string(fileName));
    GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, "Mailferry", "mailferry@localhost");
    g_mime_message_set_subject(message.get(), ("Unreadable Outlook message: " + name).c_str(), "utf-8");
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "MIME-Version", "1.0", nullptr);

    const std::string text = "The file \"" + name + "\" could not be read as an Outlook message: " +
                             reason + ".\n\nThe original file is attached unchanged.\n";
    const GObjectPtr<GsfInput> original(gsf_input_memory_new(
        reinterpret_cast<const guint8*>(fileBytes.data()), static_cast<gsf_off_t>(fileBytes.size()), FALSE));
    const GObjectPtr<GMimeStream> stream = NewGsfInputStream(original.get());
    std::vector<GObjectPtr<GMimeObject>> parts;
    parts.push_back(NewTextPart("plain", text));
    parts.push_back(NewBinaryPart("application/vnd.ms-outlook", stream.get(), name, "attachment"));
    Boundaries boundaries(fileBytes);
    const GObjectPtr<GMimeObject> body = NewMultipart("mixed", std::move(parts), boundaries);
    g_mime_message_set_mime_part(message.get(), body.get());
    return Serialise(message.get(), fileBytes.size());
}

}  // namespace

void InitialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        gsf_init();
    });
}

Conversion ConvertMsg(std::string_view fileBytes, std::string_view fileName)
{
    InitialiseLibraries();
    std::string problem;
    try {
        return {ConvertedMime(fileBytes), {}};
    } catch (const ReadError& error) {
        problem = error.what();
    } catch (const std::bad_alloc&) {
        problem = "it needs more memory than it can have";
    }
    return {ExplanationMime(fileBytes, fileName, problem), problem};
}

}  // namespace msg
