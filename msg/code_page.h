#pragma once
// Text in Windows code pages and UTF-16 turned into UTF-8 by iconv. Any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace msg {

constexpr std::uint32_t kDefaultCodePage = 1252;

struct Decoding {
    std::string Utf8;
    bool Clean = true;  // no byte sequence the code page does not define, and the page is known
};

// bytes in the given Windows code page as UTF-8; a byte sequence the code page does not define
// becomes U+FFFD. An unknown code page is read as Windows-1252 (and the decoding is not clean).
Decoding DecodeCodePage(std::string_view bytes, std::uint32_t codePage);
std::string CodePageToUtf8(std::string_view bytes, std::uint32_t codePage);

// Whether each character of the code page is one byte.
bool IsSingleByteCodePage(std::uint32_t codePage);

// The ANSI code page Windows uses for a locale ID; 0 when it has none of its own.
std::uint32_t AnsiCodePageOfLocale(std::uint32_t lcid);

// The code page of this process's character set (LC_CTYPE); 0 when it has no Windows number.
std::uint32_t SystemCodePage();

// UTF-16 LE as UTF-8, up to the first NUL; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace msg
