#pragma once
// Text helpers that treat only ASCII letters as letters and every byte of 32 or less as blank,
// whatever the process's locale. Pure functions; any thread.

#include <string>
#include <string_view>

namespace base {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiUpperCase(std::string_view text);

// Equal, or less, when ASCII letters are compared without regard to case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b);
// Whether text ends with, or holds, the other text, ASCII letters compared without regard to case.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end);
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part);

// Bytes 0 to 32: the control characters and the space.
constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The text without its leading and trailing bytes of 32 or less.
std::string_view TrimBlanks(std::string_view text);
// True when the text has nothing but bytes of 32 or less.
bool IsBlank(std::string_view text);

// The text with every control character (below 32, and 127) replaced, so that echoing it can
// neither end a line nor add one.
std::string ReplaceControlCharacters(std::string_view text, char replacement = '?');

}  // namespace base
