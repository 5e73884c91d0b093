/*
 * Turns text and bytes into the forms a MIME message can carry: base64 and quoted-printable for
 * bodies, and encoded words, folded fields, parameters and dates for headers. Base64Writer is the
 * part with state: Write can be called many times and keeps up to two bytes and the line position
 * between calls, and Finish has to follow the last Write. The other functions keep nothing between
 * calls. On x86-64 base64 runs in wide blocks where the processor can, and table look-ups do the
 * rest with the same output.
 */
#include "msg/mime_encoding.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace msg {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 3, so a full line is 19 whole groups and needs no padding. Base64Writer counts its
// column in such groups, not in characters.
constexpr std::size_t kBase64LineBytes = 57;  // 76 columns
constexpr std::size_t kQuotedPrintableColumns = 76;
constexpr std::size_t kFoldColumns = 78;
// An encoded word holds at most 75 characters: "=?utf-8?b?" and "?=" around 60 of base64.
constexpr std::size_t kEncodedWordBytes = 45;
constexpr std::size_t kLongestLine = 998;
// Above this share of 8-bit bytes base64 is shorter than quoted-printable.
constexpr std::size_t kQuotedPrintableEightBitPercent = 17;

// Two base64 characters for each 12 bits, so that a group of three bytes takes two look-ups.
struct Base64Pairs {
    char Pairs[4096][2];
    constexpr Base64Pairs() : Pairs()
    {
        // The 24 bits of a group split into two halves of 12, each an index here: bytes 4D 61 6E
        // give 0x4D6 and 0x16E, so "TW" and "Fu".
        for (unsigned i = 0; i < 4096; ++i) {
            Pairs[i][0] = kBase64Alphabet[i >> 6];
            Pairs[i][1] = kBase64Alphabet[i & 63];
        }
    }
};
constexpr Base64Pairs kBase64Pairs;

#if defined(__x86_64__)
// Twelve bytes as sixteen base64 characters with SSSE3: the bytes spread to one 6-bit index per
// byte, then each index moved to its character by the offset of its range.
__attribute__((target("ssse3"))) inline void EncodeTwelve(const unsigned char* in, char* out)
{
    // Reads sixteen bytes though twelve are used, so the caller must have four more that can be
    // read. The store at the end writes sixteen characters.
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Each group b0 b1 b2 becomes the four bytes b1 b0 b2 b1. As little-endian 16-bit halves these
    // are b0b1 and b1b2, and each 6-bit index lies whole in one of them.
    bytes = _mm_shuffle_epi8(bytes, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
    // Multiplication stands in for shifts that differ between the halves: the high product moves
    // indices 0 and 2 right by 10 and 6 bits, the low product below moves indices 1 and 3 left by
    // 4 and 8. Each index then has a byte of its own, in output order.
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(bytes, _mm_set1_epi32(0x0FC0FC00)),
                                         _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(bytes, _mm_set1_epi32(0x003F03F0)),
                                        _mm_set1_epi32(0x01000010));
    const __m128i indices = _mm_or_si128(high, low);
    // Numbers the range of each index: 0 to 25 gives 13, 26 to 51 gives 0, 52 to 61 gives 1 to 10,
    // 62 gives 11 and 63 gives 12. The number picks the offset: index 28 has range 0, adds 'a' -
    // 26 and becomes 'c'.
    __m128i range = _mm_subs_epu8(indices, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), indices),
                                              _mm_set1_epi8(13)));
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_add_epi8(_mm_shuffle_epi8(offsets, range), indices));
}

