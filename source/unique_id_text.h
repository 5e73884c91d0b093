#pragma once
// A message's unique-id as UIDL gives it, held inside its entry: a million entries make no
// allocation for theirs (a string of this length would make one each, and more for its heap's
// bookkeeping). Any thread; a value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace source {

class UniqueIdText {
public:
    // The longest id held: a digest of 32 hex digits with "-" and a message number appended.
    static constexpr std::size_t kLongest = 46;

    UniqueIdText() = default;
    // Throws std::length_error for a text longer than kLongest.
    UniqueIdText(std::string_view text);  // NOLINT(google-explicit-constructor): ids are text
    UniqueIdText(const std::string& text) : UniqueIdText(std::string_view(text)) {}
    UniqueIdText(const char* text) : UniqueIdText(std::string_view(text)) {}

    // Appends more; throws std::length_error, leaving the id as it was, beyond kLongest.
    UniqueIdText& operator+=(std::string_view more);

    std::string_view View() const { return {text_, length_}; }
    operator std::string_view() const { return View(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return length_ == 0; }
    std::size_t size() const { return length_; }
    const char* begin() const { return text_; }
    const char* end() const { return text_ + length_; }

    friend bool operator==(const UniqueIdText& a, const UniqueIdText& b) { return a.View() == b.View(); }
    friend bool operator==(const UniqueIdText& a, std::string_view b) { return a.View() == b; }

private:
    char text_[kLongest] = {};
    std::uint8_t length_ = 0;
};

}  // namespace source
