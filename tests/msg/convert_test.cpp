// Converted messages as a reader sees them: fixtures written property by property, converted, and
// parsed back with GMime.

#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "msg/convert.h"
#include "msg/mime_encoding.h"
#include "tests/msg/mime_reader.h"
#include "tests/msg/msg_builder.h"

namespace {

using msgfixture::AttachmentFixture;
using msgfixture::MessageFixture;
using msgfixture::Properties;
namespace tag = msgfixture::tag;

constexpr std::int64_t kSubmitted = 1700000000;  // 2023-11-14 22:13:20 UTC

// 40 rounds of 256 give 10240 bytes with each byte value in them, including NUL, CR and LF, so any
// text handling of binary data shows up. The size is also past what the mini stream takes, so the
// data gets sectors of its own.
std::string AllBytes()
{
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
}

// The type picks the header line: 1 gives To, 2 gives Cc and 3 gives Bcc, as the unsent_unicode
// case expects.
Properties Recipient(std::uint32_t type, const char* name, const char* address)
{
    return Properties().Long(tag::kRecipientType, type).Unicode(tag::kDisplayName, name)
        .Unicode(tag::kSmtpAddress, address);
}

// There is no stored header block here, so each header line the reader sees has to be built from
// these properties.
MessageFixture UnsentUnicode()
{
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, "Grüße aus Köln – 東京")
        .Unicode(tag::kSenderName, "Jürgen Müller")
        .Unicode(tag::kSenderSmtpAddress, "juergen@example.org")
        .Time(tag::kClientSubmitTime, kSubmitted)
        .Unicode(tag::kInternetMessageId, "<abc.123@example.org>")
        .Unicode(tag::kInReplyToId, "<parent@example.org>")
        .Unicode(tag::kInternetReferences, "<root@example.org> <parent@example.org>")
        .Unicode(tag::kBody, "Line one\r\nZeile zwei: äöü\r\n");
    message.Recipients = {Recipient(1, "Bob", "bob@example.org"),
                          Recipient(2, "Carol", "carol@example.org"),
                          Recipient(3, "Dave", "dave@example.org")};
    return message;
}

// String8 stores the raw bytes, which mean nothing without the code page beside them. The sender's
// address is used as it is because its type is SMTP; compare ExchangeSender.
MessageFixture AnsiCyrillic()
{
    MessageFixture message;
    // "Привет" and "Текст" in Windows-1251.
    message.Props.Long(tag::kMessageCodePage, 1251)
        .String8(tag::kSubject, "\xCF\xF0\xE8\xE2\xE5\xF2")
        .String8(tag::kSenderName, "\xC8\xE2\xE0\xED")
        .String8(tag::kSenderEmailAddress, "ivan@example.ru")
        .String8(tag::kSenderAddressType, "SMTP")
        .String8(tag::kBody, "\xD2\xE5\xEA\xF1\xF2");
    return message;
}

MessageFixture AnsiByInternetCodePage()
{
    MessageFixture message;
    // "Ελλάδα" in Windows-1253, named only by PR_INTERNET_CPID.
    message.Props.Long(tag::kInternetCodePage, 1253).String8(tag::kSubject, "\xC5\xEB\xEB\xDC\xE4\xE1");
    return message;
}

// The stored header block and the properties disagree on the subject, so the test can tell which
// one won. The lines on MIME version, content type and transfer encoding describe a body that no
// longer exists and must not be carried over, while X-Custom and Received must be.
MessageFixture Received()
{
    MessageFixture message;
    message.Props.Unicode(tag::kTransportMessageHeaders,
        "Received: from mx.example.org by mail.example.net;\r\n Tue, 14 Nov 2023 22:13:20 +0000\r\n"
        "From: Ann <ann@example.org>\r\n"
        "To: Bob <bob@example.net>\r\n"
        "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
        "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n"
        "Message-ID: <orig@example.org>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative;\r\n boundary=\"old-boundary\"\r\n"
        "Content-Transfer-Encoding: 7bit\r\n"
        "X-Custom: kept\r\n\r\n")
        .Unicode(tag::kSubject, "Subject from the properties")
        .Unicode(tag::kBody, "Received body\r\n");
    return message;
}

// Sets just the times given, so each case can show which property supplies the Date. An empty list
// gives a message with no time at all.
MessageFixture WithTimes(std::vector<std::pair<std::uint16_t, std::int64_t>> times)
{
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, "times");
    for (const auto& [id, seconds] : times) message.Props.Time(id, seconds);
    return message;
}

// An attached message whose header block has no Date, but whose delivery time is kept.
MessageFixture UndatedAttached()
{
    // The inner message is shared because an attachment fixture holds its embedded message by
    // shared pointer; it is moved in once it is filled.
    auto inner = std::make_shared<MessageFixture>();
    inner->Props
        .Unicode(tag::kTransportMessageHeaders, "From: ann@example.org\r\nSubject: inner\r\n\r\n")
        .Time(tag::kMessageDeliveryTime, kSubmitted)
        .Unicode(tag::kBody, "inner body\r\n");
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, "outer");
    // Attach method 5 marks an embedded message. Its content comes from the second member, and the
    // data property stays empty.
    message.Attachments.push_back({Properties().Long(tag::kAttachMethod, 5)
        .Unicode(tag::kDisplayName, "inner").Binary(tag::kAttachData, ""), std::move(inner)});
    return message;
}

