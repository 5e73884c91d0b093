#include "pop3/message_text.h"

#include "base/ascii.h"
#include "pop3/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pop3 {
namespace {

constexpr std::string_view kEmlxSuffix = ".emlx";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;
// UTF-16 is decoded and handed to the line writer in slices of this many bytes, so a large
// message never needs a second full-size buffer.
constexpr std::size_t kDecodeSlice = 64 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasEmlxName(std::string_view fileName) {
    if (fileName.size() < kEmlxSuffix.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - kEmlxSuffix.size());
    return std::equal(tail.begin(), tail.end(), kEmlxSuffix.begin(),
                      [](char a, char b) { return base::AsciiLower(a) == b; });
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

// Turns message text, fed in pieces, into wire lines: a line ends at CR LF, lone CR or lone LF (a
// CR LF split across two pieces is still one break), every line goes out followed by CR LF, and a
// line that begins with "." gets one more "." in front. With a body limit, writing stops once the
// header's closing empty line and that many body lines are out.
class WireLineWriter {
public:
    explicit WireLineWriter(std::optional<std::int32_t> bodyLineLimit)
        : bodyLineLimit_(bodyLineLimit) {}

    // The piece holds no NUL: the text has already been cut there.
    void Write(std::string_view piece, std::string& out) {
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
            AppendContent(std::string_view(p, static_cast<std::size_t>(brk - p)), out);
            if (brk == end) return;
            EndLine(out);
            p = brk + 1;
            if (*brk == '\r') {
                if (p == end) afterCr_ = true;
                else if (*p == '\n') ++p;
            }
        }
    }

    // A last line without a break still goes out as a line.
    void Finish(std::string& out) {
        if (lineOpen_) EndLine(out);
    }

    bool Done() const { return inBody_ && bodyLinesLeft_ == 0; }

private:
    static const char* Find(const char* from, const char* end, char c) {
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    }

    void AppendContent(std::string_view content, std::string& out) {
        if (content.empty()) return;
        if (!lineOpen_ && content.front() == '.') out += '.';
        out.append(content);
        lineOpen_ = true;
    }

    void EndLine(std::string& out) {
        const bool emptyLine = !lineOpen_;
        out.append("\r\n");
        lineOpen_ = false;
        if (!bodyLineLimit_) return;
        if (inBody_) {
            --bodyLinesLeft_;
        } else if (emptyLine) {
            inBody_ = true;
            bodyLinesLeft_ = *bodyLineLimit_;
        }
    }

    const std::optional<std::int32_t> bodyLineLimit_;
    bool lineOpen_ = false;  // content of the current line has been written
    bool afterCr_ = false;   // the previous piece ended with a CR, so a leading LF belongs to it
    bool inBody_ = false;
    std::int64_t bodyLinesLeft_ = 0;
};

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 fed in pieces to UTF-8. A surrogate without its partner becomes U+FFFD and the unit after
// it is read on its own; a NUL character ends the text.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    // Appends the characters that the bytes complete; false once a NUL ended the text.
    bool Decode(std::string_view bytes, std::string& out) {
        std::size_t i = 0;
        if (oddByte_ && !bytes.empty()) {
            const char first = *oddByte_;
            oddByte_.reset();
            if (!Unit(UnitOf(first, bytes[0]), out)) return false;
            i = 1;
        }
        for (; i + 1 < bytes.size(); i += 2) {
            if (!Unit(UnitOf(bytes[i], bytes[i + 1]), out)) return false;
        }
        if (i < bytes.size()) oddByte_ = bytes[i];
        return true;
    }

    // A text that ends inside a character: a lone high surrogate, and a lone last byte, which is
    // half a character, each stand for one unreadable character.
    void Finish(std::string& out) {
        if (high_) AppendUtf8(out, kReplacement);
        if (oddByte_) AppendUtf8(out, kReplacement);
        high_.reset();
        oddByte_.reset();
    }

private:
    char16_t UnitOf(char first, char second) const {
        const auto a = static_cast<unsigned char>(first);
        const auto b = static_cast<unsigned char>(second);
        return static_cast<char16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    }

    bool Unit(char16_t unit, std::string& out) {
        if (high_) {
            const char16_t high = *high_;
            high_.reset();
            if (IsLowSurrogate(unit)) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                                    (unit - 0xDC00));
                return true;
            }
            AppendUtf8(out, kReplacement);
        }
        if (IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else if (IsHighSurrogate(unit)) {
            high_ = unit;
        } else if (unit == 0) {
            return false;
        } else {
            AppendUtf8(out, unit);
        }
        return true;
    }

    const bool bigEndian_;
    std::optional<char> oddByte_;
    std::optional<char16_t> high_;
};

enum class Encoding { Undecided, Bytes, Utf16Le, Utf16Be };

struct MarkDecision {
    Encoding encoding;
    std::size_t markLength;
};

// The encoding by the byte-order mark at the start of the message. Undecided while the bytes seen
// are only the beginning of a mark and more may follow.
MarkDecision DecideMark(std::string_view start, bool atEnd) {
    constexpr std::array<std::pair<std::string_view, Encoding>, 3> kMarks{
        {{kUtf8Mark, Encoding::Bytes}, {kUtf16LeMark, Encoding::Utf16Le}, {kUtf16BeMark, Encoding::Utf16Be}}};
    for (const auto& [mark, encoding] : kMarks) {
        if (start.starts_with(mark)) return {encoding, mark.size()};
    }
    if (!atEnd) {
        for (const auto& [mark, encoding] : kMarks) {
            if (mark.starts_with(start)) return {Encoding::Undecided, 0};
        }
    }
    return {Encoding::Bytes, 0};
}

