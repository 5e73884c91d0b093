#pragma once
// What a client sent, as a log line may show it: a user name or a command can be as long as the
// connection allows, and a log must not grow by as much on every try. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kShownClientTextLength = 256;

// The text when it has at most kShownClientTextLength characters; else its first ones (a UTF-8
// sequence is kept whole) followed by "… (N bytes)", N the whole text's size.
std::string ShortenedClientText(std::string_view text);

}  // namespace base
