// MatchesFileMask with arbitrary names and masks, checked against rules any mask match must keep.

#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "source/folder_scan.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

// Only the ASCII letters change. Bytes from 0x80 up fall in neither range, whether char is signed
// or not, so UTF-8 sequences pass through whole.
std::string SwapAsciiCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool HasMaskCharacters(const std::string& text) {
    return text.find_first_of("*?[") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string mask = input.ConsumeRandomLengthString(256);
    // The mask is taken first and the name is whatever is left, so either can be empty.
    const std::string name = input.ConsumeRemainingBytesAsString();

    const bool matches = source::MatchesFileMask(name, mask);
    Require(source::MatchesFileMask(name, "*"), "\"*\" matches every name");
    // A name holding '*', '?' or '[' may mean something else when read as a mask, so matching
    // itself is asked only of names without them.
    Require(HasMaskCharacters(name) || source::MatchesFileMask(name, name),
            "a plain name matches itself");
    Require(source::MatchesFileMask(SwapAsciiCase(name), mask) == matches,
            "ASCII letters match without regard to case");
    // An added "*" can stand for empty text, so it may only widen a match. The reverse is not
    // asked: "b" does not match "ab", yet "*b" does.
    if (matches) {
        Require(source::MatchesFileMask(name, "*" + mask), "a leading \"*\" keeps a match");
        Require(source::MatchesFileMask(name, mask + "*"), "a trailing \"*\" keeps a match");
    }
    return 0;
}