// Twenty-four bytes as thirty-two base64 characters with AVX2: the same steps as EncodeTwelve,
// on twelve bytes in each half.
__attribute__((target("avx2"))) inline void EncodeTwentyFour(const unsigned char* in, char* out)
{
    // The byte shuffle works within each 128-bit half, so each half gets its own twelve bytes and
    // the tables are doubled. The second load starts at 12, so 28 bytes must be readable.
    __m256i bytes =
        _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    bytes = _mm256_shuffle_epi8(bytes, _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1,
                                                       2, 0, 1, 10, 11, 9, 10, 7, 8, 6, 7, 4, 5,
                                                       3, 4, 1, 2, 0, 1));
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    const __m256i indices = _mm256_or_si256(high, low);
    __m256i range = _mm256_subs_epu8(indices, _mm256_set1_epi8(51));
    range = _mm256_or_si256(
        range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), indices),
                                _mm256_set1_epi8(13)));
    const __m256i offsets = _mm256_setr_epi8(
        'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0, 'a' - 26, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63,
        'A', 0, 0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), indices));
}

// A line is encoded in blocks only while its 64 bytes can be read and its 80 characters written:
// the last block's last four characters fall where the line end and the next line go, which are
// written after it.
bool RoomForLine(const unsigned char* in, const unsigned char* inEnd, const char* to,
                 const char* toEnd)
{
    // The fifth block starts at byte 48 and loads up to 64; its store starts at character 64 and
    // ends at 80, two beyond the 78 of a line.
    return inEnd - in >= 64 && toEnd - to >= 80;
}

// Whole lines of 57 bytes, each as five blocks of twelve bytes; returns how many lines were.
__attribute__((target("ssse3"))) std::size_t EncodeLinesSsse3(const unsigned char* in,
                                                              const unsigned char* inEnd, char* to,
                                                              const char* toEnd, std::size_t lines)
{
    std::size_t line = 0;
    for (; line < lines && RoomForLine(in, inEnd, to, toEnd); ++line, in += 57, to += 78) {
        for (int block = 0; block < 5; ++block) EncodeTwelve(in + block * 12, to + block * 16);
        // Has to come after the blocks, as the fifth one has put characters here that belong to
        // the next line.
        to[76] = '\r';
        to[77] = '\n';
    }
    return line;
}

// The same with two blocks of twenty-four bytes and one of twelve.
__attribute__((target("avx2"))) std::size_t EncodeLinesAvx2(const unsigned char* in,
                                                            const unsigned char* inEnd, char* to,
                                                            const char* toEnd, std::size_t lines)
{
    std::size_t line = 0;
    for (; line < lines && RoomForLine(in, inEnd, to, toEnd); ++line, in += 57, to += 78) {
        EncodeTwentyFour(in, to);
        EncodeTwentyFour(in + 24, to + 32);
        EncodeTwelve(in + 48, to + 64);
        to[76] = '\r';
        to[77] = '\n';
    }
    return line;
}

// Set while the program starts. Code that runs earlier, in another file's initialisers, may still
// read false and then takes the portable loops, with the same result.
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

void AppendBase64Group(std::string& out, const unsigned char* in, std::size_t count)
{
    // count is 1 to 3, and bytes beyond it are not read. A single byte 4D gives "TQ==": its eight
    // bits fill one character and part of the next, and "=" fills up the group.
    const unsigned value = in[0] << 16 | (count > 1 ? in[1] << 8 : 0) | (count > 2 ? in[2] : 0);
    out += kBase64Alphabet[value >> 18 & 63];
    out += kBase64Alphabet[value >> 12 & 63];
    out += count > 1 ? kBase64Alphabet[value >> 6 & 63] : '=';
    out += count > 2 ? kBase64Alphabet[value & 63] : '=';
}

