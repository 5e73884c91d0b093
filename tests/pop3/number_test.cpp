/*
 * Checks how command parameters become 32-bit numbers. The three readers get the same texts and
 * must agree on the value; they differ only in how they report a failure: an empty optional, the
 * caller's fallback or an EConvertError. The helpers that pick or join words are then checked,
 * with words absent too, and joined text is passed on to a reader.
 */
#include "pop3/number.h"

#include <gtest/gtest.h>

#include "pop3/errors.h"

namespace pop3 {
namespace {

TEST(ReadNumber, ReadsSignedDecimalAndHexadecimal)
{
    // The sign stands before the hexadecimal prefix, and the range applies to the signed result:
    // -$80000000 is the lowest value, while $80000000 alone is refused in the next test.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"+5", 5},
        {"-5", -5},
        {"  12\t", 12},
        {"\r\n3\r\n", 3},
        {"$10", 16},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0XaB", 171},
        {"-0x10", -16},
        {"+$ff", 255},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", -2147483647 - 1},
        {"00000000000000000000001", 1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(ReadNumber(text), expected);
        EXPECT_EQ(ReadNumberStrict(text), expected);
        // No case expects -99, so a fallback returned by mistake cannot pass.
        EXPECT_EQ(ReadNumberOr(text, -99), expected);
    }
}

TEST(ReadNumber, RefusesWhatIsNotANumber)
{
    const std::pair<std::string, std::string> cases[] = {
        // text, trimmed text as the message shows it
        {"", ""},
        {"   ", ""},
        {"abc", "abc"},
        {" abc ", "abc"},
        {"+", "+"},
        {"-", "-"},
        {"$", "$"},
        {"x", "x"},
        {"0x", "0x"},
        {"12a", "12a"},
        {"1 2", "1 2"},
        {"1\r\n2\r\n", "1\r\n2"},
        {"--5", "--5"},
        {"+-5", "+-5"},
        {"$-5", "$-5"},
        {"1.5", "1.5"},
        {"0b1", "0b1"},
        {"ff", "ff"},
        {"2147483648", "2147483648"},
        {"-2147483649", "-2147483649"},
        {"$80000000", "$80000000"},
        {"$FFFFFFFF", "$FFFFFFFF"},
        {"99999999999999999999", "99999999999999999999"},
        {"\xEF\xBF\xBD" "1", "\xEF\xBF\xBD" "1"},
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(ReadNumber(text), std::nullopt);
        EXPECT_EQ(ReadNumberOr(text, -1), -1);
        try {
            ReadNumberStrict(text);
            // Reached only if nothing was thrown; without it, a reader that accepts the text would
            // pass.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            // Only the outer blanks go: " abc " is shown as 'abc', but the break inside
            // "1\r\n2\r\n" stays.
            EXPECT_EQ(std::string(error.what()), "'" + trimmed + "' is not a valid integer value");
        }
    }
}

TEST(ParamWord, MissingWordNamesItsIndex)
{
    const std::vector<std::string> params = {"alice", "digest"};
    EXPECT_EQ(ParamWord(params, 0), "alice");
    EXPECT_EQ(ParamWord(params, 1), "digest");
    // Index 2 is the first one past the two words.
    for (std::size_t index : {2u, 5u}) {
        try {
            ParamWord(params, index);
            ADD_FAILURE() << "no error";
        } catch (const EListError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    EXPECT_THROW(ParamWord({}, 0), EListError);
}

TEST(JoinedParams, OneWordReadsAsItselfTwoAreNoNumber)
{
    EXPECT_EQ(JoinedParams({}), "");
    EXPECT_EQ(JoinedParams({"5"}), "5\r\n");
    EXPECT_EQ(JoinedParams({"1", "2"}), "1\r\n2\r\n");
    EXPECT_EQ(ReadNumberOr(JoinedParams({"5"}), -1), 5);
    // The text is "2\r\n3\r\n"; trimming removes the last break but not the inner one, so the
    // fallback comes back.
    EXPECT_EQ(ReadNumberOr(JoinedParams({"2", "3"}), -1), -1);
}

}  // namespace
}  // namespace pop3
