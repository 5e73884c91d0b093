/*
 * Exercises the message list from one thread and then from two. Entries go in through Assign,
 * which replaces the whole contents, and come back by index, as paths, or as a snapshot holding
 * entries and their total size together. The threaded test rebuilds the list over and over while a
 * reader compares what it sees with the states the writer can have produced.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "source/mail_file.h"
#include "source/message_list.h"

namespace {

using Paths = std::vector<std::string>;

// The default of -1 adds nothing to the maildrop size: the threaded test expects a total of 0 for
// lists of such entries.
source::MessageEntry EntryFor(const std::string& path, std::int64_t size = -1)
{
    return {std::make_shared<source::MailFileSource>(path), size, path};
}

TEST(MessageListTest, KeepsEntriesInOrderWithDuplicates)
{
    source::MessageList list;
    EXPECT_EQ(list.Count(), 0);
    list.Assign({EntryFor("b.eml"), EntryFor("a.eml"), EntryFor("b.eml")});
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Paths(), (Paths{"b.eml", "a.eml", "b.eml"}));
    EXPECT_EQ(list.Entry(0).Path(), "b.eml");
    EXPECT_EQ(list.Entry(2).Path(), "b.eml");
}

TEST(MessageListTest, IndexOutsideTheListNamesTheIndex)
{
    source::MessageList list;
    list.Assign({EntryFor("a.eml")});
    // With one entry only index 0 is valid, so these are the nearest miss on each side and one far
    // outside.
    for (const int index : {-1, 1, 7}) {
        SCOPED_TRACE(index);
        try {
            list.Entry(index);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(error.what(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST(MessageListTest, AssignedEntriesMakeTheMaildropSizeAndClearEmptiesBoth)
{
    source::MessageList list;
    list.Assign({EntryFor("a.eml", 40), EntryFor("b.eml", 2)});
    EXPECT_EQ(list.MaildropSize(), 42);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.MaildropSize(), 0);
}

// A reader keeps the contents it took even while the window thread changes the list.
TEST(MessageListTest, ASnapshotStaysAsItWasTaken)
{
    source::MessageList list;
    list.Assign({EntryFor("a.eml")});
    const source::MessageList::Snapshot before = list.Read();
    list.Assign({EntryFor("a.eml"), EntryFor("b.eml")});
    list.Clear();
    ASSERT_EQ(before->Entries.size(), 1u);
    EXPECT_EQ(before->Entries[0].Path(), "a.eml");
}

// Readers on other threads see the list wholly before or after each change: always a prefix of
// the sequence the window thread is building, never a torn one, and a size that belongs with it.
TEST(MessageListTest, ReadersOnOtherThreadsSeeConsistentLists)
{
    constexpr int kEntries = 200;
    source::MessageList list;
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    // Entry i is named after its own index, so a list is a proper prefix exactly when each path
    // equals its position. An empty list passes.
    const auto checkPrefix = [&](const Paths& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (paths[i] != std::to_string(i)) ++badReads;
        }
    };
    std::thread reader([&] {
        while (!done) {
            const source::MessageList::Snapshot seen = list.Read();
            Paths paths;
            for (const source::MessageEntry& entry : seen->Entries) paths.push_back(entry.Path());
            checkPrefix(paths);
            // Unsized lists of any length total 0, while the sized list has 200 entries of size 1.
            // A total of 200 beside fewer paths, or any other total, means that size and entries
            // came from different states.
            const bool sizeFits = seen->MaildropSize == 0 ||
                                  (seen->MaildropSize == kEntries && paths.size() == kEntries);
            if (!sizeFits) ++badReads;
            // Paths reads the list afresh and may see a later state than the snapshot, so it is
            // checked on its own and not compared with it.
            checkPrefix(list.Paths());
        }
    });
    for (int round = 0; round < 50; ++round) {
        list.Clear();
        std::vector<source::MessageEntry> growing;
        for (int i = 0; i < kEntries; ++i) {
            growing.push_back(EntryFor(std::to_string(i)));
            // The vector is passed as a copy because it goes on growing, giving the reader lists
            // of 1 up to 200 entries.
            list.Assign(growing);
        }
        std::vector<source::MessageEntry> sized;
        for (int i = 0; i < kEntries; ++i) sized.push_back(EntryFor(std::to_string(i), 1));
        list.Assign(std::move(sized));
    }
    // The flag has to be set before the join, or the reader would loop forever; after the join the
    // count of bad reads is final.
    done = true;
    reader.join();
    EXPECT_EQ(badReads, 0);
    const source::MessageList::Snapshot last = list.Read();
    EXPECT_EQ(last->Entries.size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(last->MaildropSize, kEntries);
}

}  // namespace