// No input byte yields more than two output bytes (a break becomes CR LF, a leading "." doubles;
// two UTF-16 bytes decode to at most three), so this never reallocates. Pages of a large buffer
// that are never written are never made resident, so the peak stays near input plus output.
std::size_t RetrCapacity(std::size_t inputSize) { return 2 * inputSize + 8; }

}  // namespace

struct MessageLineEncoder::State {
    State(MessageSpan messageSpan, std::optional<std::int32_t> bodyLineLimit)
        : span(messageSpan), lines(bodyLineLimit) {}

    // The part of the next file bytes that lies within the message.
    std::string_view TakeSpan(std::string_view fileBytes) {
        const std::size_t start = position;
        position += fileBytes.size();
        const std::size_t skip = span.Offset > start ? std::min(span.Offset - start, fileBytes.size()) : 0;
        std::string_view inside = fileBytes.substr(skip);
        if (span.Length) {
            const std::size_t end = span.Offset + *span.Length;
            const std::size_t at = start + skip;
            inside = inside.substr(0, end > at ? end - at : 0);
        }
        return inside;
    }

    bool SpanDone() const { return span.Length && position >= span.Offset + *span.Length; }

    // Decides the encoding once the start of the message shows its mark; writes what follows it.
    void WriteStart(std::string_view message, bool atEnd, std::string& out) {
        held.append(message);
        const MarkDecision decision = DecideMark(held, atEnd);
        if (decision.encoding == Encoding::Undecided) return;
        encoding = decision.encoding;
        if (encoding != Encoding::Bytes) utf16.emplace(encoding == Encoding::Utf16Be);
        const std::string start = std::move(held);
        held.clear();
        WriteText(std::string_view(start).substr(decision.markLength), out);
    }

    void WriteText(std::string_view text, std::string& out) {
        if (ended) return;
        if (encoding == Encoding::Bytes) {
            const void* nul = std::memchr(text.data(), '\0', text.size());
            if (nul) {
                text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
                ended = true;
            }
            lines.Write(text, out);
            return;
        }
        std::string decoded;
        for (std::size_t at = 0; at < text.size() && !ended && !lines.Done(); at += kDecodeSlice) {
            decoded.clear();
            ended = !utf16->Decode(text.substr(at, kDecodeSlice), decoded);
            lines.Write(decoded, out);
        }
    }

    MessageSpan span;
    std::size_t position = 0;  // file bytes fed so far
    Encoding encoding = Encoding::Undecided;
    std::string held;  // the message's first bytes while they may still be a byte-order mark
    std::optional<Utf16Decoder> utf16;
    bool ended = false;  // a NUL ended the text
    WireLineWriter lines;
};

MessageLineEncoder::MessageLineEncoder(MessageSpan span, std::optional<std::int32_t> bodyLineLimit)
    : state_(std::make_unique<State>(span, bodyLineLimit))
{
}

MessageLineEncoder::~MessageLineEncoder() = default;

void MessageLineEncoder::Feed(std::string_view fileBytes, std::string& out) {
    const std::string_view message = state_->TakeSpan(fileBytes);
    if (state_->encoding == Encoding::Undecided) state_->WriteStart(message, false, out);
    else state_->WriteText(message, out);
}

bool MessageLineEncoder::Done() const {
    return state_->ended || state_->lines.Done() || state_->SpanDone();
}

void MessageLineEncoder::Finish(std::string& out) {
    if (state_->encoding == Encoding::Undecided) state_->WriteStart({}, true, out);
    if (state_->utf16 && !state_->ended && !state_->lines.Done()) {
        std::string rest;
        state_->utf16->Finish(rest);
        state_->lines.Write(rest, out);
    }
    state_->lines.Finish(out);
}

MessageSpan MessageSpanOf(std::string_view fileName, std::string_view firstBytes, std::size_t fileSize) {
    if (!HasEmlxName(fileName)) return {};
    const auto digitsEnd = static_cast<std::size_t>(
        std::find_if_not(firstBytes.begin(), firstBytes.end(), IsDigit) - firstBytes.begin());
    if (digitsEnd == 0) return {};
    const auto lineEnd = CountLineEnd(firstBytes, digitsEnd);
    if (!lineEnd) return {};
    const std::size_t size = std::max(fileSize, firstBytes.size());
    const auto count = ParseCountUpTo(firstBytes.substr(0, digitsEnd), size - *lineEnd);
    if (!count) return {};
    return {*lineEnd, *count};
}

std::string_view MessageBytes(std::string_view fileName, std::string_view fileBytes) {
    const MessageSpan span = MessageSpanOf(fileName, fileBytes, fileBytes.size());
    return fileBytes.substr(span.Offset, span.Length.value_or(std::string_view::npos));
}

std::string RetrText(std::string_view messageBytes, std::string head) {
    std::string out = std::move(head);
    out.reserve(out.size() + RetrCapacity(messageBytes.size()));
    MessageLineEncoder lines;
    lines.Feed(messageBytes, out);
    lines.Finish(out);
    out.append(kRetrEnd);
    return out;
}

std::string TopText(std::string_view messageBytes, std::int32_t bodyLines, std::string head) {
    std::string out = std::move(head);
    // A negative count reads as none.
    MessageLineEncoder lines({}, std::max<std::int32_t>(bodyLines, 0));
    lines.Feed(messageBytes, out);
    lines.Finish(out);
    out.append(".\r\n");
    return out;
}

}  // namespace pop3