std::string Base64Of(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        AppendBase64Group(out, reinterpret_cast<const unsigned char*>(bytes.data()) + i,
                          std::min<std::size_t>(3, bytes.size() - i));
    return out;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The longest start of text of at most limit bytes that ends between UTF-8 characters.
std::size_t WholeCharacters(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return text.size();
    // When the byte at limit continues a character, the end moves back to where that character
    // starts: with a limit of 45 and a two-byte character at 44 and 45, the end is 44.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // Bytes that are not UTF-8 may hold no such place; cutting at limit then keeps the callers'
    // loops moving.
    return end == 0 ? limit : end;
}

std::string EncodedWords(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const std::size_t take = WholeCharacters(text, kEncodedWordBytes);
        // Readers drop this space between two encoded words, and AppendField can fold at it.
        if (!out.empty()) out += ' ';
        out += "=?utf-8?b?" + Base64Of(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
    }
    return out;
}

bool IsAtomText(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool IsToken(char c)
{
    return c > 0x20 && c < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

void Base64Writer::Write(std::string_view data)
{
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t left = data.size();
    // Completes the group an earlier call left open. Afterwards either no byte is pending or the
    // data is used up, so the code below can start at a group's edge.
    while (pendingCount_ > 0 && left > 0) {
        pending_[pendingCount_++] = *in++;
        --left;
        if (pendingCount_ < 3) continue;
        AppendBase64Group(out_, pending_, 3);
        pendingCount_ = 0;
        if (++column_ == kBase64LineBytes / 3) {
            out_ += "\r\n";
            column_ = 0;
        }
    }
    // The whole groups, written in place: appending a character at a time cost most of the time.
    const std::size_t groups = left / 3;
    const std::size_t lineGroups = kBase64LineBytes / 3;
    // Counts the lines that will be completed, the open one included: column 10 and 30 groups make
    // 40 / 19 = 2 line ends, so 30 * 4 + 2 * 2 = 124 characters. The loops below fill exactly this
    // room.
    const std::size_t lineEnds = (column_ + groups) / lineGroups;
    const std::size_t at = out_.size();
    out_.resize(at + groups * 4 + lineEnds * 2);
    char* to = out_.data() + at;
    std::size_t column = column_;
    for (std::size_t done = 0; done < groups;) {
        // A run stops at the line end, so a run of lineGroups means that a whole line starts here.
        const std::size_t run = std::min(groups - done, lineGroups - column);
        std::size_t g = 0;
#if defined(__x86_64__)
        if (kHaveSsse3 && run == lineGroups) {
            // in moves on while left stays as it was, so left - done * 3 is what remains from in.
            // The result can be fewer lines than asked for, or none, and the loops below then do
            // the next line.
            const std::size_t lines = (kHaveAvx2 ? EncodeLinesAvx2 : EncodeLinesSsse3)(
                in, in + (left - done * 3), to, out_.data() + out_.size(),
                (groups - done) / lineGroups);
            if (lines > 0) {
                in += lines * kBase64LineBytes;
                to += lines * (kBase64LineBytes / 3 * 4 + 2);
                done += lines * lineGroups;
                continue;
            }
        }
#endif
#if defined(__x86_64__)
        // Four groups at a time where sixteen bytes can be read.
        if (kHaveSsse3) {
            for (; g + 4 <= run && left - (done + g) * 3 >= 16;
                 g += 4, in += 12, to += 16)
                EncodeTwelve(in, to);
        }
#endif
        // Two groups at a time: six bytes in, eight characters out.
        for (; g + 2 <= run; g += 2, in += 6, to += 8) {
            const unsigned first = in[0] << 16 | in[1] << 8 | in[2];
            const unsigned second = in[3] << 16 | in[4] << 8 | in[5];
            char chars[8];
            std::memcpy(chars, kBase64Pairs.Pairs[first >> 12], 2);
            std::memcpy(chars + 2, kBase64Pairs.Pairs[first & 0xFFF], 2);
            std::memcpy(chars + 4, kBase64Pairs.Pairs[second >> 12], 2);
            std::memcpy(chars + 6, kBase64Pairs.Pairs[second & 0xFFF], 2);
            std::memcpy(to, chars, 8);
        }
        for (; g < run; ++g, in += 3, to += 4) {
            const unsigned value = in[0] << 16 | in[1] << 8 | in[2];
            std::memcpy(to, kBase64Pairs.Pairs[value >> 12], 2);
            std::memcpy(to + 2, kBase64Pairs.Pairs[value & 0xFFF], 2);
        }
        done += run;
        column += run;
        if (column == lineGroups) {
            to[0] = '\r';
            to[1] = '\n';
            to += 2;
            column = 0;
        }
    }
    column_ = column;
    left -= groups * 3;
    // At most two bytes are left; they wait for the next Write or for Finish.
    for (; left > 0; --left) pending_[pendingCount_++] = *in++;
}

void Base64Writer::Finish()
{
    // Padding belongs at the end of the data only, so the open group is closed here and not in
    // Write. Raising column_ makes sure its line gets a line end. After exactly 57 bytes Write has
    // already ended the line, and nothing is added.
    if (pendingCount_ > 0) {
        AppendBase64Group(out_, pending_, pendingCount_);
        pendingCount_ = 0;
        ++column_;
    }
    if (column_ > 0) out_ += "\r\n";
    column_ = 0;
}

void AppendQuotedPrintable(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\r\n";
            column = 0;
            continue;
        }
        // White space at the end of a line may be lost in transport, so it is encoded there, and
        // at the end of the text too.
        const bool lineEndFollows = i + 1 == text.size() || text[i + 1] == '\n';
        const bool atLineStart = column == 0;
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndFollows);
        // A lone dot ends the data in SMTP, and "From " at a line start marks a new message in
        // mbox files, so these become =2E and =46. A soft break also makes a line start.
        const bool guarded = atLineStart && (c == '.' || (c == 'F' && text.substr(i, 5) == "From "));
        const std::size_t width = plain && !guarded ? 1 : 3;
        // Room for a soft break ("=") unless this character ends its line.
        if (column + width > kQuotedPrintableColumns - (lineEndFollows ? 0 : 1)) {
            out += "=\r\n";
            column = 0;
            i -= 1;  // the character goes on the next line, where it may start the line
            continue;
        }
        if (width == 1) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        column += width;
    }
}