// Outlook shows an address typed in by hand as the display name, sometimes in single quotes, with
// no address of its own (or only an Exchange one).
MessageFixture NamesThatAreAddresses()
{
    MessageFixture message;
    message.Props.Unicode(tag::kSenderName, "ann@example.org");
    // Three cases: a quoted address with no address property, a plain address beside an Exchange
    // one, and a name that is no address at all. The last must not be turned into a mailbox.
    message.Recipients = {
        Properties().Long(tag::kRecipientType, 1).Unicode(tag::kDisplayName, "'bob@example.org'"),
        Properties().Long(tag::kRecipientType, 1).Unicode(tag::kDisplayName, "carol@example.org")
            .Unicode(tag::kAddressType, "EX").Unicode(tag::kEmailAddress, "/O=EXAMPLE/CN=CAROL"),
        Properties().Long(tag::kRecipientType, 2).Unicode(tag::kDisplayName, "Not An Address")};
    return message;
}

// Neither the sender nor the recipient has an SMTP address, only an Exchange directory path, which
// must not reach the message.
MessageFixture ExchangeSender()
{
    MessageFixture message;
    message.Props.Unicode(tag::kSenderName, "Erin Exchange")
        .Unicode(tag::kSenderAddressType, "EX")
        .Unicode(tag::kSenderEmailAddress, "/O=EXAMPLE/OU=EXCHANGE/CN=RECIPIENTS/CN=ERIN");
    message.Recipients = {Properties().Long(tag::kRecipientType, 1).Unicode(tag::kDisplayName, "Frank")
                              .Unicode(tag::kAddressType, "EX")
                              .Unicode(tag::kEmailAddress, "/O=EXAMPLE/CN=FRANK")};
    return message;
}

// Picks the bodies independently. The HTML is stored as Windows-1252 bytes, where \xE9 is é, so a
// reader that gets "été" proves that the code page was applied.
MessageFixture Bodies(bool plain, bool html)
{
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, "bodies");
    if (plain) message.Props.Unicode(tag::kBody, "The plain text\r\n");
    if (html) {
        message.Props.Long(tag::kInternetCodePage, 1252)
            .Binary(tag::kHtml, "<html><body><p>The HTML \xE9t\xE9</p></body></html>");
    }
    return message;
}

// HTML wrapped in RTF: the htmltag groups hold the tags, the text between \htmlrtf and \htmlrtf0
// is for RTF readers only and is dropped, and \'f6 is ö in code page 1252. The plain body says
// "world" and the RTF says "wörld", so the test can tell where each part came from.
MessageFixture HtmlInRtf()
{
    MessageFixture message;
    message.Props.Unicode(tag::kBody, "Hello world\r\n")
        .Binary(tag::kRtfCompressed, msgfixture::CompressRtf(
            "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 "
            "Hello w\\'f6rld}\\htmlrtf0 {\\*\\htmltag72 </p>}{\\*\\htmltag42 </body>}"
            "{\\*\\htmltag27 </html>}}"));
    return message;
}

// Shared by the fixture and the expectation, so that the attached RTF can be compared byte for
// byte after being compressed and unpacked.
const std::string kRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\b Bold\\b0  text\\par}";

MessageFixture RtfOnly()
{
    MessageFixture message;
    message.Props.Unicode(tag::kBody, "Bold text\r\n").Binary(tag::kRtfCompressed, msgfixture::CompressRtf(kRtf));
    return message;
}

// \fromtext marks RTF that was generated from the plain body, so showing or attaching it would
// only repeat that body.
MessageFixture RtfFromText()
{
    MessageFixture message;
    message.Props.Unicode(tag::kBody, "Plain\r\n")
        .Binary(tag::kRtfCompressed, msgfixture::CompressRtf("{\\rtf1\\ansi\\fromtext Plain\\par}"));
    return message;
}

// The plain body makes the result a multipart/mixed, with the text first and the attachment after
// it.
MessageFixture WithAttachment(Properties attachment)
{
    MessageFixture message = Bodies(true, false);
    message.Attachments.push_back({std::move(attachment), nullptr});
    return message;
}

MessageFixture InlineImage()
{
    MessageFixture message;
    // The HTML refers to the image by its content id, without the angle brackets that the property
    // carries. That reference is what sets the image apart from notes.txt, which nothing refers
    // to.
    message.Props.Unicode(tag::kBody, "See the picture\r\n")
        .Binary(tag::kHtml, "<p>See</p><img src=\"cid:logo@example.org\">")
        .Long(tag::kInternetCodePage, 65001);
    message.Attachments.push_back({Properties().Long(tag::kAttachMethod, 1)
        .Unicode(tag::kAttachLongFileName, "logo.png").Unicode(tag::kAttachMimeTag, "image/png")
        .Unicode(tag::kAttachContentId, "<logo@example.org>").Binary(tag::kAttachData, "\x89PNG fake"),
        nullptr});
    message.Attachments.push_back({Properties().Long(tag::kAttachMethod, 1)
        .Unicode(tag::kAttachLongFileName, "notes.txt").Binary(tag::kAttachData, "notes"), nullptr});
    return message;
}

// Builds from the outside in: Nested(2) is "level 2" holding "level 1" holding "level 0". Only the
// innermost message, added where levels is 1, gets a binary attachment and a recipient, to show
// that both survive inside an attached message.
MessageFixture Nested(int levels)
{
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, "level " + std::to_string(levels))
        .Unicode(tag::kBody, "Body at level " + std::to_string(levels) + "\r\n");
    if (levels > 0) {
        // The inner message has to be complete before it is moved into the attachment below.
        auto inner = std::make_shared<MessageFixture>(Nested(levels - 1));
        if (levels == 1) {
            inner->Attachments.push_back({Properties().Long(tag::kAttachMethod, 1)
                .Unicode(tag::kAttachLongFileName, "inner.bin").Binary(tag::kAttachData, AllBytes()),
                nullptr});
            inner->Recipients = {Recipient(1, "Gina", "gina@example.org")};
        }
        message.Attachments.push_back({Properties().Long(tag::kAttachMethod, 5)
            .Unicode(tag::kDisplayName, "Forwarded message").Binary(tag::kAttachData, ""),
            std::move(inner)});
    }
    return message;
}

