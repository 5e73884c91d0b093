#include <gtest/gtest.h>

#include "source/message_source.h"

namespace {

using source::FileIdentity;
using source::MessageIdentity;

FileIdentity File(std::uint64_t inode) { return {1, inode, {10, 20, 30}}; }

// One file, or several (a partial message and its attachments): copies hold every file, in order,
// and equal the original; any difference in the files or their order tells them apart.
TEST(MessageIdentityTest, FilesRoundTripThroughCopiesAndCompare)
{
    const MessageIdentity none;
    const MessageIdentity one{File(1)};
    MessageIdentity three{File(1)};
    three.push_back(File(2));
    three.push_back(File(3));
    const struct {
        const MessageIdentity& identity;
        std::size_t files;
    } cases[] = {{none, 0}, {one, 1}, {three, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        MessageIdentity copy = c.identity;
        EXPECT_EQ(copy.size(), c.files);
        EXPECT_EQ(copy.empty(), c.files == 0);
        EXPECT_TRUE(copy == c.identity);
        for (std::size_t i = 0; i < c.files; ++i) EXPECT_EQ(copy[i], File(i + 1));
        MessageIdentity assigned{File(9)};
        assigned = copy;
        EXPECT_TRUE(assigned == c.identity);
        const MessageIdentity moved = std::move(copy);
        EXPECT_TRUE(moved == c.identity);
    }
    EXPECT_FALSE(none == one);
    EXPECT_FALSE(one == three);
    MessageIdentity reordered{File(1)};
    reordered.push_back(File(3));
    reordered.push_back(File(2));
    EXPECT_FALSE(reordered == three);
    EXPECT_FALSE(MessageIdentity{File(2)} == one);
}

}  // namespace
