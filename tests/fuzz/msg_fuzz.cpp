// The .msg converter on arbitrary compound-file bytes: it must return, and what it returns must
// parse as a MIME message with CR LF line ends; when it gives up, the message must carry the
// input unchanged.

#include <gmime/gmime.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "msg/convert.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

// Writing the wrapper out undoes the part's transfer encoding, so the result can be compared with
// the original file bytes.
std::string DecodedContent(GMimePart* part)
{
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), memory);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    // The array belongs to the memory stream, so its bytes are copied before the stream is
    // released. The explicit length keeps zero bytes.
    std::string bytes(reinterpret_cast<const char*>(array->data), array->len);
    g_object_unref(memory);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // GMime must be initialised before its other calls, and libFuzzer runs this function once
    // before the first input.
    g_mime_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const msg::Conversion conversion = msg::ConvertMsg(file, "fuzz.msg");
    const std::string& mime = conversion.Mime;
    Require(!mime.empty(), "empty output");
    // Line ends are checked from both sides, with the index tested first at either end of the
    // text. In "a\r\r\n" the first CR fails because no LF follows it.
    for (std::size_t i = 0; i < mime.size(); ++i) {
        if (mime[i] == '\n') Require(i > 0 && mime[i - 1] == '\r', "bare LF");
        if (mime[i] == '\r') Require(i + 1 < mime.size() && mime[i + 1] == '\n', "bare CR");
    }
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mime.data(), mime.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    Require(message != nullptr, "output does not parse as a message");
    GMimeObject* body = g_mime_message_get_mime_part(message);
    Require(body != nullptr, "output has no body");
    // A non-empty Problem means the converter gave up. The explanation is then part 0 and the
    // input part 1; the type and the count are tested before part 1 is fetched.
    if (!conversion.Problem.empty()) {
        Require(GMIME_IS_MULTIPART(body) && g_mime_multipart_get_count(GMIME_MULTIPART(body)) == 2,
                "explanation is not text plus original");
        GMimeObject* original = g_mime_multipart_get_part(GMIME_MULTIPART(body), 1);
        Require(GMIME_IS_PART(original) && DecodedContent(GMIME_PART(original)) == file,
                "original not attached unchanged");
    }
    // The body and the original part are borrowed from the message, so they are not released
    // themselves and must not be used after this.
    g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
    return 0;
}