// Throws if the type is missing, so a case can use the result without a null check; it does not
// check that the part is the only one of its type. The reference points into reading, which must
// outlive it.
const msgtest::Part& Only(const msgtest::Reading& reading, const std::string& type)
{
    const msgtest::Part* part = reading.Find(type);
    if (!part) throw std::runtime_error("no " + type + " part");
    return *part;
}

// Build makes the message, and Expect checks what came back. Expect returns void because the
// ASSERT macros inside it need that; a failed one leaves only the lambda.
struct Case {
    const char* Name;
    std::function<MessageFixture()> Build;
    std::function<void(const msgtest::Reading&)> Expect;
};

class ConvertedMessage : public testing::TestWithParam<Case> {};

// Carries each case through the whole path: fixture, .msg bytes, conversion, a check of the raw
// bytes, and parsing. The raw check comes first because a parser may accept long lines or bare
// line feeds without complaint.
TEST_P(ConvertedMessage, ReadsAsExpected)
{
    const msg::Conversion conversion = msg::ConvertMsg(msgfixture::WriteMsg(GetParam().Build()), "m.msg");
    // An empty Problem means that the file was read. Otherwise the message would only be the
    // explanation, and the checks below would mislead.
    ASSERT_EQ(conversion.Problem, "");
    // Wire form: 7-bit, CR LF line ends, no line over RFC 5322's limit.
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < conversion.Mime.size(); ++i) {
        const char c = conversion.Mime[i];
        // The cast avoids depending on whether char is signed.
        ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << "8-bit byte at " << i;
        if (c == '\n') {
            ASSERT_TRUE(i > 0 && conversion.Mime[i - 1] == '\r') << "bare LF at " << i;
            lineLength = 0;
        } else {
            // The CR is counted as well, so a line passes with up to 997 characters before its CR
            // LF.
            ASSERT_LE(++lineLength, 998u) << "line too long at " << i;
        }
    }
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    ASSERT_TRUE(reading.Parsed);
    EXPECT_EQ(reading.Header("MIME-Version"), "1.0");
    GetParam().Expect(reading);
}

