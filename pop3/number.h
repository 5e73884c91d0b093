#pragma once
// Number readings of command parameters, and access to the parameter words. Pure functions; any
// thread.
//
// A number is read from the text trimmed of characters up to the space at both ends: an optional
// "+" or "-", then decimal digits, or hexadecimal digits (any case) after "$", "x" or "0x". A value
// outside the signed 32-bit range, an empty text or any other character is not a number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pop3 {

std::optional<std::int32_t> ReadNumber(std::string_view text);

// The default reading: fallback for what is not a number.
std::int32_t ReadNumberOr(std::string_view text, std::int32_t fallback);

// The strict reading: throws EConvertError "'<trimmed text>' is not a valid integer value".
std::int32_t ReadNumberStrict(std::string_view text);

// The parameter word at index; throws EListError "List index out of bounds (<index>)".
const std::string& ParamWord(const std::vector<std::string>& params, std::size_t index);

// All words joined, each followed by CR LF: one word reads as itself, two are not a number.
std::string JoinedParams(const std::vector<std::string>& params);

}  // namespace pop3
