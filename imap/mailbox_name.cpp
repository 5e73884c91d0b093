/*
 * Converts names in both directions. EncodeMailboxName copies printable ASCII and gathers
 * everything else as UTF-16 units in a run, which AppendBase64 writes out once a direct character,
 * an "&" or the end follows. DecodeMailboxName goes back through DecodeBase64 and
 * AppendUtf16AsUtf8, and gives nothing as soon as one piece does not decode. Both read bytes above
 * 0x7f with NextCodePoint, and no state outlives a call.
 */
#include "imap/mailbox_name.h"

#include "base/utf8.h"

#include <cstdint>
#include <vector>

namespace imap {
namespace {

// A character's position is its six-bit value, for encoding and decoding alike.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool IsDirect(unsigned char c)
{
    return c >= 0x20 && c <= 0x7e && c != '&';
}

// The next code point of utf8 from at; an invalid sequence is one byte of U+FFFD.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(utf8[at++]);
    if (lead < 0x80) return lead;
    // 0x80 to 0xc1 cannot lead: they are continuation bytes or could only start an overlong form.
    // From 0xf5 up this expression gives 2, so the next line has to refuse those by value.
    int more = lead >= 0xf0 && lead < 0xf5 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 ? 1 : -1;
    if (lead >= 0xf5 || more < 0) return 0xfffd;
    char32_t code = lead & (0x3f >> more);
    const std::size_t start = at;
    for (int i = 0; i < more; ++i) {
        if (at >= utf8.size() || (static_cast<unsigned char>(utf8[at]) & 0xc0) != 0x80) {
            // Only the lead byte stays consumed, so the byte that broke the sequence is read
            // afresh as a lead of its own.
            at = start;
            return 0xfffd;
        }
        code = (code << 6) | (static_cast<unsigned char>(utf8[at++]) & 0x3f);
    }
    const bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
    if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0xfffd;
    return code;
}

void AppendBase64(std::string& out, const std::vector<std::uint16_t>& units)
{
    std::uint32_t bits = 0;
    int count = 0;
    for (const std::uint16_t unit : units) {
        // At most 4 bits are left over from the unit before, so 20 bits matter here and older ones
        // may fall off the top. U+00E9 gives the values 0 and 14 in the loop and leaves 4 bits,
        // which zeros pad to 36 below: "AOk".
        bits = (bits << 16) | unit;
        count += 16;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 0x3f];
        }
    }
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
}

// The UTF-16 units of a base64 run; nothing when its bits do not make whole units.
std::optional<std::vector<std::uint16_t>> DecodeBase64(std::string_view run)
{
    std::vector<std::uint16_t> units;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : run) {
        const std::size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 16) {
            count -= 16;
            units.push_back(static_cast<std::uint16_t>(bits >> count));
        }
    }
    // The bits left over can only be padding: fewer than six, and all zero. "AOk" is 18 bits, one
    // unit and two zero bits; a further "A" would leave eight and is refused.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0 || units.empty()) return std::nullopt;
    return units;
}

bool AppendUtf16AsUtf8(std::string& out, const std::vector<std::uint16_t>& units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xd800 && code < 0xdc00) {
            if (i + 1 == units.size() || units[i + 1] < 0xdc00 || units[i + 1] > 0xdfff)
                return false;
            // 0xd83d 0xde00 becomes 0x10000 + 0xf400 + 0x200, U+1F600; the increment skips the low
            // half.
            code = 0x10000 + ((code - 0xd800) << 10) + (units[++i] - 0xdc00);
        } else if (code >= 0xdc00 && code <= 0xdfff) {
            return false;
        }
        base::AppendUtf8(out, code);
    }
    return true;
}

}  // namespace

std::string EncodeMailboxName(std::string_view utf8)
{
    std::string out;
    std::vector<std::uint16_t> run;
    const auto endRun = [&] {
        if (run.empty()) return;
        out += '&';
        AppendBase64(out, run);
        out += '-';
        run.clear();
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (IsDirect(byte)) {
            endRun();
            out += utf8[at++];
        } else if (byte == '&') {
            // The run has to be written first, or its characters would land after this "&".
            endRun();
            out += "&-";
            ++at;
        } else {
            const char32_t code = NextCodePoint(utf8, at);
            if (code >= 0x10000) {
                run.push_back(static_cast<std::uint16_t>(0xd800 + ((code - 0x10000) >> 10)));
                run.push_back(static_cast<std::uint16_t>(0xdc00 + ((code - 0x10000) & 0x3ff)));
            } else {
                run.push_back(static_cast<std::uint16_t>(code));
            }
        }
    }
    endRun();
    return out;
}

std::optional<std::string> DecodeMailboxName(std::string_view wire)
{
    std::string out;
    for (std::size_t at = 0; at < wire.size();) {
        if (static_cast<unsigned char>(wire[at]) >= 0x80) {
            // Raw UTF-8, as careless clients send it, is taken as it stands; other 8-bit bytes
            // name nothing.
            const std::size_t start = at;
            // NextCodePoint also returns 0xfffd for a genuine U+FFFD, so the bytes themselves tell
            // that character from an invalid sequence.
            if (NextCodePoint(wire, at) == 0xfffd &&
                wire.substr(start, at - start) != "\xef\xbf\xbd") {
                return std::nullopt;
            }
            out += wire.substr(start, at - start);
            continue;
        }
        if (wire[at] != '&') {
            out += wire[at++];
            continue;
        }
        // "-" is not in the alphabet, so the first one after "&" ends the run.
        const std::size_t end = wire.find('-', at);
        if (end == std::string_view::npos) return std::nullopt;
        if (end == at + 1) {
            out += '&';
        } else {
            const auto units = DecodeBase64(wire.substr(at + 1, end - at - 1));
            if (!units || !AppendUtf16AsUtf8(out, *units)) return std::nullopt;
        }
        at = end + 1;
    }
    return out;
}

}  // namespace imap
