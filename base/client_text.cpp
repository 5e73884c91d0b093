#include "base/client_text.h"

namespace base {
namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string ShortenedClientText(std::string_view text)
{
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < text.size() && characters < kShownClientTextLength) {
        ++end;
        // A UTF-8 sequence has at most three continuation bytes; more are characters of their own.
        for (int more = 0; more < 3 && end < text.size() && IsContinuationByte(text[end]); ++more)
            ++end;
        ++characters;
    }
    if (end == text.size()) return std::string(text);
    return std::string(text.substr(0, end)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace base
