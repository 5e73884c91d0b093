/*
 * Reads command parameters as signed 32-bit numbers. ReadNumber strips blanks, a sign and a base
 * prefix, in that order, then adds up the digits; the default and strict readings differ just in
 * what they do when it returns nothing. Words reach them singly through ParamWord, or glued
 * together by JoinedParams where an extra word must spoil the number.
 */
#include "pop3/number.h"

#include <limits>

#include "base/ascii.h"
#include "pop3/errors.h"

namespace pop3 {
namespace {

// Consumes a hexadecimal prefix and returns the base that follows from it.
int TakeBase(std::string_view& digits)
{
    // The sign is already gone here, so "-$1F" reads as -31, while "$-1F" is refused at its "-".
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            return 16;
        }
    }
    return 10;
}

std::optional<int> DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = base::AsciiLower(c);
    if (base == 16 && lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> ReadNumber(std::string_view text)
{
    std::string_view digits = base::TrimBlanks(text);
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    const int base = TakeBase(digits);
    // A lone sign or prefix, such as "-" or "0x", ends here and is not read as 0.
    if (digits.empty()) return std::nullopt;

    // Accumulated as a magnitude, whose limit is one more for negative numbers.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + negative;
    std::int64_t magnitude = 0;
    for (char c : digits) {
        const std::optional<int> digit = DigitValue(c, base);
        if (!digit) return std::nullopt;
        magnitude = magnitude * base + *digit;
        // Checked after each digit, so the 64-bit product cannot overflow on a long input:
        // "-2147483648" just fits, "2147483648" does not.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t ReadNumberOr(std::string_view text, std::int32_t fallback)
{
    return ReadNumber(text).value_or(fallback);
}

std::int32_t ReadNumberStrict(std::string_view text)
{
    const std::optional<std::int32_t> number = ReadNumber(text);
    if (!number)
        throw EConvertError("'" + std::string(base::TrimBlanks(text)) + "' is not a valid integer value");
    return *number;
}

const std::string& ParamWord(const std::vector<std::string>& params, std::size_t index)
{
    if (index >= params.size()) throw EListError(static_cast<long long>(index));
    return params[index];
}

std::string JoinedParams(const std::vector<std::string>& params)
{
    std::string joined;
    // "1" and "2" become "1 CR LF 2 CR LF"; trimming takes the last break, and the inner CR is no
    // digit.
    for (const std::string& word : params) joined += word + "\r\n";
    return joined;
}

}  // namespace pop3
