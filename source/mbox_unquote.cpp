#include "source/mbox_unquote.h"

#include <cstring>

namespace source {

namespace {

constexpr std::string_view kFrom = "From ";

}  // namespace

void MboxUnquoter::Feed(std::string_view in, std::string& out)
{
    std::size_t at = 0;
    while (at < in.size()) {
        const char c = in[at];
        switch (place_) {
        case Place::InLine: {
            const void* lf = std::memchr(in.data() + at, '\n', in.size() - at);
            const std::size_t end =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - in.data()) + 1
                   : in.size();
            out.append(in.substr(at, end - at));
            at = end;
            if (lf) place_ = Place::LineStart;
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