void AppendWithCrLf(std::string& out, std::string_view text)
{
    out.reserve(out.size() + text.size() + text.size() / 32);
    std::size_t start = 0;
    // Expects LF line ends: a CR is copied as it stands, so CR LF would come out as CR CR LF.
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        out.append(text.data() + start, end - start);
        out += "\r\n";
    }
    out.append(text.data() + start, text.size() - start);
}

TextEncoding BestEncodingOf(std::string_view text)
{
    std::size_t eightBit = 0;
    std::size_t lineLength = 0;
    bool longLine = false;
    bool nul = false;
    for (const char c : text) {
        if (c & 0x80) ++eightBit;
        if (c == '\0') nul = true;
        lineLength = c == '\n' ? 0 : lineLength + 1;
        if (lineLength > kLongestLine) longLine = true;
    }
    // A NUL or an overlong line rules out 7bit even in pure ASCII, and such text goes to
    // quoted-printable, having no 8-bit bytes. Of 100 bytes, 17 with the high bit still give
    // quoted-printable, 18 give base64.
    if (eightBit == 0 && !longLine && !nul) return TextEncoding::SevenBit;
    if (eightBit * 100 <= text.size() * kQuotedPrintableEightBitPercent)
        return TextEncoding::QuotedPrintable;
    return TextEncoding::Base64;
}

