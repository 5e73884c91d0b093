#include "msg/mime_writer.h"

#include <algorithm>

#include "msg/mime_encoding.h"
#include "msg/read_error.h"

namespace msg {
namespace {

// An attachment is read in pieces of this size, so that one kept in a file is never held whole.
constexpr std::size_t kReadPiece = 192 * 1024;
// A name= parameter longer than this goes only as the disposition's filename.
constexpr std::size_t kLongestEncodedName = 900;

bool IsAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// bytes with every line end, CR LF, lone CR or lone LF, as CR LF.
void AppendWithAnyLineEnds(std::string& out, std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "\r\n";
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
}

// The name= form of a file name that mail clients read beside the disposition's filename.
void AppendNameParameter(std::string& out, const std::string& fileName)
{
    if (IsAsciiText(fileName)) {
        AppendParameter(out, "name", fileName);
        return;
    }
    const std::string encoded = EncodedText(fileName);
    if (encoded.size() > kLongestEncodedName) return;
    out += ";\r\n name=\"";
    out += encoded;
    out += '"';
}

void AppendPartHeader(std::string& out, const MimePart& part, TextEncoding textEncoding)
{
    out += "Content-Type: ";
    out += part.MediaType;
    for (const auto& [name, value] : part.Parameters) AppendParameter(out, name, value);
    if (part.Type == MimePart::Kind::Multipart) AppendParameter(out, "boundary", part.Boundary);
    if (part.Type == MimePart::Kind::Binary && !part.FileName.empty())
        AppendNameParameter(out, part.FileName);
    out += "\r\n";
    if (!part.Disposition.empty()) {
        out += "Content-Disposition: ";
        out += part.Disposition;
        if (!part.FileName.empty()) AppendParameter(out, "filename", part.FileName);
        out += "\r\n";
    }
    if (part.Type == MimePart::Kind::Binary) {
        out += "Content-Transfer-Encoding: base64\r\n";
    } else if (part.Type == MimePart::Kind::Text && textEncoding != TextEncoding::SevenBit) {
        // 7bit is the default, and goes unsaid.
        out += textEncoding == TextEncoding::QuotedPrintable
                   ? "Content-Transfer-Encoding: quoted-printable\r\n"
                   : "Content-Transfer-Encoding: base64\r\n";
    }
    if (!part.ContentId.empty()) {
        out += "Content-ID: <";
        out += part.ContentId;
        out += ">\r\n";
    }
    out += "\r\n";
}

void AppendData(std::string& out, ByteSource& data)
{
    const std::int64_t size = data.Size();
    if (size < 0) throw ReadError("an attachment in it cannot be read");
    Base64Writer base64(out);
    if (const std::optional<std::string_view> bytes = data.InMemory()) {
        base64.Write(*bytes);
        base64.Finish();
        return;
    }
    std::string piece;
    for (std::int64_t at = 0; at < size;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kReadPiece, size - at));
        piece.resize(count);
        if (!data.ReadAt(at, piece.data(), count))
            throw ReadError("a part of it runs into sectors that are missing or out of range");
        base64.Write(piece);
        at += static_cast<std::int64_t>(count);
    }
    base64.Finish();
}

void AppendPart(std::string& out, const MimePart& part)
{
    if (part.Type == MimePart::Kind::Verbatim) {
        AppendWithAnyLineEnds(out, part.Content);
        return;
    }
    const TextEncoding encoding =
        part.Type == MimePart::Kind::Text ? BestEncodingOf(part.Content) : TextEncoding::SevenBit;
    AppendPartHeader(out, part, encoding);
    switch (part.Type) {
    case MimePart::Kind::Text:
        if (encoding == TextEncoding::SevenBit) {
            AppendWithCrLf(out, part.Content);
        } else if (encoding == TextEncoding::QuotedPrintable) {
            AppendQuotedPrintable(out, part.Content);
        } else {
            Base64Writer base64(out);
            base64.Write(part.Content);
            base64.Finish();
        }
        break;
    case MimePart::Kind::Binary: AppendData(out, *part.Data); break;
    case MimePart::Kind::Multipart:
        for (const MimePart& child : part.Children) {
            out += "--";
            out += part.Boundary;
            out += "\r\n";
            AppendPart(out, child);
            out += "\r\n";
        }
        out += "--";
        out += part.Boundary;
        out += "--\r\n";
        break;
    case MimePart::Kind::Message: AppendMessage(out, *part.Message); break;
    case MimePart::Kind::Verbatim: break;
    }
}

// Room for a part's header fields beyond the names and parameters it holds.
constexpr std::size_t kPartHeaderRoom = 256;

// Base64 of count bytes in lines of 76 columns, each ended by CR LF.
std::size_t Base64Size(std::size_t count)
{
    const std::size_t characters = (count + 2) / 3 * 4;
    return characters + (characters + 75) / 76 * 2;
}

std::size_t RoomForPart(const MimePart& part)
{
    // Encoded words and RFC 2231 forms take at most about three times the text they encode.
    std::size_t room = kPartHeaderRoom + part.MediaType.size() + 6 * part.FileName.size() +
                       3 * part.ContentId.size() + part.Boundary.size();
    for (const auto& [name, value] : part.Parameters) room += name.size() + 3 * value.size();
    switch (part.Type) {
    case MimePart::Kind::Text:
        // Mostly ASCII text grows little in quoted-printable, other text in base64 by a third.
        room += Base64Size(part.Content.size()) + part.Content.size() / 32;
        break;
    case MimePart::Kind::Binary: {
        const std::int64_t size = part.Data->Size();
        room += size > 0 ? Base64Size(static_cast<std::size_t>(size)) : 0;
        break;
    }
    case MimePart::Kind::Multipart:
        for (const MimePart& child : part.Children)
            room += RoomForPart(child) + part.Boundary.size() + 8;
        room += part.Boundary.size() + 8;
        break;
    case MimePart::Kind::Message: room += RoomFor(*part.Message); break;
    case MimePart::Kind::Verbatim: room += part.Content.size() + part.Content.size() / 16; break;
    }
    return room;
}

}  // namespace

void AppendMessage(std::string& out, const MimeMessage& message)
{
    out += message.Header.Text;
    out += "MIME-Version: 1.0\r\n";
    AppendPart(out, message.Body);
}

std::size_t RoomFor(const MimeMessage& message)
{
    return message.Header.Text.size() + kPartHeaderRoom + RoomForPart(message.Body);
}

}  // namespace msg
