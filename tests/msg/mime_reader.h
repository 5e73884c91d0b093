#pragma once
// What a mail reader sees in a converted message, read back with GMime's parser.

#include <gmime/gmime.h>

#include <memory>
#include <string>
#include <vector>

namespace msgtest {

struct Part {
    std::string ContentType;  // type/subtype, lowercase
    std::string FileName;     // decoded
    std::string Disposition;
    std::string ContentId;
    std::string Encoding;     // the Content-Transfer-Encoding
    std::string Bytes;        // the content after transfer decoding
    std::string Text;         // text parts: the content in UTF-8 with LF line ends, without the
                              // line break that ends the content
    std::vector<std::string> Ancestors;  // the multipart subtypes above it, outermost first
    std::shared_ptr<struct Reading> Message;  // message/rfc822 parts: the message inside
};

struct Reading {
    bool Parsed = false;
    std::string Subject, From, To, Cc, Bcc, Date, MessageId, InReplyTo, References;
    std::string Header(const char* name) const;
    std::vector<Part> Parts;  // every leaf part and message part, depth first
    std::string RawHeader;    // the message's header block as written
    std::shared_ptr<GMimeMessage> Message;

    // The first part of that content type, or null.
    const Part* Find(const std::string& contentType) const;
};

// Parses mime (CR LF line ends) as a reader would.
Reading Read(const std::string& mime);

}  // namespace msgtest
