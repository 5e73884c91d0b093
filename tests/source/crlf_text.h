#pragma once
// A fixture text written with LF breaks, as a file with CR LF breaks holds it.

#include <string>
#include <string_view>

namespace sourcetest {

inline std::string WithCrLf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace sourcetest