std::string EncodedText(std::string_view text)
{
    if (IsAscii(text)) return std::string(text);
    // Words are split at spaces; a run of words with 8-bit bytes becomes one run of encoded words,
    // spaces inside it included, as readers drop the space between two encoded words.
    std::string out;
    std::string run;
    bool inRun = false;
    const auto endRun = [&] {
        if (inRun) out += EncodedWords(run);
        run.clear();
        inRun = false;
    };
    for (std::size_t start = 0;;) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // An empty word comes from two spaces in a row or a space at either end. In an open run it
        // stays there, as ending the run would leave its space outside the encoded words.
        if (!IsAscii(word) || (inRun && word.empty())) {
            if (inRun) run += ' ';
            else if (start > 0) out += ' ';
            run += word;
            inRun = true;
        } else {
            endRun();
            if (start > 0) out += ' ';
            out += word;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    endRun();
    return out;
}

std::string EncodedPhrase(std::string_view name)
{
    if (!IsAscii(name)) return EncodedWords(name);
    // A name goes bare only when it is atoms with spaces between. "Doe, John" is quoted, as its
    // comma would end the address in a list, and an empty name becomes a pair of quotes.
    const bool atoms = !name.empty() && name.front() != ' ' && name.back() != ' ' &&
                       std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || IsAtomText(c); });
    return atoms ? std::string(name) : Quoted(name);
}

void AppendField(std::string& out, std::string_view name, std::string_view value)
{
    out.append(name);
    out += ": ";
    std::size_t column = name.size() + 2;
    for (std::size_t start = 0; start < value.size();) {
        // The search starts after the word's own leading space. That space stays with the word and
        // becomes the white space that must open a folded line.
        std::size_t end = value.find(' ', start + 1);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view word = value.substr(start, end - start);  // after the first, with its space
        // The first word stays beside the name, and a word longer than the limit goes out whole,
        // as it has no place to fold.
        if (start > 0 && column + word.size() > kFoldColumns) {
            out += "\r\n";
            column = 0;
        }
        out.append(word);
        column += word.size();
        start = end;
    }
    out += "\r\n";
}

void AppendParameter(std::string& out, std::string_view name, std::string_view value)
{
    constexpr std::size_t kLongestQuoted = 60;
    out += ";\r\n ";
    if (IsAscii(value) && value.size() <= kLongestQuoted &&
        std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        out.append(name);
        out += '=';
        const bool token = !value.empty() && std::all_of(value.begin(), value.end(), IsToken);
        out += token ? std::string(value) : Quoted(value);
        return;
    }
    // RFC 2231: name*N*=utf-8''percent-encoded, in pieces of whole characters.
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Twenty bytes are at most 60 characters once percent-encoded, which keeps the line of a piece
    // short whatever it holds.
    constexpr std::size_t kPieceBytes = 20;
    for (std::size_t piece = 0; !value.empty(); ++piece) {
        const std::size_t take = WholeCharacters(value, kPieceBytes);
        if (piece > 0) out += ";\r\n ";
        out.append(name);
        out += '*' + std::to_string(piece) + "*=";
        if (piece == 0) out += "utf-8''";
        for (const char c : value.substr(0, take)) {
            const auto byte = static_cast<unsigned char>(c);
            // These three are token characters but have a meaning of their own in this form, so
            // they are encoded too. For a parameter called name, "é.pdf" gives
            // name*0*=utf-8''%C3%A9.pdf.
            if (IsToken(c) && c != '*' && c != '\'' && c != '%') {
                out += c;
            } else {
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
        }
        value.remove_prefix(take);
    }
}

std::optional<std::string> FormatDate(std::int64_t unixSeconds)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm fields{};
    // gmtime_r gives null when the year does not fit its field. The range keeps the year to four
    // digits, so the result has at most 31 characters and fits in text.
    if (!gmtime_r(&time, &fields) || fields.tm_year + 1900 < 1 || fields.tm_year + 1900 > 9999)
        return std::nullopt;
    char text[40];
    // Day and month names come from the tables above, so the locale has no part in them. Time 0
    // gives "Thu, 1 Jan 1970 00:00:00 +0000".
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d +0000", kDays[fields.tm_wday],
                  fields.tm_mday, kMonths[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour,
                  fields.tm_min, fields.tm_sec);
    return std::string(text);
}

}  // namespace msg
