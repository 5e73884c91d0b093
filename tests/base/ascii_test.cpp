/*
 * Checks that the text helpers treat only ASCII letters as having case, and pins down trimming and
 * the replacement of control characters. The case tests run on a fixture that switches the process
 * to a Latin-1 locale when one is installed.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// A locale in which toupper maps bytes above 0x7F (é to É in Latin-1) must not change the ASCII
// rules; where no such locale is installed, the C locale runs the same checks.
class AsciiUnderAnyLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setlocale() returns null for a locale that is not installed, so the first available one
        // stays in force.
        for (const char* name : {"de_DE.ISO-8859-1", "fr_FR.ISO-8859-1", "en_US.ISO-8859-1"}) {
            if (std::setlocale(LC_ALL, name)) break;
        }
    }
    // The locale belongs to the whole process and would carry over into later tests.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(AsciiUnderAnyLocale, FoldsOnlyAsciiLetters)
{
    // "[" and "{" directly follow "Z" and "z", so a range one too wide would change them; "@"
    // below guards the other end.
    EXPECT_EQ(base::AsciiUpperCase("top caf\xE9 [auth] z{"), "TOP CAF\xE9 [AUTH] Z{");
    EXPECT_TRUE(base::EqualsIgnoringAsciiCase("RetR", "rETr"));
    // These bytes differ by 0x20, just as ASCII cases do, yet must not match.
    EXPECT_FALSE(base::EqualsIgnoringAsciiCase("\xE9", "\xC9"));
    EXPECT_FALSE(base::EqualsIgnoringAsciiCase("RETR", "RET"));
    EXPECT_EQ(base::AsciiLower('Q'), 'q');
    EXPECT_EQ(base::AsciiUpper('@'), '@');
}

TEST_F(AsciiUnderAnyLocale, FindsEndsAndPartsWithoutCaseOfAsciiLettersOnly)
{
    EXPECT_TRUE(base::EndsWithIgnoringAsciiCase("Archive.MBOX", ".mbox"));
    EXPECT_TRUE(base::EndsWithIgnoringAsciiCase("x", ""));
    EXPECT_FALSE(base::EndsWithIgnoringAsciiCase("box", ".mbox"));
    EXPECT_FALSE(base::EndsWithIgnoringAsciiCase("caf\xC9", "\xE9"));
    EXPECT_TRUE(base::ContainsIgnoringAsciiCase("A Caf\xE9 au LAIT", "cAF\xE9 AU l"));
    EXPECT_TRUE(base::ContainsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(base::ContainsIgnoringAsciiCase("", "a"));
    EXPECT_FALSE(base::ContainsIgnoringAsciiCase("caf\xE9", "CAF\xC9"));
    EXPECT_FALSE(base::ContainsIgnoringAsciiCase("lai", "lait"));
}

TEST_F(AsciiUnderAnyLocale, OrdersWithoutCaseAndBytesAboveAsciiLast)
{
    EXPECT_TRUE(base::LessIgnoringAsciiCase("apop", "CAPA"));
    EXPECT_FALSE(base::LessIgnoringAsciiCase("Help", "HELP"));
    EXPECT_TRUE(base::LessIgnoringAsciiCase("QUIT", "quitx"));
    // Bytes must compare as unsigned: as a signed char, 0xE9 is -23 and would come before "z".
    EXPECT_TRUE(base::LessIgnoringAsciiCase("z", "\xE9"));
}

TEST(AsciiTrim, RemovesBytesUpToTheSpaceAtBothEndsOnly)
{
    EXPECT_EQ(base::TrimBlanks(std::string("\x01\t 12 3\r\n\x1F ", 11)), "12 3");
    // The length is given because a plain literal would end at its first zero byte.
    EXPECT_EQ(base::TrimBlanks(std::string("\0x\0", 3)), "x");
    EXPECT_EQ(base::TrimBlanks("\xA0x\xA0"), "\xA0x\xA0");  // no-break space is not blank
    EXPECT_TRUE(base::IsBlank(" \t\r\n"));
    EXPECT_TRUE(base::IsBlank(""));
    EXPECT_FALSE(base::IsBlank(" . "));
}

TEST(AsciiControls, EveryControlCharacterIsReplacedAndNothingElse)
{
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string replaced = base::ReplaceControlCharacters(all);
    ASSERT_EQ(replaced.size(), all.size());
    for (int c = 0; c < 256; ++c) {
        // Bytes from 0x80 up stay as they are, so exactly 33 values change.
        const bool control = c < 32 || c == 127;
        EXPECT_EQ(replaced[static_cast<std::size_t>(c)], control ? '?' : all[static_cast<std::size_t>(c)])
            << c;
    }
}

}  // namespace
