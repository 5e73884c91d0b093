#pragma once
// UTF-8 encoding of one code point. Any thread.

#include <string>

namespace base {

// Appends the UTF-8 form of codePoint (at most U+10FFFF) to out.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace base
