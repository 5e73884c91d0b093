#pragma once
// Text in Windows code pages and UTF-16 turned into UTF-8 by iconv. Any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace msg {

constexpr std::uint32_t kDefaultCodePage = 1252;

// bytes in the given Windows code page as UTF-8; a byte sequence the code page does not define
// becomes U+FFFD. An unknown code page is read as Windows-1252.
std::string CodePageToUtf8(std::string_view bytes, std::uint32_t codePage);

// UTF-16 LE as UTF-8, up to the first NUL; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace msg
