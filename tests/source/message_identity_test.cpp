#include <gtest/gtest.h>

#include <optional>

#include "source/message_entry.h"
#include "source/message_source.h"

namespace {

using source::FileIdentity;
using source::MessageIdentity;

FileIdentity File(std::uint64_t inode)
{
    return {1, inode, {10, 20, 30}};
}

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

// What the check sets on an entry: its files (none, one, several) and the facts for sending the
// file itself, each kept whatever the other is set to afterwards, and held by the entry's copies.
TEST(MessageIdentityTest, EntryKeepsItsFilesAndUnchangedTextApart)
{
    MessageIdentity three{File(1)};
    three.push_back(File(2));
    three.push_back(File(3));
    const MessageIdentity identities[] = {MessageIdentity{}, MessageIdentity{File(1)}, three};
    const source::UnchangedText unchanged{{70000, 5, 6}, 12, 70000, {0, 99}, true};
    for (const MessageIdentity& identity : identities) {
        for (const bool withUnchanged : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << identity.size() << " files, unchanged " << withUnchanged);
            source::MessageEntry entry;
            EXPECT_TRUE(entry.Identity().empty());
            EXPECT_EQ(entry.Unchanged(), nullptr);
            entry.SetIdentity(MessageIdentity{File(7)});
            if (withUnchanged) entry.SetUnchanged(unchanged);
            entry.SetIdentity(identity);
            const source::MessageEntry copy = entry;
            for (const source::MessageEntry* held :
                 {static_cast<const source::MessageEntry*>(&entry), &copy}) {
                EXPECT_TRUE(held->Identity() == identity);
                ASSERT_EQ(held->Unchanged() != nullptr, withUnchanged);
                if (withUnchanged) {
                    EXPECT_EQ(held->Unchanged()->Stamp, unchanged.Stamp);
                    EXPECT_EQ(held->Unchanged()->Offset, 12u);
                    EXPECT_EQ(held->Unchanged()->DotsAt, unchanged.DotsAt);
                    EXPECT_TRUE(held->Unchanged()->BreakAdded);
                }
            }
            entry.SetUnchanged(std::nullopt);
            EXPECT_EQ(entry.Unchanged(), nullptr);
            EXPECT_TRUE(entry.Identity() == identity);
            EXPECT_EQ(copy.Unchanged() != nullptr, withUnchanged);
        }
    }
}

}  // namespace
