#pragma once
// The parts a converted message is made of, as plain values that msg/mime_writer turns into
// MIME text. Any thread.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msg/boundaries.h"
#include "msg/byte_source.h"

namespace msg {

struct MimeMessage;

struct MimePart {
    enum class Kind {
        Text,       // Content: UTF-8 with LF line ends
        Binary,     // Data, base64 encoded
        Multipart,  // Children, between Boundary lines
        Message,    // Message, as message/rfc822
        Verbatim,   // Content: a whole entity, header included, written as it is with CR LF
    };

    MimePart();
    MimePart(MimePart&&) noexcept;
    MimePart& operator=(MimePart&&) noexcept;
    ~MimePart();

    Kind Type = Kind::Text;
    std::string MediaType;  // type/subtype
    std::vector<std::pair<std::string, std::string>> Parameters;  // of the Content-Type
    std::string Disposition;  // "attachment", "inline", or empty for none
    std::string FileName;     // empty when it has none
    std::string ContentId;    // without angle brackets; empty when it has none
    std::string Content;
    std::unique_ptr<ByteSource> Data;
    std::string Boundary;
    std::vector<MimePart> Children;
    std::unique_ptr<MimeMessage> Message;
};

// A message's own header fields, CR LF line ends, without MIME-Version and its body's fields.
struct HeaderFields {
    std::string Text;
    bool Dated = false;  // whether a Date field is among them
};

struct MimeMessage {
    HeaderFields Header;
    MimePart Body;
};

// A text/SUBTYPE part in UTF-8 with CR LF and lone CR turned into LF (the output's line ends come
// from one place).
MimePart NewTextPart(const char* subtype, std::string_view utf8);

// A part whose content is data, base64 encoded, named fileName (may be empty) with the given
// disposition ("attachment" or "inline").
MimePart NewBinaryPart(std::string mediaType, std::unique_ptr<ByteSource> data,
                       std::string fileName, const char* disposition);

// multipart/SUBTYPE holding parts, in order, with the next deterministic boundary.
MimePart NewMultipart(const char* subtype, std::vector<MimePart> parts, Boundaries& boundaries);

// message/rfc822 holding message, as an attachment named fileName (may be empty).
MimePart NewMessagePart(MimeMessage message, std::string fileName);

// An entity kept as it was (a signed one, whose signature covers its bytes).
MimePart NewVerbatimPart(std::string entity);

// text with CR LF and lone CR turned into LF.
std::string WithLfLineEnds(std::string_view text);

// Whether c is a control character that has no place inside a header line (all but TAB).
bool IsControlInLine(char c);

// text fit for one header field: every control character, line breaks included, as a space.
std::string OneLine(std::string text);

// A message or content ID as it is stored, without its angle brackets.
std::string WithoutAngleBrackets(std::string id);

}  // namespace msg
