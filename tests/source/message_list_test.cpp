#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "source/folder_scan.h"
#include "source/message_list.h"
#include "tests/support/temp_dir.h"

namespace {

using Paths = std::vector<std::string>;

TEST(MessageListTest, KeepsEntriesInOrderWithDuplicates)
{
    source::MessageList list;
    EXPECT_EQ(list.Count(), 0);
    for (const char* path : {"b.eml", "a.eml", "b.eml"}) list.Append(path);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Snapshot(), (Paths{"b.eml", "a.eml", "b.eml"}));
    EXPECT_EQ(list.Path(0), "b.eml");
    EXPECT_EQ(list.Path(2), "b.eml");
}

TEST(MessageListTest, IndexOutsideTheListNamesTheIndex)
{
    source::MessageList list;
    list.Append("a.eml");
    for (const int index : {-1, 1, 7}) {
        SCOPED_TRACE(index);
        try {
            list.Path(index);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(error.what(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST(MessageListTest, ClearEmptiesTheListAndTheMaildropSize)
{
    source::MessageList list;
    list.Append("a.eml");
    list.SetMaildropSize(42);
    EXPECT_EQ(list.MaildropSize(), 42);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.MaildropSize(), 0);
}

TEST(MessageListTest, TotalSizeCountsMinusOneForEachFileThatCannotBeOpened)
{
    const testsupport::TempDir temp;
    temp.Write("mail/a.eml", "123");
    temp.Write("mail/b.eml", "12345");
    temp.Write("mail/c.eml", std::string(1000, 'c'));
    source::MessageList list;
    EXPECT_EQ(list.GetListTotalSize(), 0);
    for (const std::string& path : source::ListSourceFiles((temp.Path() / "mail").string(), "*.EML", false))
        list.Append(path);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetListTotalSize(), 1008);
    std::filesystem::remove(temp.Path() / "mail" / "c.eml");
    EXPECT_EQ(list.GetListTotalSize(), 3 + 5 - 1);
    list.Append((temp.Path() / "mail" / "a.eml").string());
    EXPECT_EQ(list.GetListTotalSize(), 3 + 5 - 1 + 3);
    EXPECT_EQ(list.Count(), 4);
}

// Readers on other threads see the list wholly before or after each change: always a prefix of
// the sequence the window thread is building, never a torn one, and a size that belongs with it.
TEST(MessageListTest, ReadersOnOtherThreadsSeeConsistentLists)
{
    constexpr int kEntries = 200;
    source::MessageList list;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    const auto checkPrefix = [&](const Paths& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (paths[i] != std::to_string(i)) ++badReads;
        }
    };
    std::thread reader([&] {
        while (!done) {
            const source::MessageList::Contents seen = list.Read();
            checkPrefix(seen.Paths);
            const bool sizeFits = seen.MaildropSize == 0 ||
                                  (seen.MaildropSize == kEntries && seen.Paths.size() == kEntries);
            if (!sizeFits) ++badReads;
            checkPrefix(list.Snapshot());
        }
    });
    for (int round = 0; round < 50; ++round) {
        list.Clear();
        for (int i = 0; i < kEntries; ++i) list.Append(std::to_string(i));
        list.SetMaildropSize(kEntries);
    }
    done = true;
    reader.join();
    EXPECT_EQ(badReads, 0);
    const source::MessageList::Contents last = list.Read();
    EXPECT_EQ(last.Paths.size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(last.MaildropSize, kEntries);
}

}  // namespace
