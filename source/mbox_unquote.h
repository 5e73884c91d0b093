#pragma once
// Undoing the ">From " quoting that mbox writers add to body lines: a line made of one or more
// ">" and then "From " loses its first ">" (">From " becomes "From ", ">>From " becomes
// ">From "). Lines end at LF, as the writers that quote them count lines. Any thread; one object
// serves one message at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace source {

class MboxUnquoter {
public:
    // Appends to out what the next bytes of the message become; the bytes may be cut anywhere.
    void Feed(std::string_view in, std::string& out);
    // Appends what is still held back at the end of the message, and starts over for the next.
    void Finish(std::string& out);

private:
    enum class Place {
        LineStart,
        InLine,
        // After a line's first ">" (held back) and any more ">" (passed on), then matched_ bytes of
        // "From ".
        AfterQuote,
    };

    void ReleaseHeldBack(std::string& out);

    Place place_ = Place::LineStart;
    std::size_t matched_ = 0;
};

}  // namespace source
