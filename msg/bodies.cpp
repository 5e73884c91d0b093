#include "msg/bodies.h"

#include <vector>

#include "msg/code_page.h"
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

Bodies ReadBodies(const PropertyStore& message, std::uint32_t codePage)
{
    Bodies bodies;
    bodies.Plain = message.Text(tag::kBody, codePage);
    if (auto html = message.Bytes(tag::kHtml)) {
        const std::uint32_t htmlCodePage = message.Long(tag::kInternetCodePage).value_or(codePage);
        bodies.Html = CodePageToUtf8(UpToFirstNul(std::move(*html)), htmlCodePage);
        return bodies;
    }
    const auto compressed = message.Bytes(tag::kRtfCompressed);
    if (!compressed) return bodies;
    try {
        std::string rtf = DecompressRtf(*compressed);
        switch (OriginOf(rtf)) {
        case RtfOrigin::Html: bodies.Html = HtmlFromRtf(rtf, codePage); break;
        case RtfOrigin::Rtf: bodies.Rtf = std::move(rtf); break;
        case RtfOrigin::PlainText: break;  // the same text as the plain body
        }
    } catch (const ReadError&) {
        // The plain body, which Outlook always writes beside it, still carries the text.
    }
    return bodies;
}

GObjectPtr<GMimeObject> TextBodyPart(const Bodies& bodies, Boundaries& boundaries)
{
    if (!bodies.Html) return NewTextPart("plain", bodies.Plain.value_or(""));
    if (!bodies.Plain) return NewTextPart("html", *bodies.Html);
    std::vector<GObjectPtr<GMimeObject>> parts;
    parts.push_back(NewTextPart("plain", *bodies.Plain));
    parts.push_back(NewTextPart("html", *bodies.Html));
    return NewMultipart("alternative", std::move(parts), boundaries);
}

}  // namespace msg