// Each case gives a builder and the checks for it. The Encodings list further down runs through
// the same test body, so the wire checks apply to both.
INSTANTIATE_TEST_SUITE_P(Messages, ConvertedMessage, testing::Values(
    Case{"unsent_unicode", UnsentUnicode, [](const msgtest::Reading& r) {
        EXPECT_EQ(r.Subject, "Grüße aus Köln – 東京");
        EXPECT_EQ(r.From, "Jürgen Müller <juergen@example.org>");
        EXPECT_EQ(r.To, "Bob <bob@example.org>");
        EXPECT_EQ(r.Cc, "Carol <carol@example.org>");
        EXPECT_EQ(r.Bcc, "Dave <dave@example.org>");
        EXPECT_EQ(r.Date, "Tue, 14 Nov 2023 22:13:20 +0000");
        // The Message-ID comes back without its angle brackets, while In-Reply-To and References
        // keep theirs.
        EXPECT_EQ(r.MessageId, "abc.123@example.org");
        EXPECT_EQ(r.InReplyTo, "<parent@example.org>");
        EXPECT_EQ(r.References, "<root@example.org> <parent@example.org>");
        ASSERT_EQ(r.Parts.size(), 1u);
        EXPECT_EQ(r.Parts[0].ContentType, "text/plain");
        // Text has plain LF line ends and no final line break, though the fixture's body uses CR
        // LF and ends with one. Compare Bytes where exact content matters.
        EXPECT_EQ(r.Parts[0].Text, "Line one\nZeile zwei: äöü");
    }},
    Case{"ansi_code_page_1251", AnsiCyrillic, [](const msgtest::Reading& r) {
        EXPECT_EQ(r.Subject, "Привет");
        EXPECT_EQ(r.From, "Иван <ivan@example.ru>");
        EXPECT_EQ(Only(r, "text/plain").Text, "Текст");
    }},
    Case{"ansi_by_internet_code_page", AnsiByInternetCodePage, [](const msgtest::Reading& r) {
        EXPECT_EQ(r.Subject, "Ελλάδα");
    }},
    Case{"received_keeps_its_header", Received, [](const msgtest::Reading& r) {
        // This subject comes from the stored header block; the property says something else.
        EXPECT_EQ(r.Subject, "Grüße");
        EXPECT_EQ(r.From, "Ann <ann@example.org>");
        EXPECT_EQ(r.To, "Bob <bob@example.net>");
        EXPECT_EQ(r.MessageId, "orig@example.org");
        EXPECT_EQ(r.Header("X-Custom"), "kept");
        // Looks at the raw header, so the fold inside the Received line must have been kept as it
        // was.
        EXPECT_NE(r.RawHeader.find("Received: from mx.example.org by mail.example.net;\r\n Tue,"),
                  std::string::npos);
        EXPECT_EQ(r.RawHeader.find("old-boundary"), std::string::npos);
        EXPECT_EQ(r.RawHeader.find("7bit"), std::string::npos);
        // The first and last occurrence are the same, so the stored line was not kept beside the
        // new one. That there is one at all is checked in the test body.
        EXPECT_EQ(r.RawHeader.find("MIME-Version"), r.RawHeader.rfind("MIME-Version"));
        EXPECT_EQ(Only(r, "text/plain").Text, "Received body");
    }},
    Case{"date_from_delivery_time",
         [] { return WithTimes({{tag::kMessageDeliveryTime, kSubmitted}, {tag::kCreationTime, 0}}); },
         [](const msgtest::Reading& r) { EXPECT_EQ(r.Date, "Tue, 14 Nov 2023 22:13:20 +0000"); }},
    Case{"date_from_creation_time", [] { return WithTimes({{tag::kCreationTime, kSubmitted}}); },
         [](const msgtest::Reading& r) { EXPECT_EQ(r.Date, "Tue, 14 Nov 2023 22:13:20 +0000"); }},
    Case{"date_from_last_change",
         [] { return WithTimes({{tag::kLastModificationTime, kSubmitted}}); },
         [](const msgtest::Reading& r) { EXPECT_EQ(r.Date, "Tue, 14 Nov 2023 22:13:20 +0000"); }},
    Case{"attached_message_dated_by_its_delivery", UndatedAttached, [](const msgtest::Reading& r) {
        const msgtest::Part& attached = Only(r, "message/rfc822");
        // The nested reading is dereferenced below, so it has to exist.
        ASSERT_TRUE(attached.Message);
        EXPECT_EQ(attached.Message->Subject, "inner");
        EXPECT_EQ(attached.Message->Date, "Tue, 14 Nov 2023 22:13:20 +0000");
    }},
    Case{"names_that_are_addresses", NamesThatAreAddresses, [](const msgtest::Reading& r) {
        EXPECT_EQ(r.From, "ann@example.org");
        // The single quotes around the first address are gone, and the second comes from the
        // display name and not from the Exchange path.
        EXPECT_EQ(r.To, "bob@example.org, carol@example.org");
        // A name without a usable address is written as an empty group, which keeps the name
        // visible without inventing a mailbox.
        EXPECT_EQ(r.Cc, "Not An Address: ;");
    }},
    Case{"no_time_no_date", [] { return WithTimes({}); },
         [](const msgtest::Reading& r) { EXPECT_EQ(r.Date, ""); }},
    Case{"exchange_addresses_show_names", ExchangeSender, [](const msgtest::Reading& r) {
        EXPECT_EQ(r.From, "Erin Exchange: ;");
        EXPECT_EQ(r.To, "Frank: ;");
        // Searched in the raw header, since the path could otherwise hide in a line that the
        // parsed fields do not show.
        EXPECT_EQ(r.RawHeader.find("/O=EXAMPLE"), std::string::npos);
    }},
    Case{"plain_only", [] { return Bodies(true, false); }, [](const msgtest::Reading& r) {
        ASSERT_EQ(r.Parts.size(), 1u);
        EXPECT_EQ(r.Parts[0].ContentType, "text/plain");
    }},
    Case{"html_only", [] { return Bodies(false, true); }, [](const msgtest::Reading& r) {
        ASSERT_EQ(r.Parts.size(), 1u);
        EXPECT_EQ(r.Parts[0].ContentType, "text/html");
        EXPECT_EQ(r.Parts[0].Text, "<html><body><p>The HTML été</p></body></html>");
    }},
    Case{"plain_and_html", [] { return Bodies(true, true); }, [](const msgtest::Reading& r) {
        ASSERT_EQ(r.Parts.size(), 2u);
        EXPECT_EQ(r.Parts[0].ContentType, "text/plain");
        EXPECT_EQ(r.Parts[1].ContentType, "text/html");
        // Plain text comes first and HTML second, because in multipart/alternative the last part
        // is the preferred one.
        EXPECT_EQ(r.Parts[1].Ancestors, std::vector<std::string>{"alternative"});
    }},
    Case{"html_only_in_compressed_rtf", HtmlInRtf, [](const msgtest::Reading& r) {
        ASSERT_EQ(r.Parts.size(), 2u);
        // The plain part keeps the body property's "world"; only the HTML part has the ö from the
        // RTF.
        EXPECT_EQ(r.Parts[0].Text, "Hello world");
        EXPECT_EQ(r.Parts[1].ContentType, "text/html");
        EXPECT_EQ(r.Parts[1].Text, "<html><body><p>Hello wörld</p></body></html>");
    }},
    Case{"rtf_rendered_beside_plain_and_attached", RtfOnly, [](const msgtest::Reading& r) {
        ASSERT_EQ(r.Parts.size(), 3u);
        EXPECT_EQ(r.Parts[0].ContentType, "text/plain");
        EXPECT_EQ(r.Parts[1].ContentType, "text/html");
        // Ancestors are listed from the outermost inwards.
        EXPECT_EQ(r.Parts[1].Ancestors, (std::vector<std::string>{"mixed", "alternative"}));
        EXPECT_NE(r.Parts[1].Text.find("<p><b>Bold</b> text</p>"), std::string::npos)
            << r.Parts[1].Text;
        // The original RTF is attached as well, so nothing that the HTML rendering leaves out is
        // lost.
        EXPECT_EQ(r.Parts[2].ContentType, "application/rtf");
        EXPECT_EQ(r.Parts[2].Bytes, kRtf);
    }},
    Case{"rtf_made_from_text_adds_nothing", RtfFromText, [](const msgtest::Reading& r) {
        // A single part means that the RTF gave neither an HTML version nor an attachment.
        ASSERT_EQ(r.Parts.size(), 1u);
        EXPECT_EQ(r.Parts[0].Text, "Plain");
    }},
    Case{"binary_attachment",
         [] {
             // The long name carries a folder path, which must be cut to its last component, and
             // it must win over the short name.
             return WithAttachment(Properties().Long(tag::kAttachMethod, 1)
                 .Unicode(tag::kAttachLongFileName, "C:\\Users\\ann\\data.bin")
                 .Unicode(tag::kAttachFileName, "DATA~1.BIN").Binary(tag::kAttachData, AllBytes()));
         },
         [](const msgtest::Reading& r) {
             const msgtest::Part& part = Only(r, "application/octet-stream");
             EXPECT_EQ(part.FileName, "data.bin");
             EXPECT_EQ(part.Disposition, "attachment");
             EXPECT_EQ(part.Bytes, AllBytes());
             EXPECT_EQ(part.Ancestors, std::vector<std::string>{"mixed"});
         }},
    Case{"short_name_and_type_by_extension",
         [] {
             // No MIME type is given, so it has to come from the extension, here in capitals.
             return WithAttachment(Properties().Unicode(tag::kAttachFileName, "SCAN.PDF")
                 .Binary(tag::kAttachData, "%PDF-1.4"));
         },
         [](const msgtest::Reading& r) { EXPECT_EQ(Only(r, "application/pdf").FileName, "SCAN.PDF"); }},
    Case{"mime_tag_wins_over_extension",
         [] {
             // The extension .dat says nothing of a calendar, so the type can only come from the
             // MIME tag.
             return WithAttachment(Properties().Unicode(tag::kAttachLongFileName, "event.dat")
                 .Unicode(tag::kAttachMimeTag, "text/calendar").Binary(tag::kAttachData, "BEGIN:VCALENDAR"));
         },
         [](const msgtest::Reading& r) { EXPECT_EQ(Only(r, "text/calendar").Bytes, "BEGIN:VCALENDAR"); }},
    Case{"non_ascii_file_name",
         [] {
             MessageFixture message;
             message.Props.Unicode(tag::kSubject, "Rechnung für März");
             message.Attachments.push_back({Properties().Unicode(tag::kAttachLongFileName,
                 "Überweisung März – 請求書.pdf").Binary(tag::kAttachData, "x"), nullptr});
             return message;
         },
         [](const msgtest::Reading& r) {
             EXPECT_EQ(r.Subject, "Rechnung für März");
             EXPECT_EQ(Only(r, "application/pdf").FileName, "Überweisung März – 請求書.pdf");
         }},
    Case{"inline_image_under_related", InlineImage, [](const msgtest::Reading& r) {
        const msgtest::Part& image = Only(r, "image/png");
        EXPECT_EQ(image.ContentId, "logo@example.org");
        EXPECT_EQ(image.Disposition, "inline");
        EXPECT_EQ(image.Bytes, "\x89PNG fake");
        // The image sits in the related part beside the alternatives that refer to it, while the
        // ordinary attachment below stays directly under mixed.
        EXPECT_EQ(image.Ancestors, (std::vector<std::string>{"mixed", "related"}));
        EXPECT_EQ(Only(r, "text/html").Ancestors,
                  (std::vector<std::string>{"mixed", "related", "alternative"}));
        EXPECT_EQ(Only(r, "text/plain").Ancestors,
                  (std::vector<std::string>{"mixed", "related", "alternative"}));
        EXPECT_EQ(r.Parts.back().FileName, "notes.txt");
        EXPECT_EQ(r.Parts.back().Ancestors, std::vector<std::string>{"mixed"});
    }},
    Case{"attached_message", [] { return Nested(1); }, [](const msgtest::Reading& r) {
        EXPECT_EQ(r.Subject, "level 1");
        const msgtest::Part& attached = Only(r, "message/rfc822");
        EXPECT_EQ(attached.FileName, "Forwarded message");
        ASSERT_TRUE(attached.Message);
        EXPECT_EQ(attached.Message->Subject, "level 0");
        EXPECT_EQ(attached.Message->To, "Gina <gina@example.org>");
        EXPECT_EQ(Only(*attached.Message, "text/plain").Text, "Body at level 0");
        EXPECT_EQ(Only(*attached.Message, "application/octet-stream").Bytes, AllBytes());
    }},
    Case{"deep_nesting_is_cut_with_a_note", [] { return Nested(6); }, [](const msgtest::Reading& r) {
        // Walks down one attached message at a time. The pointer refers into r, which owns the
        // whole tree.
        const msgtest::Reading* level = &r;
        int depth = 0;
        while (const msgtest::Part* inner = level->Find("message/rfc822")) {
            level = inner->Message.get();
            ++depth;
        }
        // Nested(6) is seven messages deep. Level 6 and the four inside it (5, 4, 3 and 2) are
        // kept; level 1 is left out, and the last part of level 2 says so.
        EXPECT_EQ(depth, 4);
        EXPECT_NE(level->Parts.back().Text.find("left out"), std::string::npos);
    }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The display name of the first address of that kind, as GMime decodes it, and its address.
std::pair<std::string, std::string> FirstMailbox(const msgtest::Reading& reading, GMimeAddressType type)
{
    // The list, the addresses and their strings belong to the GMime message, so nothing is freed
    // here and the result holds copies.
    InternetAddressList* list = g_mime_message_get_addresses(reading.Message.get(), type);
    if (!list || internet_address_list_length(list) == 0) return {};
    InternetAddress* address = internet_address_list_get_address(list, 0);
    const char* name = internet_address_get_name(address);
    // A group has a name but no address of its own, so only a mailbox is asked for one.
    const char* mailbox = INTERNET_ADDRESS_IS_MAILBOX(address)
                              ? internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))
                              : "";
    // Either pointer may be null, and building a std::string from null is undefined.
    return {name ? name : "", mailbox ? mailbox : ""};
}

// 97 characters, more than the 75 that one encoded word may take, with non-ASCII text near the
// start, in the middle and towards the end. It comes back intact only if no character is split
// between words and no space is lost or added at a fold.
const std::string kLongSubject = "Grüße – " + std::string(30, 'x') + " Ärger über Öl, Müll und Maß " +
                                 "東京 and a few more words to fold";

MessageFixture WithText(const std::string& body)
{
    MessageFixture message;
    message.Props.Unicode(tag::kSubject, "text").Unicode(tag::kBody, body);
    return message;
}

// Each attachment's data is its own name, so a test can see that names and contents were not mixed
// up.
MessageFixture WithFileNames(std::vector<std::string> names)
{
    MessageFixture message = Bodies(true, false);
    for (const std::string& name : names) {
        message.Attachments.push_back({Properties().Long(tag::kAttachMethod, 1)
            .Unicode(tag::kAttachLongFileName, name).Binary(tag::kAttachData, name), nullptr});
    }
    return message;
}

// More cases for the ReadsAsExpected test, on text that is easily changed when it is encoded, such
// as quotes, dots, stray line breaks and trailing spaces.
INSTANTIATE_TEST_SUITE_P(Encodings, ConvertedMessage, testing::Values(
    Case{"display_names_with_specials_and_a_long_subject",
         [] {
             MessageFixture message;
             message.Props.Unicode(tag::kSubject, kLongSubject)
                 .Unicode(tag::kSenderName, "Müller, Jürgen (JM) \"Boss\"")
                 .Unicode(tag::kSenderSmtpAddress, "jm@example.org");
             message.Recipients = {Recipient(1, "Dr. Ann O'Neil, \"AO\"", "ann@example.org"),
                                   Recipient(2, "Plain Name", "plain@example.org")};
             return message;
         },
         [](const msgtest::Reading& r) {
             EXPECT_EQ(r.Subject, kLongSubject);
             // Name and address are compared separately, because the comma, brackets and quotes
             // would split or end the name if they were not quoted or encoded properly.
             EXPECT_EQ(FirstMailbox(r, GMIME_ADDRESS_TYPE_FROM),
                       std::make_pair(std::string("Müller, Jürgen (JM) \"Boss\""), std::string("jm@example.org")));
             EXPECT_EQ(FirstMailbox(r, GMIME_ADDRESS_TYPE_TO),
                       std::make_pair(std::string("Dr. Ann O'Neil, \"AO\""), std::string("ann@example.org")));
             EXPECT_EQ(r.Cc, "Plain Name <plain@example.org>");
         }},
    Case{"file_names_with_quotes_and_non_ascii",
         [] {
             return WithFileNames({"say \"hi\" it's; ok.txt",
                                   "Überweisung \"März\" – 請求書 with a name longer than one line.pdf"});
         },
         [](const msgtest::Reading& r) {
             EXPECT_EQ(Only(r, "text/plain").Text, "The plain text");
             // The body and two attachments. A quote or semicolon that was not escaped would cut
             // the first file name short.
             ASSERT_EQ(r.Parts.size(), 3u);
             EXPECT_EQ(r.Parts[1].FileName, "say \"hi\" it's; ok.txt");
             EXPECT_EQ(r.Parts[1].Bytes, "say \"hi\" it's; ok.txt");
             EXPECT_EQ(r.Parts[2].FileName,
                       "Überweisung \"März\" – 請求書 with a name longer than one line.pdf");
         }},
    Case{"dot_and_from_at_line_starts",
         [] { return WithText("From here\r\n.\r\n..two\r\nFrom the start\r\n. \r\n"); },
         [](const msgtest::Reading& r) {
             EXPECT_EQ(Only(r, "text/plain").Text, "From here\n.\n..two\nFrom the start\n. ");
         }},
    Case{"dot_and_from_at_line_starts_quoted_printable",
         [] { return WithText("Grüße\r\nFrom here\r\n.\r\n..two\r\n" + std::string(90, '.') + "\r\n"); },
         [](const msgtest::Reading& r) {
             const msgtest::Part& text = Only(r, "text/plain");
             EXPECT_EQ(text.Encoding, "quoted-printable");
             EXPECT_EQ(text.Text, "Grüße\nFrom here\n.\n..two\n" + std::string(90, '.'));
         }},
    Case{"lone_cr_and_lf_in_a_body",
         [] { return WithText("one\rtwo\nthree\r\nfour\r\r\nfive"); },
         [](const msgtest::Reading& r) {
             EXPECT_EQ(Only(r, "text/plain").Text, "one\ntwo\nthree\nfour\n\nfive");
         }},
    Case{"long_lines_and_trailing_spaces",
         [] { return WithText(std::string(1200, 'a') + "\r\nüber  \r\n" + std::string(200, 'b') + "= \t\r\n"); },
         [](const msgtest::Reading& r) {
             const msgtest::Part& text = Only(r, "text/plain");
             EXPECT_EQ(text.Encoding, "quoted-printable");
             EXPECT_EQ(text.Text, std::string(1200, 'a') + "\nüber  \n" + std::string(200, 'b') + "= \t");
         }},
    Case{"mostly_non_ascii_text_in_base64",
         [] { return WithText("東京都の天気は晴れです。\r\n大阪は雨。\r\n"); },
         [](const msgtest::Reading& r) {
             const msgtest::Part& text = Only(r, "text/plain");
             // Nearly each byte of this text would need a three-character escape in
             // quoted-printable, so base64 is the shorter form.
             EXPECT_EQ(text.Encoding, "base64");
             EXPECT_EQ(text.Text, "東京都の天気は晴れです。\n大阪は雨。");
         }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Base64 bodies in lines of 76 columns: an attachment of 57 bytes is exactly one line, followed
// straight by the closing boundary.
TEST(Base64Lines, HoldSeventySixColumns)
{
    // 57 bytes give 57 / 3 * 4 = 76 characters, one full line. 56 fill the same line with padding,
    // 58 start a second line of four characters, and 114 fill exactly two.
    for (const std::size_t size : {56u, 57u, 58u, 114u, 1000u}) {
        std::string data;
        for (std::size_t i = 0; i < size; ++i) data += static_cast<char>(i * 7);
        const msg::Conversion conversion = msg::ConvertMsg(msgfixture::WriteMsg(WithAttachment(
            Properties().Long(tag::kAttachMethod, 1).Unicode(tag::kAttachLongFileName, "a.bin")
                .Binary(tag::kAttachData, data))), "m.msg");
        // GLib returns one unbroken string that the caller must free, so it is copied and released
        // before any check can fail.
        gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
        const std::string encoded = base64;
        g_free(base64);
        std::string lines;
        for (std::size_t at = 0; at < encoded.size(); at += 76) lines += encoded.substr(at, 76) + "\r\n";
        // lines already ends in CR LF, and the next CR LF belongs to the boundary. Starting the
        // match at the end of the header also rules out a stray line before the data.
        EXPECT_NE(conversion.Mime.find("base64\r\n\r\n" + lines + "\r\n--"), std::string::npos)
            << size << " bytes:\n" << conversion.Mime;
        // The temporary Reading lives until the end of this statement, so the reference from Only
        // is still valid when it is compared.
        EXPECT_EQ(Only(msgtest::Read(conversion.Mime), "application/octet-stream").Bytes, data);
    }
}

// The writer fed in pieces of every kind of size (single bytes, less than a line, a line, more
// than the blocks it encodes at once, all at once) writes what GLib writes in one go, in lines of
// 76 columns, whatever the column and leftover bytes each piece starts at.
TEST(Base64Lines, AreTheSameWhateverPiecesTheBytesComeIn)
{
    // The sizes lie around the edges of a 57-byte line and a 64-byte block, and the largest is
    // 26625 bytes. With 0 nothing may be added, not even a line break.
    for (const std::size_t size : {0u, 1u, 56u, 63u, 64u, 113u, 121u, 1000u, 26u * 1024 + 1}) {
        std::string data;
        // The shifted term changes the pattern from one run of 256 bytes to the next, so a block
        // that is repeated or swapped does not go unnoticed.
        for (std::size_t i = 0; i < size; ++i) data += static_cast<char>(i * 131 + (i >> 8));
        gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
        const std::string encoded = base64;
        g_free(base64);
        // The text in front shows that the writer appends to its string and does not count what
        // was there as part of the first line.
        std::string expected = "head";
        for (std::size_t at = 0; at < encoded.size(); at += 76)
            expected += encoded.substr(at, 76) + "\r\n";
        // Sizes that are not multiples of three leave one or two bytes over for the next Write.
        // The last, 1 << 20, is larger than any input and so hands over everything at once.
        for (const std::size_t piece : {1u, 5u, 57u, 64u, 65u, 200u, 4096u, 1u << 20}) {
            std::string out = "head";
            msg::Base64Writer writer(out);
            for (std::size_t at = 0; at < size; at += piece)
                writer.Write(std::string_view(data).substr(at, piece));
            // out is complete only after Finish, since bytes that do not fill a group of three
            // have to wait for more input or for the end.
            writer.Finish();
            EXPECT_EQ(out, expected) << size << " bytes in pieces of " << piece;
        }
    }
}

// A converted message is kept in memory as it came out of the converter: whatever it holds, it
// leaves at most a quarter of its size unfilled in its buffer (the room kept with it for nothing).
TEST(ConvertedMessages, LeaveLittleRoomUnfilled)
{
    std::string binary;
    for (int i = 0; i < 200000; ++i) binary += static_cast<char>(i * 13 + (i >> 9));
    std::string mostlyAscii;
    // One item in nine is a non-ASCII letter, enough to need an encoding but few enough for
    // quoted-printable, where each escape makes the output longer than the text.
    for (int i = 0; i < 3000; ++i) mostlyAscii += i % 9 == 0 ? "\u00e4" : "line text\n";
    MessageFixture embedded = Received();
    const std::pair<const char*, MessageFixture> cases[] = {
        {"no_properties", MessageFixture()},
        {"unicode_text", UnsentUnicode()},
        {"quoted_printable_body",
         [&] {
             // The lambda is called on the spot, because a message changed after it is built
             // cannot be written as a plain initializer.
             MessageFixture message = UnsentUnicode();
             message.Props.Unicode(tag::kBody, mostlyAscii);
             return message;
         }()},
        {"large_attachment",
         WithAttachment(Properties().Long(tag::kAttachMethod, 1)
                            .Unicode(tag::kAttachLongFileName, "d\u00e4ta.bin")
                            .Binary(tag::kAttachData, binary))},
        {"typical", msgfixture::TypicalMessage(1000, 26 * 1024)},
        {"attached_message",
         [&] {
             MessageFixture message = UnsentUnicode();
             AttachmentFixture attachment;
             attachment.Props.Long(tag::kAttachMethod, 5);
             // Embeds a copy, so the fixture above is left as it was.
             attachment.Embedded = std::make_shared<MessageFixture>(embedded);
             message.Attachments.push_back(attachment);
             return message;
         }()},
    };
    for (const auto& [name, message] : cases) {
        const msg::Conversion conversion = msg::ConvertMsg(msgfixture::WriteMsg(message), "m.msg");
        // Capacity may be at most 1.25 times the size: a message of 1000 bytes may leave 250
        // unused. A string that grows by doubling could leave nearly as much room as it fills.
        EXPECT_LE(conversion.Mime.capacity() - conversion.Mime.size(), conversion.Mime.size() / 4)
            << name << ": " << conversion.Mime.size() << " bytes in room for "
            << conversion.Mime.capacity();
    }
}

// 8-bit strings whose bytes the declared code page (PR_INTERNET_CPID) cannot hold.
struct CodePageCase {
    const char* Name;
    // The code page and locale properties.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> Declared;
    // Raw bytes, stored as 8-bit strings and not as Unicode, so their reading depends on the code
    // page chosen.
    std::string Bytes;       // the subject and the plain body
    const char* Text;        // as the reader gets them
    const char* CodePageUsed;  // the code page the notes name; null: none named
};

class EightBitStrings : public testing::TestWithParam<CodePageCase> {};

TEST_P(EightBitStrings, AreReadInTheCodePageThatHoldsThem)
{
    MessageFixture message;
    for (const auto& [id, value] : GetParam().Declared) message.Props.Long(id, value);
    // The same bytes go into the header and the body, so both must settle on the same code page.
    message.Props.String8(tag::kSubject, GetParam().Bytes).String8(tag::kBody, GetParam().Bytes);
    const msg::Conversion conversion = msg::ConvertMsg(msgfixture::WriteMsg(message), "m.msg");
    ASSERT_EQ(conversion.Problem, "");
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    EXPECT_EQ(reading.Subject, GetParam().Text);
    EXPECT_EQ(Only(reading, "text/plain").Text, GetParam().Text);
    if (!GetParam().CodePageUsed) {
        // front() is evaluated only when the check fails, and then there is a note to show; on an
        // empty list it would be undefined.
        EXPECT_TRUE(conversion.Notes.empty()) << conversion.Notes.front();
        return;
    }
    // Both strings were read in another code page than the declared one, yet the reader is told
    // only once.
    ASSERT_EQ(conversion.Notes.size(), 1u);
    // The colon ends the number, so a longer one that merely begins with these digits does not
    // match.
    EXPECT_NE(conversion.Notes[0].find(std::string("code page ") + GetParam().CodePageUsed + ":"),
              std::string::npos) << conversion.Notes[0];
}

// The first three declare a page that the bytes contradict: 8-bit bytes under a 7-bit encoding,
// sequences that are not valid UTF-8, and 0x80 and 0x93, which are control characters in Latin-1
// but € and “ in 1252. The other two need no note, since the declared page fits or only the locale
// gives one. In the fourth, 1252 could hold the bytes as well, but the declared 1251 goes first.
INSTANTIATE_TEST_SUITE_P(Mismatches, EightBitStrings, testing::Values(
    CodePageCase{"iso_2022_declared_over_shift_jis_bytes",
                 {{tag::kInternetCodePage, 50220}, {tag::kMessageCodePage, 932}},
                 "\x93\xFA\x96\x7B\x8C\xEA", "日本語", "932"},
    CodePageCase{"utf8_declared_over_windows_1252_bytes_by_the_locale",
                 {{tag::kInternetCodePage, 65001}, {tag::kMessageLocaleId, 0x0407}},
                 "Body \xF6\xE4\xFC Body", "Body öäü Body", "1252"},
    CodePageCase{"latin1_declared_where_it_gives_c1_controls",
                 {{tag::kInternetCodePage, 28591}, {tag::kMessageCodePage, 1252}},
                 "\x80 5 \x93quoted\x94", "€ 5 “quoted”", "1252"},
    CodePageCase{"declared_page_that_holds_the_bytes_is_kept",
                 {{tag::kInternetCodePage, 1251}, {tag::kMessageCodePage, 1252}},
                 "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет", nullptr},
    CodePageCase{"only_the_locale_names_one",
                 {{tag::kMessageLocaleId, 0x0419}}, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет",
                 nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// The messages with several parts matter most, as their boundaries would differ if they came from
// a clock, a random source or a counter shared between conversions.
TEST(ConvertedMessageBytes, AreTheSameEveryTimeAndOnEveryThread)
{
    const std::vector<std::string> files = {msgfixture::WriteMsg(InlineImage()),
                                            msgfixture::WriteMsg(Nested(2)),
                                            msgfixture::WriteMsg(UnsentUnicode())};
    std::vector<std::string> first;
    for (const std::string& file : files) first.push_back(msg::ConvertMsg(file, "m.msg").Mime);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(msg::ConvertMsg(files[i], "m.msg").Mime, first[i]);
    }
    // Sized before the threads start and never resized, so each thread's reference to its own
    // element stays valid and no lock is needed.
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // result names an element of results and not a copy in the loop, so the thread may use it
        // after this round of the loop is over.
        threads.emplace_back([&files, &result] {
            for (int round = 0; round < 5; ++round) {
                for (const std::string& file : files) result.push_back(msg::ConvertMsg(file, "m.msg").Mime);
            }
        });
    }
    // The results are read only after each thread has ended.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) {
        // Each thread went through the three files five times in order, so result 7 belongs to
        // file 7 % 3 = 1.
        for (std::size_t i = 0; i < result.size(); ++i) EXPECT_EQ(result[i], first[i % files.size()]);
    }
}

TEST(ConvertedMessageBytes, BoundariesFollowTheContent)
{
    MessageFixture a = Bodies(true, true);
    MessageFixture b = Bodies(true, true);
    // Both messages have the same parts and bodies, so a boundary made from the structure alone
    // would be the same in both.
    b.Props.Unicode(tag::kSubject, "another");
    const std::string mimeA = msg::ConvertMsg(msgfixture::WriteMsg(a), "a.msg").Mime;
    const std::string mimeB = msg::ConvertMsg(msgfixture::WriteMsg(b), "b.msg").Mime;
    // Takes the text from "boundary=" to the end of its line, which is enough to compare two
    // boundaries without parsing the header.
    const auto boundary = [](const std::string& mime) {
        const std::size_t at = mime.find("boundary=");
        return mime.substr(at, mime.find("\r\n", at) - at);
    };
    EXPECT_NE(boundary(mimeA), boundary(mimeB));
}

}  // namespace
