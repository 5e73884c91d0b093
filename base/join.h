#pragma once
// Texts joined with a separator between them. Any thread.

#include <string>
#include <string_view>
#include <vector>

namespace base {

inline std::string Joined(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string joined;
    for (const std::string& text : texts) {
        if (!joined.empty()) joined += separator;
        joined += text;
    }
    return joined;
}

}  // namespace base
