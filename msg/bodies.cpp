#include "msg/bodies.h"

#include <vector>

#include "msg/compressed_rtf.h"
#include "msg/mime_parts.h"
#include "msg/property_tags.h"
#include "msg/read_error.h"
#include "msg/rtf_html.h"

namespace msg {
namespace {

std::string UpToFirstNul(std::string bytes)
{
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    return bytes;
}

}  // namespace

Bodies ReadBodies(const PropertyStore& message, StringCodePages& codePages)
{
    Bodies bodies;
    bodies.Plain = message.Text(tag::kBody, codePages);
    if (auto html = message.Bytes(tag::kHtml)) {
        bodies.Html = codePages.ToUtf8(UpToFirstNul(std::move(*html)));
        return bodies;
    }
    const auto compressed = message.Bytes(tag::kRtfCompressed);
    if (!compressed) return bodies;
    try {
        std::string rtf = DecompressRtf(*compressed);
        switch (OriginOf(rtf)) {
        case RtfOrigin::Html: bodies.Html = HtmlFromRtf(rtf, codePages.Declared()); break;
        case RtfOrigin::Rtf:
            // What a reader shows; the RTF itself goes along for the reader that wants it.
            bodies.Html = RenderRtfAsHtml(rtf, codePages.Declared());
            bodies.Rtf = std::move(rtf);
            break;
        case RtfOrigin::PlainText: break;  // the same text as the plain body
        }
    } catch (const ReadError&) {
        // The plain body, which Outlook always writes beside it, still carries the text.
    }
    return bodies;
}

MimePart TextBodyPart(const Bodies& bodies, Boundaries& boundaries)
{
    if (!bodies.Html) return NewTextPart("plain", bodies.Plain.value_or(""));
    if (!bodies.Plain) return NewTextPart("html", *bodies.Html);
    std::vector<MimePart> parts;
    parts.push_back(NewTextPart("plain", *bodies.Plain));
    parts.push_back(NewTextPart("html", *bodies.Html));
    return NewMultipart("alternative", std::move(parts), boundaries);
}

}  // namespace msg
