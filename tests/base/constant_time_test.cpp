/*
 * Checks only the answers of the comparison, not its timing: equal texts match, and a difference
 * in case, length or a single character does not.
 */
#include "base/constant_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConstantTimeEquals, ComparesExactlyWithLetterCaseAndLength)
{
    const std::string digest = "c4c9334bac560ecc979e58001b3e22fb";
    EXPECT_TRUE(base::ConstantTimeEquals(digest, digest));
    EXPECT_TRUE(base::ConstantTimeEquals("", ""));
    EXPECT_FALSE(base::ConstantTimeEquals(digest, "C4C9334BAC560ECC979E58001B3E22FB"));
    EXPECT_FALSE(base::ConstantTimeEquals(digest, digest.substr(0, 31)));
    EXPECT_FALSE(base::ConstantTimeEquals(digest, digest + "0"));
    EXPECT_FALSE(base::ConstantTimeEquals(digest, ""));
    EXPECT_FALSE(base::ConstantTimeEquals("", digest));
    EXPECT_FALSE(base::ConstantTimeEquals(digest, "d4c9334bac560ecc979e58001b3e22fb"));
    // The explicit lengths keep the zero byte inside, so the difference after it must be seen.
    EXPECT_FALSE(base::ConstantTimeEquals(std::string("a\0b", 3), std::string("a\0c", 3)));
}

}  // namespace
