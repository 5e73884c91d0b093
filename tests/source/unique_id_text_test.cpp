#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "source/unique_id_text.h"

namespace {

using source::UniqueIdText;

// Every length up to the longest keeps its text byte for byte, and grows by appending.
TEST(UniqueIdTextTest, TextRoundTripsAtEveryLength)
{
    const std::string digits = "0123456789abcdef0123456789abcdef-1234567890123";
    ASSERT_EQ(digits.size(), UniqueIdText::kLongest);
    for (std::size_t length = 0; length <= UniqueIdText::kLongest; ++length) {
        SCOPED_TRACE(length);
        const std::string text = digits.substr(0, length);
        const UniqueIdText id(text);
        EXPECT_EQ(std::string(id.View()), text);
        EXPECT_EQ(id.size(), length);
        EXPECT_EQ(id.empty(), length == 0);
        EXPECT_EQ(std::string(id.begin(), id.end()), text);
        UniqueIdText grown(digits.substr(0, length / 2));
        grown += digits.substr(length / 2, length - length / 2);
        EXPECT_EQ(grown, id);
    }
}

// Ids that differ anywhere, in length or in a byte (a NUL among them), are not equal.
TEST(UniqueIdTextTest, EqualOnlyWhenEveryByteIs)
{
    const struct {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"abc", "abc", true},  {"abc", "abd", false},         {"abc", "ab", false},
        {"", "", true},        {"a", std::string(1, '\0'), false}, {std::string("a\0", 2), "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + "|" + c.b);
        EXPECT_EQ(UniqueIdText(c.a) == UniqueIdText(c.b), c.equal);
        EXPECT_EQ(UniqueIdText(c.a) == std::string_view(c.b), c.equal);
    }
}

// A text longer than the id holds is refused, and a refused append leaves the id unchanged.
TEST(UniqueIdTextTest, TooLongIsRefusedAndLeavesTheIdAsItWas)
{
    EXPECT_THROW(UniqueIdText(std::string(UniqueIdText::kLongest + 1, 'x')), std::length_error);
    UniqueIdText id(std::string(UniqueIdText::kLongest - 2, 'x'));
    EXPECT_THROW(id += "abc", std::length_error);
    EXPECT_EQ(std::string(id.View()), std::string(UniqueIdText::kLongest - 2, 'x'));
    id += "ab";
    EXPECT_EQ(id.size(), UniqueIdText::kLongest);
}

}  // namespace
