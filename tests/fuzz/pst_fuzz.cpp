// The property store over an Outlook data file on arbitrary bytes: listing the file and converting
// each of its items must return, with a message that parses as MIME, or fail with a reason.

#include <gmime/gmime.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "msg/convert.h"
#include "msg/read_error.h"
#include "pst/data_file.h"
#include "pst/item_properties.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

// Items converted per input: enough to reach every kind of property, few enough to stay fast.
constexpr std::size_t kItemsPerInput = 16;

void ConvertItems(const pst::PffFile& file)
{
    const pst::DataFileContents contents = pst::ListDataFile(file, 1252);
    Require(!contents.Folders.empty(), "a listed file has its top folder");
    for (std::size_t i = 0; i < contents.Items.size() && i < kItemsPerInput; ++i) {
        const pst::ListedItem& listed = contents.Items[i];
        Require(listed.Folder < contents.Folders.size(), "each item lies in a listed folder");
        libpff_item_t* found = nullptr;
        if (!listed.Problem.empty() ||
            libpff_file_get_item_by_identifier(file.Get(), listed.Identifier, &found, nullptr) != 1)
            continue;
        const pst::ItemProperties item(pst::Shared(pst::Item(found)), 0,
                                       pst::ItemProperties::Kind::Message, contents.CodePage);
        try {
            const msg::Conversion conversion = msg::ConvertItem(item, "fuzz", 0);
            GMimeStream* stream =
                g_mime_stream_mem_new_with_buffer(conversion.Mime.data(), conversion.Mime.size());
            GMimeParser* parser = g_mime_parser_new_with_stream(stream);
            GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
            Require(message != nullptr, "a converted item parses as a message");
            g_object_unref(message);
            g_object_unref(parser);
            g_object_unref(stream);
        } catch (const msg::ReadError&) {
        }
    }
}

}  // namespace

// libpff itself loses the column definitions of a damaged table it gives up on; unwinding through
// it (it has no frame pointers) needs the slow unwinder for the suppression to see its frames, and
// every other leak is still reported.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpff.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    msg::InitialiseLibraries();
    const int descriptor = memfd_create("fuzz.pst", MFD_CLOEXEC);
    Require(descriptor >= 0, "an in-memory file");
    Require(write(descriptor, data, size) == static_cast<ssize_t>(size), "the input written");
    try {
        const pst::PffFile file("/proc/self/fd/" + std::to_string(descriptor));
        ConvertItems(file);
    } catch (const pst::PffError&) {
    } catch (const msg::ReadError&) {
    }
    close(descriptor);
    return 0;
}
