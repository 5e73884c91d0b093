#include "source/mail_file.h"

#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "source/message_file.h"

namespace source {
namespace {

constexpr std::string_view kEmlxSuffix = ".emlx";
constexpr std::string_view kPartialSuffix = ".partial.emlx";
constexpr std::string_view kPropertyListStart = "<?xml";
constexpr std::string_view kDoctypeStart = "<!DOCTYPE plist";
constexpr std::string_view kPlistStart = "<plist";

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasSuffix(std::string_view fileName, std::string_view lowerSuffix)
{
    if (fileName.size() < lowerSuffix.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - lowerSuffix.size());
    return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

bool HasEmlxName(std::string_view fileName)
{
    return HasSuffix(fileName, kEmlxSuffix);
}
bool IsPartialName(std::string_view fileName)
{
    return HasSuffix(fileName, kPartialSuffix);
}

// The decimal count, or nothing when it exceeds limit (checked digit by digit, so no overflow).
std::optional<std::size_t> ParseCountUpTo(std::string_view digits, std::size_t limit)
{
    std::size_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::size_t>(c - '0');
        if (digit > limit || value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the first line's break ends: after the LF, or after CR LF. Nothing for any other ending.
std::optional<std::size_t> CountLineEnd(std::string_view bytes, std::size_t digitsEnd)
{
    if (digitsEnd < bytes.size() && bytes[digitsEnd] == '\n') return digitsEnd + 1;
    if (digitsEnd + 1 < bytes.size() && bytes[digitsEnd] == '\r' && bytes[digitsEnd + 1] == '\n')
        return digitsEnd + 2;
    return std::nullopt;
}

std::size_t SkipBlanks(std::string_view bytes, std::size_t at)
{
    while (at < bytes.size() && IsBlank(bytes[at])) ++at;
    return at;
}

std::size_t NextLineStart(std::string_view bytes, std::size_t at)
{
    const std::size_t lf = bytes.find('\n', at);
    return lf == std::string_view::npos ? lf : lf + 1;
}

bool LineStartsWith(std::string_view bytes, std::size_t at, std::string_view prefix)
{
    return at != std::string_view::npos && bytes.substr(at).starts_with(prefix);
}

// Where, in bytes (the file's last bytes, which begin at a line start when atLineStart), the last
// line starting "<?xml" begins that a "<plist" line follows, directly or after a "<!DOCTYPE plist"
// line.
std::optional<std::size_t> LastPropertyListStart(std::string_view bytes, bool atLineStart)
{
    std::optional<std::size_t> found;
    for (std::size_t at = atLineStart ? 0 : NextLineStart(bytes, 0); at < bytes.size();
         at = NextLineStart(bytes, at)) {
        if (!LineStartsWith(bytes, at, kPropertyListStart)) continue;
        std::size_t next = NextLineStart(bytes, at);
        if (LineStartsWith(bytes, next, kDoctypeStart)) next = NextLineStart(bytes, next);
        if (LineStartsWith(bytes, next, kPlistStart)) found = at;
    }
    return found;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 fed in pieces to UTF-8. A surrogate without its partner becomes U+FFFD and the unit after
// it is read on its own.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    void Decode(std::string_view bytes, std::string& out)
    {
        std::size_t i = 0;
        if (oddByte_ && !bytes.empty()) {
            const char first = *oddByte_;
            oddByte_.reset();
            Unit(UnitOf(first, bytes[0]), out);
            i = 1;
        }
        for (; i + 1 < bytes.size(); i += 2) Unit(UnitOf(bytes[i], bytes[i + 1]), out);
        if (i < bytes.size()) oddByte_ = bytes[i];
    }

    // A text that ends inside a character: a lone high surrogate, and a lone last byte, which is
    // half a character, each stand for one unreadable character.
    void Finish(std::string& out)
    {
        if (high_) base::AppendUtf8(out, kReplacement);
        if (oddByte_) base::AppendUtf8(out, kReplacement);
        high_.reset();
        oddByte_.reset();
    }

private:
    char16_t UnitOf(char first, char second) const
    {
        const auto a = static_cast<unsigned char>(first);
        const auto b = static_cast<unsigned char>(second);
        return static_cast<char16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    }

    void Unit(char16_t unit, std::string& out)
    {
        if (high_) {
            const char16_t high = *high_;
            high_.reset();
            if (IsLowSurrogate(unit)) {
                base::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                                    (unit - 0xDC00));
                return;
            }
            base::AppendUtf8(out, kReplacement);
        }
        if (IsLowSurrogate(unit)) base::AppendUtf8(out, kReplacement);
        else if (IsHighSurrogate(unit)) high_ = unit;
        else base::AppendUtf8(out, unit);
    }

    const bool bigEndian_;
    std::optional<char> oddByte_;
    std::optional<char16_t> high_;
};

enum class Encoding { Bytes, Utf16Le, Utf16Be };

struct MarkDecision {
    Encoding encoding;
    std::size_t markLength;
};

MarkDecision DecideMark(std::string_view start)
{
    constexpr std::array<std::pair<std::string_view, Encoding>, 3> kMarks{
        {{kUtf8Mark, Encoding::Bytes}, {kUtf16LeMark, Encoding::Utf16Le}, {kUtf16BeMark, Encoding::Utf16Be}}};
    for (const auto& [mark, encoding] : kMarks) {
        if (start.starts_with(mark)) return {encoding, mark.size()};
    }
    return {Encoding::Bytes, 0};
}

// Turns the file's bytes, fed from its start in pieces, into the message's bytes. The first piece
// must hold the EMLX count line and the byte-order mark, if any: a piece of kMessagePiece does.
class MailTextDecoder {
public:
    MailTextDecoder(MessageSpan span, std::string_view firstPiece) : span_(span)
    {
        const std::string_view message = Clip(firstPiece);
        const MarkDecision decision = DecideMark(message);
        if (decision.encoding != Encoding::Bytes) utf16_.emplace(decision.encoding == Encoding::Utf16Be);
        first_ = message.substr(decision.markLength);
        messageStart_ = span_.Offset + decision.markLength;
    }

    void DecodeFirst(std::string& out) { Decode(first_, out); }

    // The message's part of the file bytes that follow the previous piece.
    void DecodeNext(std::string_view fileBytes, std::string& out) { Decode(Clip(fileBytes), out); }

    void Finish(std::string& out)
    {
        if (utf16_) utf16_->Finish(out);
    }

    bool SpanEnded() const { return span_.Length && position_ >= span_.Offset + *span_.Length; }
    const MessageSpan& Span() const { return span_; }
    // Where the message's bytes begin in the file, when they are its bytes as they stand.
    std::optional<std::uint64_t> BytesFrom() const
    {
        if (utf16_) return std::nullopt;
        return messageStart_;
    }

private:
    std::string_view Clip(std::string_view fileBytes)
    {
        const std::size_t start = position_;
        position_ += fileBytes.size();
        const std::size_t skip =
            span_.Offset > start ? std::min(span_.Offset - start, fileBytes.size()) : 0;
        std::string_view inside = fileBytes.substr(skip);
        if (span_.Length) {
            const std::size_t end = span_.Offset + *span_.Length;
            const std::size_t at = start + skip;
            inside = inside.substr(0, end > at ? end - at : 0);
        }
        return inside;
    }

    void Decode(std::string_view message, std::string& out)
    {
        if (utf16_) utf16_->Decode(message, out);
        else out.append(message);
    }

    MessageSpan span_;
    std::size_t position_ = 0;
    std::size_t messageStart_ = 0;
    std::optional<Utf16Decoder> utf16_;
    std::string_view first_;
};

class MailFileReader : public MessageReader {
public:
    MailFileReader(const std::string& path, const FilePlace& place) : path_(path), file_(place) {}

    bool ReadPiece(std::string& out) override
    {
        const std::size_t before = out.size();
        while (!ended_ && out.size() == before) Step(out);
        return out.size() > before;
    }

    FileStamp Stamp() const override { return file_.Stamp(); }
    MessageIdentity Identity() const override { return {file_.Identity()}; }
    std::string Problem() const override { return problem_; }
    std::optional<std::uint64_t> OffsetInFile() const override
    {
        if (!ended_ || !decoder_) return std::nullopt;
        return decoder_->BytesFrom();
    }
    int FileDescriptor() const override { return file_.Descriptor(); }

private:
    // An EMLX file's count line says where its message ends and its property list begins; a
    // count that does not fit is told, as the message would be cut short or served with it.
    std::string EmlxProblem() const
    {
        if (!HasEmlxName(path_)) return {};
        const MessageSpan& span = decoder_->Span();
        if (!span.Length) return "its EMLX count line is missing or larger than the file; served whole";
        // A partial message's count is its whole size, which the file never holds.
        if (span.CountPastFile)
            return IsPartialName(path_) ? std::string()
                                        : "its EMLX count line is larger than the file; served up "
                                          "to its property list";
        std::string after(kPropertyListStart.size(), '\0');
        after.resize(file_.ReadAt(span.Offset + *span.Length, after));
        if (after.empty() || after == kPropertyListStart) return {};
        return "its EMLX count line does not end where the property list begins; served as the count says";
    }

    // The file's end, where an EMLX file's property list lies.
    std::string LastBytes(std::size_t size) const
    {
        if (!HasEmlxName(path_)) return {};
        const std::size_t length = std::min(size, kPropertyListSearch);
        std::string bytes(length, '\0');
        bytes.resize(file_.ReadAt(size - length, bytes));
        return bytes;
    }

    void Step(std::string& out)
    {
        // No larger than the file: a piece's worth for every small message was most of what many
        // connections at once kept allocated.
        const std::size_t capacity = std::clamp<std::size_t>(file_.Size(), 1, kMessagePiece);
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
        const std::size_t filled = file_.ReadAt(position_, {buffer_.get(), capacity});
        position_ += filled;
        const std::string_view piece(buffer_.get(), filled);
        // Reads stop where the file ended when it was opened; one that ends sooner was cut short
        // while it was read, and what was read of it is not the message.
        if (filled < capacity && position_ < file_.Size())
            throw MessageReadError("the file became shorter while it was read");
        const bool atEnd = filled < capacity || position_ >= file_.Size();
        if (!decoder_) {
            const std::size_t size = atEnd ? filled : std::max(filled, file_.Size());
            decoder_.emplace(
                MessageSpanOf(path_, piece, size, atEnd ? std::string() : LastBytes(size)), piece);
            decoder_->DecodeFirst(out);
        } else {
            decoder_->DecodeNext(piece, out);
        }
        if (atEnd || decoder_->SpanEnded()) {
            decoder_->Finish(out);
            ended_ = true;
            buffer_.reset();
            problem_ = EmlxProblem();
        }
    }

    std::string path_;
    MessageFile file_;
    std::unique_ptr<char[]> buffer_;
    std::uint64_t position_ = 0;
    std::optional<MailTextDecoder> decoder_;
    bool ended_ = false;
    std::string problem_;
};

}  // namespace

MessageSpan MessageSpanOf(std::string_view fileName, std::string_view firstBytes,
                          std::size_t fileSize, std::string_view lastBytes)
{
    if (!HasEmlxName(fileName)) return {};
    const std::size_t digitsBegin = SkipBlanks(firstBytes, 0);
    const auto digitsEnd = static_cast<std::size_t>(
        std::find_if_not(firstBytes.begin() + digitsBegin, firstBytes.end(), IsDigit) -
        firstBytes.begin());
    if (digitsEnd == digitsBegin) return {};
    const auto lineEnd = CountLineEnd(firstBytes, SkipBlanks(firstBytes, digitsEnd));
    if (!lineEnd) return {};
    const std::size_t size = std::max(fileSize, firstBytes.size());
    const std::string_view digits = firstBytes.substr(digitsBegin, digitsEnd - digitsBegin);
    const auto count = ParseCountUpTo(digits, size - *lineEnd);
    if (count && !IsPartialName(fileName)) return {*lineEnd, *count};
    // A partial message counts its whole size, attachments included, of which the file holds a
    // part: it ends where its property list begins.
    const bool whole = firstBytes.size() >= size;
    const std::string_view last = whole ? firstBytes : lastBytes;
    const std::size_t lastOffset = size - last.size();
    const bool atLineStart = lastOffset <= *lineEnd;
    const std::size_t skip = atLineStart ? *lineEnd - lastOffset : 0;
    const auto list = LastPropertyListStart(last.substr(skip), atLineStart);
    const std::size_t length = list ? lastOffset + skip + *list - *lineEnd : 0;
    if (list && (!count || length <= *count)) return {*lineEnd, length, !count};
    if (count) return {*lineEnd, *count};
    return {};
}

std::string MailFileMessage(std::string_view fileName, std::string_view fileBytes)
{
    std::string out;
    MailTextDecoder decoder(MessageSpanOf(fileName, fileBytes, fileBytes.size()), fileBytes);
    decoder.DecodeFirst(out);
    decoder.Finish(out);
    return out;
}

MailFileSource::MailFileSource(std::string path, FilePlace place)
    : path_(std::move(path)), root_(std::move(place.Root))
{
    if (path_.ends_with(place.Place))
        placeAt_ = path_.size() - place.Place.size();
    else
        placeApart_ = std::make_unique<const std::string>(std::move(place.Place));
}

FilePlace MailFileSource::Place() const
{
    return {root_, placeAt_ == kPlaceApart ? *placeApart_ : path_.substr(placeAt_)};
}

std::unique_ptr<MessageReader> MailFileSource::Open() const
{
    return std::make_unique<MailFileReader>(path_, Place());
}

std::string MaildirMessageSource::MailboxPath() const
{
    const std::string folder = MailFileSource::MailboxPath();
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace source
