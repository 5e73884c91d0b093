#include "pop3/message_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

namespace pop3 {
namespace {

constexpr std::string_view kEmlxSuffix = ".emlx";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;
// Decoded UTF-16 goes to the line writer in pieces of this size, so a large message never needs a
// second full-size buffer.
constexpr std::size_t kDecodeChunk = 64 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasEmlxName(std::string_view fileName) {
    if (fileName.size() < kEmlxSuffix.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - kEmlxSuffix.size());
    return std::equal(tail.begin(), tail.end(), kEmlxSuffix.begin(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

// The decimal count, or nothing when it exceeds limit (checked digit by digit, so no overflow).
std::optional<std::size_t> ParseCountUpTo(std::string_view digits, std::size_t limit) {
    std::size_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::size_t>(c - '0');
        if (digit > limit || value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Where the first line's break ends: after the LF, or after CR LF. Nothing for any other ending.
std::optional<std::size_t> CountLineEnd(std::string_view bytes, std::size_t digitsEnd) {
    if (digitsEnd < bytes.size() && bytes[digitsEnd] == '\n') return digitsEnd + 1;
    if (digitsEnd + 1 < bytes.size() && bytes[digitsEnd] == '\r' && bytes[digitsEnd + 1] == '\n')
        return digitsEnd + 2;
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Turns message text, fed in pieces, into wire lines: a line ends at CR LF, lone CR or lone LF (a
// CR LF split across two pieces is still one break), every line goes out followed by CR LF, and a
// line that begins with "." gets one more "." in front. With a body limit, writing stops once the
// header's closing empty line and that many body lines are out.
class WireLineWriter {
public:
    WireLineWriter(std::string& out, std::optional<std::int32_t> bodyLineLimit)
        : out_(out), bodyLineLimit_(bodyLineLimit) {}

    // The piece holds no NUL: the text has already been cut there.
    void Write(std::string_view piece) {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        if (p == end) return;
        if (afterCr_ && *p == '\n') ++p;
        afterCr_ = false;
        const char* cr = Find(p, end, '\r');
        const char* lf = Find(p, end, '\n');
        while (p < end && !Done()) {
            if (cr < p) cr = Find(p, end, '\r');
            if (lf < p) lf = Find(p, end, '\n');
            const char* const brk = std::min(cr, lf);
            AppendContent(std::string_view(p, static_cast<std::size_t>(brk - p)));
            if (brk == end) return;
            EndLine();
            p = brk + 1;
            if (*brk == '\r') {
                if (p == end) afterCr_ = true;
                else if (*p == '\n') ++p;
            }
        }
    }

    // A last line without a break still goes out as a line.
    void Finish() {
        if (lineOpen_) EndLine();
    }

    bool Done() const { return inBody_ && bodyLinesLeft_ == 0; }

private:
    static const char* Find(const char* from, const char* end, char c) {
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    }

    void AppendContent(std::string_view content) {
        if (content.empty()) return;
        if (!lineOpen_ && content.front() == '.') out_ += '.';
        out_.append(content);
        lineOpen_ = true;
    }

    void EndLine() {
        const bool emptyLine = !lineOpen_;
        out_.append("\r\n");
        lineOpen_ = false;
        if (!bodyLineLimit_) return;
        if (inBody_) {
            --bodyLinesLeft_;
        } else if (emptyLine) {
            inBody_ = true;
            bodyLinesLeft_ = *bodyLineLimit_;
        }
    }

    std::string& out_;
    const std::optional<std::int32_t> bodyLineLimit_;
    bool lineOpen_ = false;  // content of the current line has been written
    bool afterCr_ = false;   // the previous piece ended with a CR, so a leading LF belongs to it
    bool inBody_ = false;
    std::int64_t bodyLinesLeft_ = 0;
};

std::string_view UpToFirstNul(std::string_view text) {
    const void* nul = std::memchr(text.data(), '\0', text.size());
    if (!nul) return text;
    return text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

class Utf16Units {
public:
    Utf16Units(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool HasUnit() const { return pos_ + 1 < bytes_.size(); }
    bool HasOddByte() const { return pos_ + 1 == bytes_.size(); }
    char16_t Peek() const {
        const auto first = static_cast<unsigned char>(bytes_[pos_]);
        const auto second = static_cast<unsigned char>(bytes_[pos_ + 1]);
        return static_cast<char16_t>(bigEndian_ ? (first << 8) | second : (second << 8) | first);
    }
    void Skip() { pos_ += 2; }

private:
    std::string_view bytes_;
    bool bigEndian_;
    std::size_t pos_ = 0;
};

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One code point; a surrogate without its partner becomes U+FFFD and the unit after it is read on
// its own.
char32_t NextCodePoint(Utf16Units& units) {
    const char16_t unit = units.Peek();
    units.Skip();
    if (IsLowSurrogate(unit)) return kReplacement;
    if (!IsHighSurrogate(unit)) return unit;
    if (!units.HasUnit() || !IsLowSurrogate(units.Peek())) return kReplacement;
    const char16_t low = units.Peek();
    units.Skip();
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
}

void WriteUtf16(std::string_view bytes, bool bigEndian, WireLineWriter& writer) {
    Utf16Units units(bytes, bigEndian);
    std::string chunk;
    chunk.reserve(kDecodeChunk + 4);
    while (units.HasUnit()) {
        const char32_t cp = NextCodePoint(units);
        if (cp == 0) {
            writer.Write(chunk);
            return;
        }
        AppendUtf8(chunk, cp);
        if (chunk.size() >= kDecodeChunk) {
            writer.Write(chunk);
            if (writer.Done()) return;
            chunk.clear();
        }
    }
    // A lone last byte is half a character: it stands for one unreadable character.
    if (units.HasOddByte()) AppendUtf8(chunk, kReplacement);
    writer.Write(chunk);
}

// Feeds the decoded text (by byte-order mark, up to its first NUL) to the writer.
void WriteMessageText(std::string_view messageBytes, WireLineWriter& writer) {
    if (messageBytes.starts_with(kUtf8Mark)) {
        writer.Write(UpToFirstNul(messageBytes.substr(kUtf8Mark.size())));
    } else if (messageBytes.starts_with(kUtf16LeMark)) {
        WriteUtf16(messageBytes.substr(kUtf16LeMark.size()), false, writer);
    } else if (messageBytes.starts_with(kUtf16BeMark)) {
        WriteUtf16(messageBytes.substr(kUtf16BeMark.size()), true, writer);
    } else {
        writer.Write(UpToFirstNul(messageBytes));
    }
    writer.Finish();
}

// No input byte yields more than two output bytes (a break becomes CR LF, a leading "." doubles;
// two UTF-16 bytes decode to at most three), so this never reallocates. Pages of a large buffer
// that are never written are never made resident, so the peak stays near input plus output.
std::size_t RetrCapacity(std::size_t inputSize) { return 2 * inputSize + 8; }

}  // namespace

std::string_view MessageBytes(std::string_view fileName, std::string_view fileBytes) {
    if (!HasEmlxName(fileName)) return fileBytes;
    const auto digitsEnd = static_cast<std::size_t>(
        std::find_if_not(fileBytes.begin(), fileBytes.end(), IsDigit) - fileBytes.begin());
    if (digitsEnd == 0) return fileBytes;
    const auto lineEnd = CountLineEnd(fileBytes, digitsEnd);
    if (!lineEnd) return fileBytes;
    const auto count = ParseCountUpTo(fileBytes.substr(0, digitsEnd), fileBytes.size() - *lineEnd);
    if (!count) return fileBytes;
    return fileBytes.substr(*lineEnd, *count);
}

std::string RetrText(std::string_view messageBytes, std::string head) {
    std::string out = std::move(head);
    out.reserve(out.size() + RetrCapacity(messageBytes.size()));
    WireLineWriter writer(out, std::nullopt);
    WriteMessageText(messageBytes, writer);
    out.append("\r\n.\r\n");
    return out;
}

std::string TopText(std::string_view messageBytes, std::int32_t bodyLines, std::string head) {
    std::string out = std::move(head);
    // A negative count reads as none.
    WireLineWriter writer(out, std::max<std::int32_t>(bodyLines, 0));
    WriteMessageText(messageBytes, writer);
    out.append(".\r\n");
    return out;
}

}  // namespace pop3
