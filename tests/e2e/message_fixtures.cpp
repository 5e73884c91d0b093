#include "tests/e2e/message_fixtures.h"

#include <fstream>
#include <stdexcept>

using namespace std::string_literals;

namespace e2e {
namespace {

std::string Utf16Bytes(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string Emlx(const std::string& countLineEnd, const std::string& message)
{
    return std::to_string(message.size()) + countLineEnd + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>flags</key><integer>8590195713</integer></dict></plist>\n";
}

// The property list as Apple Mail writes it after the message, one element a line.
const std::string kApplePropertyList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
    "1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>flags</key>\n\t<integer>8590195713</integer>\n</dict>\n</plist>\n";

// Large messages are read and sent in pieces of this many file bytes; these fixtures put line
// breaks, a leading ".", a UTF-16 pair, a NUL and the EMLX end right across piece boundaries.
constexpr std::size_t kPiece = 1024 * 1024;

// Builds a file line by line together with the wire lines it must give.
class LineBuilder {
public:
    explicit LineBuilder(std::string prefix = {}) : file_(std::move(prefix)) {}

    void Line(const std::string& content, const std::string& lineBreak)
    {
        file_ += content + lineBreak;
        wire_ += (content.starts_with('.') ? "." : "") + content + "\r\n";
    }
    // Full lines, then one whose break starts at file offset `offset`.
    void LineBreakAt(std::size_t offset, const std::string& lineBreak)
    {
        while (file_.size() + 1000 < offset) Line(std::string(998, 'x'), "\n");
        Line(std::string(offset - file_.size(), 'p'), lineBreak);
    }
    std::string& File() { return file_; }
    // The wire after "+OK n octets", with the added empty line and ".".
    std::string Wire() const { return wire_ + "\r\n.\r\n"; }

private:
    std::string file_;
    std::string wire_;
};

MessageFixture LargePlain()
{
    LineBuilder message;
    message.Line("Subject: large", "\r\n");
    message.Line("", "\r\n");
    message.LineBreakAt(kPiece - 1, "\r\n");  // CR ends one piece, its LF starts the next
    message.LineBreakAt(2 * kPiece - 1, "\n");
    message.Line(".dot at a piece start", "\r\n");
    message.LineBreakAt(3 * kPiece - 1, "\r");  // a lone CR ends a piece
    message.Line("after a lone CR", "\n");
    message.Line("last line without a break", "");
    return {"large.eml", message.File(), message.Wire()};
}

MessageFixture LargeWithNul()
{
    LineBuilder message;
    message.Line("Subject: nul after the first piece", "\r\n");
    message.Line("", "\r\n");
    message.LineBreakAt(kPiece + 10, "\r\n");
    message.Line("kept"s + '\0' + "and what follows the NUL", "\r\n");
    for (int i = 0; i < 5; ++i) message.Line(std::string(998, 'd'), "\r\n");
    message.Line("last", "");
    return {"large-nul.eml", message.File(), message.Wire()};
}

// UTF-16 LE whose surrogate pair has its high unit in one piece and its low unit in the next.
MessageFixture LargeUtf16()
{
    std::u16string text = u"Subject: large utf-16\r\n\r\n";
    std::string wire = "Subject: large utf-16\r\n\r\n";
    const auto bytesSoFar = [&] { return 2 + 2 * text.size(); };  // the mark, then two per unit
    while (bytesSoFar() + 2000 < kPiece - 2) {
        text += std::u16string(998, u'y') + u"\r\n";
        wire += std::string(998, 'y') + "\r\n";
    }
    const std::size_t pad = (kPiece - 2 - bytesSoFar()) / 2;
    text += std::u16string(pad, u'z') + u"\U0001F600 pair across\r\ntail\r\n";
    wire += std::string(pad, 'z') + "\xF0\x9F\x98\x80 pair across\r\ntail\r\n\r\n.\r\n";
    return {"large-utf16.eml", Utf16Bytes(text, false), wire};
}

// An EMLX file whose count covers more than a piece; its property list starts in a later one.
MessageFixture LargeEmlx()
{
    const std::string countLine(8, '0');  // seven digits and LF, filled in below
    LineBuilder message(countLine);
    message.Line("Subject: large emlx", "\n");
    message.Line("", "\n");
    message.LineBreakAt(kPiece - 1, "\r\n");
    message.LineBreakAt(kPiece + 300000, "\n");
    std::string& file = message.File();
    const std::string count = std::to_string(file.size() - countLine.size());
    if (count.size() + 1 != countLine.size()) throw std::logic_error("EMLX count line length");
    file.replace(0, countLine.size(), count + "\n");
    file += "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict></dict></plist>\n";
    return {"large.emlx", file, message.Wire()};
}

// A partial message larger than a piece, whose count (its whole size) runs past the file: its
// property list is found from the file's end.
MessageFixture LargePartialEmlx()
{
    LineBuilder message("99999999\t \n");
    message.Line("Subject: large partial", "\n");
    message.Line("", "\n");
    message.LineBreakAt(kPiece + 1000, "\n");
    message.File() += kApplePropertyList;
    return {"9.partial.emlx", message.File(), message.Wire()};
}

}  // namespace

const std::vector<MessageFixture>& EmlFixtures()
{
    static const std::vector<MessageFixture> fixtures{
        {"plain.eml",
         "From: a@example.org\r\nTo: b@example.org\r\nSubject: plain\r\n\r\nHello.\r\nBye.\r\n",
         "From: a@example.org\r\nTo: b@example.org\r\nSubject: plain\r\n\r\nHello.\r\nBye.\r\n"
         "\r\n.\r\n"},
        {"latin1.eml", "Subject: caf\xE9\r\n\r\nna\xEFve \xFC" "ber\r\n",
         "Subject: caf\xE9\r\n\r\nna\xEFve \xFC" "ber\r\n\r\n.\r\n"},
        {"utf8.eml", "Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n\r\nStra\xC3\x9F" "e\r\n",
         "Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n\r\nStra\xC3\x9F" "e\r\n\r\n.\r\n"},
        {"utf8-mark.eml", "\xEF\xBB\xBFSubject: \xE2\x82\xAC\r\n\r\n\xF0\x9F\x98\x80 bad \xC3( byte\r\n",
         "Subject: \xE2\x82\xAC\r\n\r\n\xF0\x9F\x98\x80 bad \xC3( byte\r\n\r\n.\r\n"},
        {"utf16le.eml", Utf16Bytes(u"Subject: \u00DCber \U0001F600\r\n\r\nBody \u20AC\r\n", false),
         "Subject: \xC3\x9C" "ber \xF0\x9F\x98\x80\r\n\r\nBody \xE2\x82\xAC\r\n\r\n.\r\n"},
        {"utf16be.eml", Utf16Bytes(u"Subject: be\r\n\r\nlone \xD800 x \U0001F600\r\n", true),
         "Subject: be\r\n\r\nlone \xEF\xBF\xBD x \xF0\x9F\x98\x80\r\n\r\n.\r\n"},
        {"dots.eml", "Subject: dots\r\n\r\n.\r\n.x\r\n..y\r\nend\r\n",
         "Subject: dots\r\n\r\n..\r\n..x\r\n...y\r\nend\r\n\r\n.\r\n"},
        {"lf-only.eml", "Subject: lf\n\nline 1\nline 2",
         "Subject: lf\r\n\r\nline 1\r\nline 2\r\n\r\n.\r\n"},
        {"lone-cr.eml", "Subject: cr\r\rone\rtwo\r\r",
         "Subject: cr\r\n\r\none\r\ntwo\r\n\r\n\r\n.\r\n"},
        {"nul.eml", "Subject: nul\r\n\r\nbefore\0after\r\n"s,
         "Subject: nul\r\n\r\nbefore\0after\r\n\r\n.\r\n"s},
        LargePlain(),
        LargeWithNul(),
        LargeUtf16(),
    };
    return fixtures;
}

const std::vector<MessageFixture>& EmlxFixtures()
{
    static const std::vector<MessageFixture> fixtures{
        {"framed.emlx", Emlx("\n", "Subject: framed\n\nbody \xC3\xA9\n"),
         "Subject: framed\r\n\r\nbody \xC3\xA9\r\n\r\n.\r\n"},
        {"framed-crlf.EMLX", Emlx("\r\n", "Subject: crlf\r\n\r\n.dot\r\n"),
         "Subject: crlf\r\n\r\n..dot\r\n\r\n.\r\n"},
        // The count is more than the bytes after it: no framing, the file is served whole.
        {"count-too-big.emlx", "999\nSubject: whole\n\nshort\n",
         "999\r\nSubject: whole\r\n\r\nshort\r\n\r\n.\r\n"},
        // Apple Mail pads its count with spaces.
        {"padded.emlx", "22     \nSubject: padded\n\nbody\n" + kApplePropertyList,
         "Subject: padded\r\n\r\nbody\r\n\r\n.\r\n"},
        // A partial message counts its whole size: it ends where its property list begins.
        {"7.partial.emlx", "4711      \nSubject: partial\n\nbody\n" + kApplePropertyList,
         "Subject: partial\r\n\r\nbody\r\n\r\n.\r\n"},
        LargeEmlx(),
        LargePartialEmlx(),
    };
    return fixtures;
}

void WriteFixtures(const std::vector<MessageFixture>& fixtures, const std::filesystem::path& folder)
{
    for (const MessageFixture& fixture : fixtures) {
        std::ofstream out(folder / fixture.fileName, std::ios::binary);
        out.write(fixture.fileBytes.data(), static_cast<std::streamsize>(fixture.fileBytes.size()));
        if (!out) throw std::runtime_error("cannot write " + fixture.fileName);
    }
}

const MessageFixture& FixtureAt(const std::vector<MessageFixture>& fixtures,
                                const std::filesystem::path& path)
{
    for (const MessageFixture& fixture : fixtures)
        if (fixture.fileName == path.filename().string()) return fixture;
    throw std::runtime_error("no fixture for " + path.string());
}

namespace {

std::string Unstuffed(const std::string& wire, const std::string& lineEnd)
{
    std::string received;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = wire.find("\r\n", start);
        std::string line = wire.substr(start, end - start);
        start = end + 2;
        if (line == ".") return received;
        if (line.starts_with('.')) line.erase(0, 1);
        received += line + lineEnd;
    }
}

}  // namespace

std::int64_t ExactSize(std::string_view wire)
{
    constexpr std::string_view kEnd = ".\r\n";
    if (!wire.ends_with(kEnd)) throw std::invalid_argument("a message's wire text ends with \".\"");
    const std::string_view lines = wire.substr(0, wire.size() - kEnd.size());
    auto size = static_cast<std::int64_t>(lines.size());
    for (std::size_t start = 0; start < lines.size(); start = lines.find("\r\n", start) + 2) {
        if (lines[start] == '.') --size;
        if (lines.find("\r\n", start) == std::string_view::npos) break;
    }
    return size;
}

std::string Received(const MessageFixture& fixture, const std::string& lineEnd)
{
    return Unstuffed(fixture.wire, lineEnd);
}

std::string ReceivedByTop(const MessageFixture& fixture, const std::string& lineEnd)
{
    const std::string withoutAddedLine = fixture.wire.substr(0, fixture.wire.size() - 5) + ".\r\n";
    return Unstuffed(withoutAddedLine, lineEnd);
}

}  // namespace e2e
