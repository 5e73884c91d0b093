/*
 * Fills and extends an id kept in a fixed array, checking the resulting length before a byte is
 * written, so a text that is too long leaves the id as it was.
 */
#include "source/unique_id_text.h"

#include <algorithm>
#include <stdexcept>

namespace source {
namespace {

void RequireRoom(std::size_t length)
{
    if (length > UniqueIdText::kLongest)
        throw std::length_error("a unique-id of " + std::to_string(length) + " characters is longer than " +
                                std::to_string(UniqueIdText::kLongest));
}

}  // namespace

UniqueIdText::UniqueIdText(std::string_view text)
{
    RequireRoom(text.size());
    std::copy(text.begin(), text.end(), text_);
    length_ = static_cast<std::uint8_t>(text.size());
}

UniqueIdText& UniqueIdText::operator+=(std::string_view more)
{
    // 44 held and 3 more make 47, which throws here.
    RequireRoom(length_ + more.size());
    std::copy(more.begin(), more.end(), text_ + length_);
    length_ = static_cast<std::uint8_t>(length_ + more.size());
    return *this;
}

}  // namespace source
