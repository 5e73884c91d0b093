/*
 * Compares and upper-cases text byte by byte through std::toupper, taking each byte as unsigned
 * char because a negative char other than EOF is undefined there.
 */
#pragma once
// Command names and reply codes ignore the letter case of ASCII letters only. Any thread.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace pop3 {

inline bool SameText(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

inline bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    // A prefix sorts first: "TOP" is less than "topic".
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::toupper(x) < std::toupper(y); });
}

inline std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

}  // namespace pop3
