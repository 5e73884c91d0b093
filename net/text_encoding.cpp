/*
 * Turns UTF-8 text into 7-bit ASCII and received bytes into UTF-8; encoding steps over the input
 * one whole sequence at a time, so that a character gives one or two marks rather than one per
 * byte.
 */
#include "net/text_encoding.h"

#include "base/utf8.h"

namespace net {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the byte starts none.
std::size_t SequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they
    // start nothing.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
    }
    return length;
}

}  // namespace

void AppendAscii7(std::string& out, std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(utf8, i);
        if (length == 4) {
            out += "??";  // a surrogate pair: two UTF-16 units
        } else {
            out += '?';
        }
        i += length == 0 ? 1 : length;
    }
}

std::string EncodeAscii7(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    AppendAscii7(out, utf8);
    return out;
}

std::string DecodeAscii7(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

}  // namespace net
