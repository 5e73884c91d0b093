#include "base/ascii.h"

#include <algorithm>

namespace base {

std::string AsciiUpperCase(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

bool LessIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiUpper(x)) < static_cast<unsigned char>(AsciiUpper(y));
    });
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part)
{
    const auto sameLetter = [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); };
    return part.empty() ||
           std::search(text.begin(), text.end(), part.begin(), part.end(), sameLetter) != text.end();
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    return text;
}

bool IsBlank(std::string_view text) { return TrimBlanks(text).empty(); }

std::string ReplaceControlCharacters(std::string_view text, char replacement)
{
    std::string replaced(text);
    for (char& c : replaced) {
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = replacement;
    }
    return replaced;
}

}  // namespace base
