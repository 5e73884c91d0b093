#include "source/mbox_unquote.h"

#include <cstring>

namespace source {

namespace {

constexpr std::string_view kFrom = "From ";

// Where the first line after from that begins with ">" starts; the end of in when none does.
// from is not a line start.
std::size_t NextQuotedLineStart(std::string_view in, std::size_t from)
{
    for (std::size_t at = from; at < in.size();) {
        const void* quote = std::memchr(in.data() + at, '>', in.size() - at);
        if (!quote) break;
        const auto found = static_cast<std::size_t>(static_cast<const char*>(quote) - in.data());
        if (found > from && in[found - 1] == '\n') return found;
        at = found + 1;
    }
    return in.size();
}

}  // namespace

void MboxUnquoter::Feed(std::string_view in, std::string& out)
{
    std::size_t at = 0;
    while (at < in.size()) {
        const char c = in[at];
        switch (place_) {
        case Place::InLine: {
            // Only a line that begins with ">" can change, and ">" is rare in mail: the bytes up to
            // the next such line go out at once.
            const std::size_t end = NextQuotedLineStart(in, at);
            out.append(in.substr(at, end - at));
            at = end;
            if (at < in.size() || in.back() == '\n') place_ = Place::LineStart;
            break;
        }
        case Place::LineStart:
            place_ = c == '>' ? Place::AfterQuote : Place::InLine;
            if (c == '>') ++at;
            break;
        case Place::AfterQuote:
            if (matched_ == 0 && c == '>') {
                // Every ">" is alike, so passing on this one and holding back the first keeps the
                // order.
                out.push_back('>');
                ++at;
            } else if (c == kFrom[matched_]) {
                ++at;
                if (++matched_ == kFrom.size()) {
                    out.append(kFrom);
                    matched_ = 0;
                    place_ = Place::InLine;
                }
            } else {
                ReleaseHeldBack(out);  // c is read again as part of the line
            }
            break;
        }
    }
}

void MboxUnquoter::Finish(std::string& out)
{
    if (place_ == Place::AfterQuote) ReleaseHeldBack(out);
    place_ = Place::LineStart;
}

void MboxUnquoter::ReleaseHeldBack(std::string& out)
{
    out.push_back('>');
    out.append(kFrom.substr(0, matched_));
    matched_ = 0;
    place_ = Place::InLine;
}

}  // namespace source
