#include "imap/search_text.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "imap/header_values.h"
#include "imap/search.h"

namespace imap {
namespace {

struct GObjectUnref {
    void operator()(GMimeFilter* filter) const { g_object_unref(filter); }
};
using FilterPtr = std::unique_ptr<GMimeFilter, GObjectUnref>;

// Charsets whose text is compared as it stands: ASCII is UTF-8, and 8-bit text under them is
// most often UTF-8 written without saying so.
bool ComparedAsItStands(std::string_view charset)
{
    for (const std::string_view same : {"", "us-ascii", "ascii", "utf-8", "utf8"}) {
        if (base::EqualsIgnoringAsciiCase(charset, same)) return true;
    }
    return false;
}

// A text part's body as UTF-8: its transfer encoding undone, then its charset converted, both by
// GMime's filters, which keep what a piece ends inside of for the next one.
class PartDecoder {
public:
    explicit PartDecoder(const MimePart& part)
    {
        InitialiseGMime();
        if (const auto encoding = HeaderValue(part.Header, "Content-Transfer-Encoding")) {
            const GMimeContentEncoding kind =
                g_mime_content_encoding_from_string(encoding->c_str());
            if (kind == GMIME_CONTENT_ENCODING_BASE64 ||
                kind == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                kind == GMIME_CONTENT_ENCODING_UUENCODE) {
                filters_.emplace_back(g_mime_filter_basic_new(kind, FALSE));
            }
        }
        const auto charset = std::find_if(
            part.TypeParameters.begin(), part.TypeParameters.end(),
            [](const auto& parameter) { return base::EqualsIgnoringAsciiCase(parameter.first, "charset"); });
        if (charset != part.TypeParameters.end() && !ComparedAsItStands(charset->second)) {
            // A charset iconv does not know is compared as it stands.
            if (GMimeFilter* filter = g_mime_filter_charset_new(charset->second.c_str(), "UTF-8"))
                filters_.emplace_back(filter);
        }
    }

    void Feed(std::string_view piece, const PieceSink& sink) { Pass(piece, 0, false, sink); }
    void Finish(const PieceSink& sink) { Pass({}, 0, true, sink); }

private:
    // The piece through the filters from index on.
    void Pass(std::string_view piece, std::size_t index, bool complete, const PieceSink& sink)
    {
        if (index == filters_.size()) {
            if (!piece.empty()) sink(piece);
            return;
        }
        std::string input(piece);  // GMime's filters take their input as writable
        char* out = nullptr;
        std::size_t outLength = 0;
        std::size_t outPrespace = 0;
        GMimeFilter* filter = filters_[index].get();
        if (complete) {
            g_mime_filter_complete(filter, input.data(), input.size(), 0, &out, &outLength,
                                   &outPrespace);
        } else {
            g_mime_filter_filter(filter, input.data(), input.size(), 0, &out, &outLength,
                                 &outPrespace);
        }
        const std::string output(out ? out : "", out ? outLength : 0);  // owned by the filter
        Pass(output, index + 1, complete, sink);
    }

    std::vector<FilterPtr> filters_;
};

// Whether a decoded text part holds text.
bool TextPartContains(const MimePart& part, std::string_view text, const RangeReader& read)
{
    PieceSearch search(text);
    PartDecoder decoder(part);
    const PieceSink toSearch = [&search](std::string_view piece) { search.Feed(piece); };
    read(part.BodyStart, part.BodySize(),
         [&](std::string_view piece) { decoder.Feed(piece, toSearch); });
    decoder.Finish(toSearch);
    return search.Feed({});
}

// An attached message's header is text of the message it is attached to; one too long to keep
// is compared as it stands.
bool AttachedHeaderContains(const MimePart& message, std::string_view text, const RangeReader& read)
{
    if (message.HeaderKept) return HeaderTextContains(message.Header, text);
    PieceSearch search(text);
    read(message.Start, message.BodyStart - message.Start,
         [&search](std::string_view piece) { search.Feed(piece); });
    return search.Feed({});
}

// Text parts are searched, also inside attached messages; other leaves are not.
bool PartContains(const MimePart& part, std::string_view text, const RangeReader& read)
{
    if (part.IsMultipart()) {
        return std::any_of(part.Children.begin(), part.Children.end(),
                           [&](const MimePart& child) { return PartContains(child, text, read); });
    }
    if (part.IsMessage()) {
        return AttachedHeaderContains(*part.Message, text, read) ||
               PartContains(*part.Message, text, read);
    }
    return base::EqualsIgnoringAsciiCase(part.Type, "text") && TextPartContains(part, text, read);
}

}  // namespace

bool BodyTextContains(const MessageStructure& structure, std::string_view text,
                      const RangeReader& read)
{
    return text.empty() || PartContains(structure.Top(), text, read);
}

bool HeaderTextContains(std::string_view header, std::string_view text)
{
    PieceSearch search(text);
    for (const HeaderField& field : HeaderFieldsOf(header)) {
        const auto value = HeaderValue(field.Text, field.Name);
        if (!value || field.Name.empty()) {
            search.Feed(field.Text);
        } else {
            search.Feed(std::string(field.Name) + ": " + DecodeHeaderText(*value) + "\r\n");
        }
    }
    return search.Feed({});
}

}  // namespace imap
