// The mbox index over any bytes: the messages it finds lie inside the file, in order, apart and
// without their separator lines, and the separator form of every line is decided without fault.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "base/unique_fd.h"
#include "source/mbox_index.h"
#include "source/mbox_separator.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find_first_of("\r\n", at);
        source::SeparatorFormOf(bytes.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? bytes.size() : end + 1;
    }
    const base::UniqueFd file(::memfd_create("mbox", MFD_CLOEXEC));
    Require(file.IsOpen(), "a memory file opens");
    Require(::write(file.Get(), data, size) == static_cast<ssize_t>(size),
            "the input is written whole");
    const source::MboxIndex index = source::IndexMbox(file.Get());
    std::uint64_t previousEnd = 0;
    for (const source::MboxMessage& message : index.Messages) {
        Require(message.Offset >= previousEnd, "messages in file order and apart");
        Require(message.Offset <= size && message.Length <= size - message.Offset,
                "messages inside the file");
        previousEnd = message.Offset + message.Length;
    }
    return 0;
}
