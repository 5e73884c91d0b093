#include "source/folder_scan.h"

#include <cstddef>

#include "base/ascii.h"

namespace source {

namespace {

// Only ASCII letters fold; every other byte (including those of multi-byte characters) stands as is.
unsigned char OtherCase(unsigned char c)
{
    const char byte = static_cast<char>(c);
    const char upper = base::AsciiUpper(byte);
    return static_cast<unsigned char>(upper != byte ? upper : base::AsciiLower(byte));
}

bool InRangeAnyCase(unsigned char c, unsigned char low, unsigned char high)
{
    const unsigned char other = OtherCase(c);
    return (c >= low && c <= high) || (other >= low && other <= high);
}

struct TokenMatch {
    bool matched;
    std::size_t next;  // mask index after the token
};

// The set "[...]" or "[!...]" opening at mask[open]. A "]" right after the opening stands for
// itself; "a-z" is a range unless the "-" is last. No closing "]": the "[" is an ordinary byte.
bool MatchSet(std::string_view mask, std::size_t open, unsigned char c, TokenMatch& result)
{
    std::size_t i = open + 1;
    const bool complement = i < mask.size() && mask[i] == '!';
    if (complement) ++i;
    bool inSet = false;
    for (bool first = true; i < mask.size() && (first || mask[i] != ']'); first = false) {
        const auto low = static_cast<unsigned char>(mask[i]);
        auto high = low;
        if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
            high = static_cast<unsigned char>(mask[i + 2]);
            i += 3;
        } else {
            ++i;
        }
        inSet = inSet || InRangeAnyCase(c, low, high);
    }
    if (i >= mask.size()) return false;
    result = {inSet != complement, i + 1};
    return true;
}

// One mask token other than "*" against one byte of the name.
TokenMatch MatchToken(std::string_view mask, std::size_t at, unsigned char c)
{
    const auto token = static_cast<unsigned char>(mask[at]);
    TokenMatch result{};
    if (token == '?') return {true, at + 1};
    if (token == '[' && MatchSet(mask, at, c, result)) return result;
    return {c == token || OtherCase(c) == token, at + 1};
}

}  // namespace

// Every token but "*" takes exactly one byte, so on a mismatch it is enough to let the latest "*"
// take one byte more: the run time stays bounded by name length times mask length.
bool MatchesFileMask(std::string_view name, std::string_view mask)
{
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t afterStar = std::string_view::npos;
    std::size_t starTakenUpTo = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            afterStar = ++m;
            starTakenUpTo = n;
            continue;
        }
        if (m < mask.size()) {
            const TokenMatch token = MatchToken(mask, m, static_cast<unsigned char>(name[n]));
            if (token.matched) {
                m = token.next;
                ++n;
                continue;
            }
        }
        if (afterStar == std::string_view::npos) return false;
        m = afterStar;
        n = ++starTakenUpTo;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace source
