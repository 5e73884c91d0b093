// A mail file's message and the text of RETR and TOP from arbitrary file bytes. The first input
// byte picks the file name (EMLX framing or not) and the TOP line count; the rest is the file.
// Besides the wire rules every output must keep, the decoding and the lines are compared with a
// plain, obviously correct reading of the same rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "source/message_text.h"
#include "net/text_encoding.h"
#include "source/mail_file.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::vector<char32_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            base::AppendUtf8(text, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (high || low) {
            base::AppendUtf8(text, 0xFFFD);
        } else {
            base::AppendUtf8(text, u);
        }
    }
    if (bytes.size() % 2 == 1) base::AppendUtf8(text, 0xFFFD);
    return text;
}

std::string DecodedText(std::string_view bytes) {
    std::string text;
    if (bytes.starts_with("\xEF\xBB\xBF")) text = bytes.substr(3);
    else if (bytes.starts_with("\xFF\xFE")) text = DecodeUtf16(bytes.substr(2), false);
    else if (bytes.starts_with("\xFE\xFF")) text = DecodeUtf16(bytes.substr(2), true);
    else text = bytes;
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void AppendWireLine(std::string& out, const std::string& line) {
    if (line.starts_with('.')) out += '.';
    out += line + "\r\n";
}

std::string ExpectedRetr(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) AppendWireLine(out, line);
    return out + "\r\n.\r\n";
}

std::string ExpectedTop(const std::vector<std::string>& lines, std::int32_t bodyLines) {
    std::string out;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        AppendWireLine(out, lines[i]);
        if (lines[i].empty()) break;
    }
    for (std::int32_t n = 0; n < bodyLines && ++i < lines.size(); ++n) AppendWireLine(out, lines[i]);
    return out + ".\r\n";
}

// Every line ends CR LF, nothing is a bare CR or LF, and "." alone comes only at the end.
void CheckWireShape(std::string_view wire) {
    Require(wire.ends_with(".\r\n"), "ends with the terminating dot line");
    std::size_t start = 0;
    while (start < wire.size()) {
        const std::size_t cr = wire.find('\r', start);
        Require(cr != std::string_view::npos && cr + 1 < wire.size() && wire[cr + 1] == '\n',
                "every line ends CR LF");
        const std::string_view line = wire.substr(start, cr - start);
        Require(line.find('\n') == std::string_view::npos, "no bare LF");
        start = cr + 2;
        Require(line != "." || start == wire.size(), "no lone dot line before the end");
    }
}

std::size_t StuffedDots(const std::vector<std::string>& lines) {
    std::size_t dots = 0;
    for (const auto& line : lines) dots += line.starts_with('.') ? 1 : 0;
    return dots;
}

// The message fed to an encoder in pieces of pieceSize, as the maildrop sends a large message.
std::string EncodedInPieces(source::MessageLineEncoder& encoder, std::string_view message,
                            std::size_t pieceSize) {
    std::string wire;
    for (std::size_t at = 0; at < message.size() && !encoder.Done(); at += pieceSize)
        encoder.Feed(message.substr(at, pieceSize), wire);
    encoder.Finish(wire);
    return wire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto choice = data[0];
    const std::string_view fileBytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view fileName = (choice & 1) ? "/m/1.EMLX" : "/m/1.eml";
    const std::int32_t bodyLines = choice >> 1;

    const source::MessageSpan span = source::MessageSpanOf(fileName, fileBytes, fileBytes.size());
    Require(span.Offset <= fileBytes.size() &&
                (!span.Length || *span.Length <= fileBytes.size() - span.Offset),
            "message lies inside the file");
    Require((choice & 1) || (span.Offset == 0 && !span.Length), "only EMLX files are framed");
    const std::string_view framed =
        fileBytes.substr(span.Offset, span.Length.value_or(std::string_view::npos));
    const std::string message = source::MailFileMessage(fileName, fileBytes);
    Require(message == DecodedText(framed),
            "the message is the framed bytes, decoded by their mark");

    const auto lines = SplitLines(message);
    const std::string retr = source::RetrText(message);
    CheckWireShape(retr);
    Require(retr == ExpectedRetr(lines), "RETR text follows the line rules");

    // The same text when the message is fed in pieces, as RETR sends a large message.
    const std::size_t pieceSize = static_cast<std::size_t>(bodyLines % 7) + 1;
    source::UnchangedLines unchanged;
    source::MessageLineEncoder streamed(std::nullopt, true, &unchanged);
    const std::string pieces =
        EncodedInPieces(streamed, message, pieceSize) + std::string(source::kRetrEnd);
    Require(pieces == retr, "RETR text fed in pieces is the same");
    // Where the lines were found unchanged, the message's own bytes with the recorded dots put in
    // are the RETR text, as sending the file itself makes it.
    if (unchanged.Unchanged) {
        std::string fromBytes;
        std::size_t at = 0;
        for (const std::uint64_t dot : unchanged.DotsAt) {
            Require(dot >= at && dot < message.size(), "dots lie in order inside the message");
            fromBytes.append(message, at, dot - at).append(".");
            at = dot;
        }
        fromBytes.append(message, at).append(unchanged.BreakAdded ? "\r\n" : "");
        Require(fromBytes + std::string(source::kRetrEnd) == retr,
                "unchanged lines are the bytes and their dots");
    }
    // What a client counts: the lines and the added empty line, without the "." line and the dots
    // that stuffing added.
    Require(source::RetrMessageSize(streamed.UnstuffedOctets()) ==
                static_cast<std::int64_t>(retr.size() - 3 - StuffedDots(lines)),
            "the counted size is what RETR sends, unstuffed");

    const std::string top = source::TopText(message, bodyLines);
    CheckWireShape(top);
    Require(top == ExpectedTop(lines, bodyLines), "TOP text follows the line rules");
    source::MessageLineEncoder topLines(bodyLines);
    Require(EncodedInPieces(topLines, message, pieceSize) + ".\r\n" == top,
            "TOP text fed in pieces is the same");
    return 0;
}
