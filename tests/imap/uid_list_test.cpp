// UIDs and flags kept in the state folder across runs: real files changed between two runs, the
// lists read back, one list kept by two front ends at once.

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "base/unique_fd.h"
#include "imap/mailbox_store.h"
#include "imap/message_key.h"
#include "imap/uid_list.h"
#include "source/mail_file.h"
#include "source/mbox_index.h"
#include "source/mbox_message.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Given to ReadHeaderFlags as its stop question: answering false each time lets the reading run to
// the last message.
const std::function<bool()> kNeverStop = [] { return false; };

// The entries as the check before serving lists them: each file's unique-id names its path
// below the folder, its size and its time.
std::vector<source::MessageEntry> EntriesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) files.push_back(item.path());
    }
    // Directory iteration has no fixed order, and a new list numbers messages in the order they
    // are listed. Sorting by path makes the UIDs expected below the same on any file system:
    // Box/cur/three, Box/cur/two, Box/new/one.
    std::sort(files.begin(), files.end());
    // One root object is shared by the places of all the entries, each of which adds only its path
    // below the folder.
    const auto root = std::make_shared<const source::FolderRoot>(folder.string());
    std::vector<source::MessageEntry> entries;
    for (const fs::path& file : files) {
        struct stat status {};
        ::stat(file.c_str(), &status);
        // "Notes/a.eml" with the 14 bytes MakeArchive writes gives "Notes/a.eml 14 " and then
        // seconds, a dot and nanoseconds. An edit that changes the size therefore changes the id
        // even when the clock has not moved on, and a rename changes it through the path.
        const std::string id = file.lexically_relative(folder).generic_string() + " " +
                               std::to_string(status.st_size) + " " +
                               std::to_string(status.st_mtim.tv_sec) + "." +
                               std::to_string(status.st_mtim.tv_nsec);
        // A Maildir's messages lie in its cur/ and new/.
        const std::string folderName = file.parent_path().filename().string();
        const source::FilePlace place{root, file.lexically_relative(folder).generic_string()};
        // Only the name of the directory that holds the file decides: Box/new/one becomes a
        // Maildir message, Notes/a.eml a plain mail file.
        std::shared_ptr<const source::MessageSource> listed =
            folderName == "cur" || folderName == "new"
                ? std::make_shared<source::MaildirMessageSource>(file.string(), place)
                : std::make_shared<source::MailFileSource>(file.string(), place);
        entries.push_back({std::move(listed), 10, id});
    }
    return entries;
}

// What one run ends up with, keyed by path so that two runs can be compared whatever order their
// entries come in. UIDs are unique within a mailbox only: Box/cur/three and Notes/a.eml both have
// 1.
struct Served {
    std::vector<imap::Mailbox> mailboxes;
    // By the file's path below the folder.
    std::map<std::string, std::uint32_t> uids;
    std::map<std::string, imap::FlagSet> flags;
    std::map<std::string, std::uint32_t> validities;  // by mailbox
};

// Plays one start of the server: lists the folder, groups the entries into mailboxes and has
// KeepUids number them from the state folder. Nothing is carried over in memory, so what a second
// call on the same two folders still knows came from the state folder or the archive itself.
Served Serve(const fs::path& folder, const fs::path& state)
{
    Served served{imap::MailboxesOf(EntriesOf(folder)), {}, {}, {}};
    const std::vector<std::string> problems =
        imap::KeepUids(served.mailboxes, state, folder.string());
    // The message after << is evaluated only when the expectation fails, so front() is not reached
    // while the vector is empty.
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const imap::Mailbox& mailbox : served.mailboxes) {
        served.validities[mailbox.Name] = mailbox.UidValidity;
        // IMAP wants UIDs to rise with the position in the mailbox. A new file whose path sorts
        // first must still come last: Box/cur/aaa gets UID 4 and has to stand behind 1, 2 and 3.
        EXPECT_TRUE(std::is_sorted(mailbox.Uids.begin(), mailbox.Uids.end())) << mailbox.Name;
        EXPECT_EQ(mailbox.Uids.size(), mailbox.Count());
        for (std::size_t i = 0; i < mailbox.Count(); ++i) {
            // Entry(i), Uids[i] and Flags[i] describe the same message, so an entry moved without
            // its UID would show here as a wrong number for its path.
            const std::string path =
                fs::path(mailbox.Entry(i).Path()).lexically_relative(folder).generic_string();
            served.uids[path] = mailbox.Uids[i];
            served.flags[path] = mailbox.Flags[i];
        }
    }
    return served;
}

// Creates the missing parent folders and replaces whatever the file held. The stream is a
// temporary, so it is flushed and closed before the function returns and a following stat or read
// sees all the bytes.
void Write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A Maildir "Box" and a folder "Notes" of .eml files; the first run numbers them in path order.
void MakeArchive(const fs::path& folder)
{
    // Paths, not subjects, decide the first numbers: three gets UID 1, two gets 2 and one gets 3
    // in Box; a.eml gets 1 and b.eml 2 in Notes.
    Write(folder / "Box/cur/three:2,", "Subject: 3\n\nc\n");
    Write(folder / "Box/cur/two:2,S", "Subject: 2\n\nb\n");
    Write(folder / "Box/new/one", "Subject: 1\n\na\n");
    fs::create_directories(folder / "Box/tmp");
    Write(folder / "Notes/a.eml", "Subject: a\n\na\n");
    Write(folder / "Notes/b.eml", "Subject: b\n\nb\n");
}

// Each case makes three runs over one state folder: one to number the archive, one after the
// change, and one more to show that the result of the second was stored and is stable.
TEST(KeptUids, ChangedArchiveKeepsTheUidsOfMessagesThatStay)
{
    struct Case {
        const char* name;
        // Alters the archive between the first and the second run; its argument is the archive
        // folder, not the state folder.
        std::function<void(const fs::path&)> change;
        std::map<std::string, std::uint32_t> expected;
        // The next UID to be given, by mailbox. It must lie above every UID ever given, also those
        // of messages now gone.
        std::map<std::string, std::uint32_t> uidNext;
    };
    const std::vector<Case> cases = {
        {"nothing changed",
         [](const fs::path&) {},
         {{"Box/cur/three:2,", 1},
          {"Box/cur/two:2,S", 2},
          {"Box/new/one", 3},
          {"Notes/a.eml", 1},
          {"Notes/b.eml", 2}},
         {{"Box", 4}, {"Notes", 3}}},
        {"flags changed by a rename, a message moved from new to cur",
         [](const fs::path& f) {
             // The path, and with it the unique-id, changes here, yet UID 2 must stay. So a
             // Maildir message cannot be recognised by the letters after ":2," nor, as the next
             // rename shows, by whether it lies in new/ or cur/.
             fs::rename(f / "Box/cur/two:2,S", f / "Box/cur/two:2,FRS");
             fs::rename(f / "Box/new/one", f / "Box/cur/one:2,S");
         },
         {{"Box/cur/three:2,", 1},
          {"Box/cur/two:2,FRS", 2},
          {"Box/cur/one:2,S", 3},
          {"Notes/a.eml", 1},
          {"Notes/b.eml", 2}},
         {{"Box", 4}, {"Notes", 3}}},
        {"a message added comes after every earlier one",
         [](const fs::path& f) {
             // Both new files sort before the old ones by path, so numbering again by path would
             // shift the rest. Instead they take the next free numbers, 4 in Box and 3 in Notes.
             Write(f / "Box/cur/aaa:2,", "Subject: new\n\nn\n");
             Write(f / "Notes/0.eml", "Subject: new\n\nn\n");
         },
         {{"Box/cur/aaa:2,", 4},
          {"Box/cur/three:2,", 1},
          {"Box/cur/two:2,S", 2},
          {"Box/new/one", 3},
          {"Notes/0.eml", 3},
          {"Notes/a.eml", 1},
          {"Notes/b.eml", 2}},
         {{"Box", 5}, {"Notes", 4}}},
        {"a removed message leaves a gap that is not filled again",
         [](const fs::path& f) {
             // Box loses its lowest UID and Notes its highest. The second is the harder one: b.eml
             // had 2, the largest left is 1, and c.eml must still get 3, which works only if the
             // next UID is stored and not worked out from the messages present.
             fs::remove(f / "Box/cur/three:2,");
             fs::remove(f / "Notes/b.eml");
             Write(f / "Notes/c.eml", "Subject: c\n\nc\n");
         },
         {{"Box/cur/two:2,S", 2}, {"Box/new/one", 3}, {"Notes/a.eml", 1}, {"Notes/c.eml", 3}},
         {{"Box", 4}, {"Notes", 4}}},
        {"a Maildir name in both cur and new: each keeps a UID of its own in every run",
         [](const fs::path& f) { Write(f / "Box/cur/one:2,S", "Subject: 1\n\na\n"); },
         {{"Box/cur/three:2,", 1},
          {"Box/cur/two:2,S", 2},
          {"Box/cur/one:2,S", 3},
          {"Box/new/one", 4},
          {"Notes/a.eml", 1},
          {"Notes/b.eml", 2}},
         {{"Box", 5}, {"Notes", 3}}},
        {"an edited file is a new message",
         [](const fs::path& f) { Write(f / "Notes/a.eml", "Subject: a\n\na, edited\n"); },
         {{"Box/cur/three:2,", 1},
          {"Box/cur/two:2,S", 2},
          {"Box/new/one", 3},
          {"Notes/a.eml", 3},
          {"Notes/b.eml", 2}},
         {{"Box", 4}, {"Notes", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case, so that numbering starts at 1 again and no list is left
        // from the case before.
        const testsupport::TempDir folder;
        const testsupport::TempDir state;
        MakeArchive(folder.Path());
        const Served first = Serve(folder.Path(), state.Path());
        c.change(folder.Path());
        const Served second = Serve(folder.Path(), state.Path());
        // Where a Maildir name is in both cur/ and new/, the listing reaches cur/one first, so it
        // takes over UID 3 and new/one gets 4. The edited a.eml gives up 1 and gets 3, since 2
        // still belongs to b.eml.
        EXPECT_EQ(second.uids, c.expected);
        // A changed UIDVALIDITY tells clients to throw away all they have cached for the mailbox,
        // so an ordinary change to the archive must not cause one.
        EXPECT_EQ(second.validities, first.validities);
        for (const imap::Mailbox& mailbox : second.mailboxes) {
            // INBOX is offered empty when no message lies at the top.
            if (mailbox.Name == "INBOX" && mailbox.Count() == 0) continue;
            // at() throws for a mailbox the case does not name, so an unexpected extra mailbox
            // fails the test too.
            EXPECT_EQ(mailbox.UidNext, c.uidNext.at(mailbox.Name)) << mailbox.Name;
        }
        // A run that sees the same files again agrees with the one before.
        EXPECT_EQ(Serve(folder.Path(), state.Path()).uids, c.expected);
    }
}

// Spoils a stored list in one way per case and checks that it is given up as a whole: the UIDs
// start again at 1 and the new UIDVALIDITY tells clients that the old ones no longer count.
TEST(KeptUids, ListThatCannotBeTrustedStartsAnewWithAnotherUidValidity)
{
    struct Case {
        const char* name;
        std::function<std::string(std::string)> spoil;
    };
    // Replaces the first match only. If the text is not found, find returns npos and replace
    // throws, so a change in the list's format fails the test instead of leaving the list
    // unspoilt.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::vector<Case> cases = {
        {"cut short", [&](std::string text) { return replaced(std::move(text), "end\n", ""); }},
        {"of another folder",
         [&](std::string text) { return replaced(std::move(text), "folder ", "folder /else"); }},
        {"UIDs out of order",
         [&](std::string text) { return replaced(std::move(text), "\n2 ", "\n1 "); }},
        {"a UID beyond the next",
         [&](std::string text) { return replaced(std::move(text), "next 3", "next 2"); }},
        {"not a list", [](std::string) { return std::string("\x01\x02garbage"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const testsupport::TempDir state;
        Write(folder.Path() / "a.eml", "Subject: a\n\na\n");
        Write(folder.Path() / "b.eml", "Subject: b\n\nb\n");
        Serve(folder.Path(), state.Path());
        // Both files lie at the top of the folder, so their list is INBOX's. The object is built
        // only to learn the file's path, and must get the same state folder, archive folder and
        // mailbox name as the run did.
        const fs::path list = imap::UidList(state.Path(), folder.Path().string(), "INBOX").File();
        std::ifstream in(list, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        in.close();
        // A value no new list can have, so that a new one shows.
        text =
            replaced(text,
                     text.substr(text.find("validity "),
                                 text.find('\n', text.find("validity ")) - text.find("validity ")),
                     "validity 7");
        // Validity 7 is set before the spoiling, so the written list is wrong only in the way the
        // case names, and a 7 in the next run would mean that the list was believed.
        Write(list, c.spoil(text));
        const Served again = Serve(folder.Path(), state.Path());
        EXPECT_NE(again.validities.at("INBOX"), 7u);
        // The same files in the same path order get the same numbers as before, which is why the
        // UIDs alone could not show that the list was begun anew.
        EXPECT_EQ(again.uids, (std::map<std::string, std::uint32_t>{{"a.eml", 1}, {"b.eml", 2}}));
    }
}

TEST(KeptUids, FlagsComeFromMaildirNames)
{
    using namespace imap;
    // After ":2," the Maildir letters mean D draft, F flagged, P passed on (forwarded), R replied
    // (answered), S seen and T trashed (deleted). So "DPT" gives kDraft, kForwarded and kDeleted.
    const std::vector<std::pair<std::string, FlagSet>> cases = {
        {"1700000000.M1P2.host:2,S", kSeen},
        {"1700000000.M1P2.host:2,FRS", kFlagged | kAnswered | kSeen},
        {"1700000000.M1P2.host:2,DPT", kDraft | kForwarded | kDeleted},
        {"1700000000.M1P2.host:2,", 0},
        {"1700000000.M1P2.host:2,Sa", kSeen},  // a keyword letter is not a flag
        {"1700000000.M1P2.host", 0},           // in new/: no info yet
        {"name:1,S", 0},                       // an experimental info, not flags
    };
    for (const auto& [name, flags] : cases) EXPECT_EQ(MaildirFlagsOf(name), flags) << name;
}

// Flags a client has stored replace those in the file name altogether, while a message no client
// has touched keeps following its name.
TEST(KeptUids, StoredFlagsOutliveTheRunAndWinOverTheArchives)
{
    const testsupport::TempDir folder;
    const testsupport::TempDir state;
    MakeArchive(folder.Path());
    Served first = Serve(folder.Path(), state.Path());
    EXPECT_EQ(first.flags.at("Box/cur/two:2,S"), imap::kSeen);
    EXPECT_EQ(first.flags.at("Box/new/one"), 0);
    {
        // The store lives in a block of its own, so it is gone before the second run; what that
        // run finds was written by Save.
        imap::MailboxStore store(first.mailboxes);
        const std::size_t box = *store.Find("Box");
        // Entries in UID order: three, two, one.
        store.SetFlags(box, 1, imap::kFlagged);
        // Positions count from 0, so 2 is the message "one" with UID 3. SetFlags replaces the
        // whole set: "two" had kSeen from its name and is left with kFlagged alone.
        store.SetFlags(box, 2, imap::kSeen | imap::kAnswered);
        store.Save(box);
    }
    // The new name has an empty flag part, which read by itself would mean no flags. The stored
    // kSeen and kAnswered must win, and must be found again although the path has changed.
    fs::rename(folder.Path() / "Box/new/one", folder.Path() / "Box/cur/one:2,");
    const Served second = Serve(folder.Path(), state.Path());
    EXPECT_EQ(second.flags.at("Box/cur/two:2,S"), imap::kFlagged);
    EXPECT_EQ(second.flags.at("Box/cur/one:2,"), imap::kSeen | imap::kAnswered);
    EXPECT_EQ(second.flags.at("Box/cur/three:2,"), 0);
}

// Flags stored one save at a time are added to the list, not written with all of it; the next
// run reads them back, the last for a UID winning, and folds them into the list. A record a crash
// cut short loses only itself; a list whose keys are unchanged and holds nothing added is left
// as it is.
TEST(KeptUids, FlagsStoredOneByOneOutliveARestartAndACrashLosesOnlyTheRecordCutShort)
{
    using namespace imap;
    const struct {
        const char* name;
        std::string cutShort;  // what a crash left at the list's end between two saves
    } cases[] = {
        {"no crash", ""},
        {"a record without its line break", "flags 4 1"},
        {"half a record", "fla"},
        {"a record without its flags", "flags 4\n"},
        {"a record for a UID the list has not", "flags 99 1\n"},
    };
    std::vector<std::string> named;
    // Key 7 holds a percent sign and a line break. In a list kept as lines these must not end or
    // alter the record, or the key would not match in the next run and would lose its UID and
    // flags.
    for (int i = 0; i < 12; ++i) named.push_back("key " + std::to_string(i) + (i == 7 ? " 100%\r\n" : ""));
    // The views point into the strings of named, so they are taken only once that vector is
    // complete.
    const std::vector<std::string_view> keys(named.begin(), named.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir state;
        const UidList list(state.Path(), "/archive", "INBOX");
        const KeptUids first = list.Assign(keys);
        ASSERT_EQ(first.Uids.size(), keys.size());
        list.Store({{first.Uids[2], kSeen}});
        // UID 2 of this call's list already has a record from the Store before; the later one must
        // win, giving kSeen and kAnswered together.
        list.Store({{first.Uids[7], kFlagged}, {first.Uids[2], kSeen | kAnswered}});
        // Appends raw bytes behind the records of the first two saves, as a write that broke off
        // would leave them.
        std::ofstream(list.File(), std::ios::binary | std::ios::app) << c.cutShort;
        // This save meets the broken end. Were it simply appended to "flags 4 1", the two records
        // would run together on one line and kDraft would be lost along with the torn one.
        list.Store({{first.Uids[11], kDraft}});

        // A new object for the same list stands for the restarted program and has only the file to
        // go by.
        const KeptUids again = UidList(state.Path(), "/archive", "INBOX").Assign(keys);
        EXPECT_EQ(again.Validity, first.Validity);
        EXPECT_EQ(again.Next, first.Next);
        EXPECT_EQ(again.Uids, first.Uids);
        // An empty optional means that no client stored flags, which differs from a stored 0.
        // Index 3 stays empty in all cases: its UID is 4, and the torn "flags 4 1" must not count
        // although it looks whole.
        std::vector<std::optional<FlagSet>> expected(keys.size());
        expected[2] = kSeen | kAnswered;
        expected[7] = kFlagged;
        expected[11] = kDraft;
        EXPECT_EQ(again.Stored, expected);

        std::ifstream in(list.File(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // A file that ends with the "end" line again shows that the added records were folded in
        // by Assign and no longer trail the list.
        EXPECT_TRUE(text.ends_with("\nend\n")) << text;
        struct stat folded{};
        ASSERT_EQ(::stat(list.File().c_str(), &folded), 0);
        EXPECT_EQ(UidList(state.Path(), "/archive", "INBOX").Assign(keys).Stored, expected);
        struct stat kept{};
        ASSERT_EQ(::stat(list.File().c_str(), &kept), 0);
        // A list replaced by a newly written file would have another inode number, so the same
        // number before and after shows that the last Assign left the file in place.
        EXPECT_EQ(kept.st_ino, folded.st_ino) << "an unchanged list was written again";
    }
}

// A list far larger than one read of it: lines and keys that straddle the pieces it is read in,
// a key longer than a piece, flags appended after it; then an archive changed in its middle.
TEST(KeptUids, ListLargerThanOneReadKeepsItsUidsAndFlags)
{
    using namespace imap;
    const struct {
        const char* name;
        std::size_t count;
        // A value equal to count matches no index in the loop below, so the first case has no long
        // key.
        std::size_t longKeyAt;  // the index of a 200,000-byte key; count for none
    } cases[] = {
        {"many short keys", 30000, 30000},
        {"a key longer than a read", 50, 17},
        {"a key longer than a read at the end", 50, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> named;
        // The index is part of each key, which keeps the keys distinct. Where i % 1000 is 3 the
        // key also has a percent sign and a line break, so such keys turn up throughout the long
        // list.
        for (std::size_t i = 0; i < c.count; ++i)
            named.push_back(i == c.longKeyAt ? std::string(200000, 'k') + std::to_string(i)
                                             : "eml/folder " + std::to_string(i % 97) + "/" + std::to_string(i) +
                                                   (i % 1000 == 3 ? "%\r\n" : "") + ".eml 1234 1700000000");
        std::vector<std::string_view> keys(named.begin(), named.end());
        const testsupport::TempDir state;
        const KeptUids first = UidList(state.Path(), "/archive", "INBOX").Assign(keys);
        ASSERT_EQ(first.Uids.size(), c.count);
        // Last but one: index 29998, or 48 of 50. In the last case that is the message just before
        // the 200,000-byte key.
        const std::size_t flagged = c.count - 2;
        UidList(state.Path(), "/archive", "INBOX").Store({{first.Uids[flagged], kFlagged}});

        const KeptUids again = UidList(state.Path(), "/archive", "INBOX").Assign(keys);
        EXPECT_EQ(again.Validity, first.Validity);
        EXPECT_EQ(again.Uids, first.Uids);
        std::vector<std::optional<FlagSet>> expected(c.count);
        expected[flagged] = kFlagged;
        EXPECT_EQ(again.Stored, expected);

        // One key gone from the middle, one new at the end: the others keep their UIDs.
        const std::size_t gone = c.count / 2;
        // The gap lies before the flagged message, which moves down by one, from 48 to 47 in a
        // list of 50. Flags matched by position and not by message would now be off by one.
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(gone));
        named.push_back("new.eml 1 1");
        keys.push_back(named.back());
        const KeptUids changed = UidList(state.Path(), "/archive", "INBOX").Assign(keys);
        EXPECT_EQ(changed.Validity, first.Validity);
        std::vector<std::uint32_t> stayed = first.Uids;
        stayed.erase(stayed.begin() + static_cast<std::ptrdiff_t>(gone));
        // With 50 keys, index 25 and its UID 26 go, the others keep their numbers, and the new key
        // gets 51, which makes 52 the next.
        stayed.push_back(first.Next);
        EXPECT_EQ(changed.Uids, stayed);
        EXPECT_EQ(changed.Stored[flagged - 1], kFlagged);
        EXPECT_EQ(changed.Next, first.Next + 1);
        EXPECT_EQ(UidList(state.Path(), "/archive", "INBOX").Assign(keys).Uids, stayed);
    }
}

// Two threads read and add to one list file at the same time. Neither may see other UIDs or
// another UIDVALIDITY than the run before them gave, as would happen if one read a half-written
// list and began a new one.
TEST(KeptUids, TwoFrontEndsKeepingOneListAtOnceAgree)
{
    const testsupport::TempDir folder;
    const testsupport::TempDir state;
    MakeArchive(folder.Path());
    const Served reference = Serve(folder.Path(), state.Path());
    // The first mailbox holding at least the two messages the front ends flag (INBOX is empty).
    const auto held = std::find_if(reference.mailboxes.begin(), reference.mailboxes.end(),
                                   [](const imap::Mailbox& m) { return m.Count() >= 2; });
    // Stops the test here if no mailbox fits, since held is dereferenced next.
    ASSERT_NE(held, reference.mailboxes.end());
    const imap::Mailbox& box = *held;
    std::vector<std::string> named;
    // The keys must be the ones KeepUids stored for these messages; with others, Assign would hand
    // out new UIDs and the comparison in the threads would fail.
    for (std::size_t i = 0; i < box.Count(); ++i) named.push_back(imap::MessageKeyOf(box.Entry(i)));
    const std::vector<std::string_view> keys(named.begin(), named.end());
    // One slot for each thread, so no lock is needed. A slot stays empty as long as the UIDs and
    // the validity agree, and otherwise holds the last UIDs that came with a mismatch.
    std::vector<std::vector<std::uint32_t>> seen(2);
    std::vector<std::thread> frontEnds;
    for (std::size_t f = 0; f < 2; ++f) {
        // f is captured by value because the loop goes on counting while the thread runs. The rest
        // is captured by reference and lives until both threads are joined.
        frontEnds.emplace_back([&, f] {
            // Each thread has its own object, so the two meet only in the file, as separate
            // programs would.
            const imap::UidList list(state.Path(), folder.Path().string(), box.Name);
            for (int round = 0; round < 50; ++round) {
                const imap::KeptUids kept = list.Assign(keys);
                if (kept.Uids != box.Uids || kept.Validity != box.UidValidity) seen[f] = kept.Uids;
                // Each thread flags its own message, so a record is added on one side while the
                // other may be reading the list or folding records into it.
                list.Store({{box.Uids[f], imap::kFlagged}});
            }
        });
    }
    for (std::thread& frontEnd : frontEnds) frontEnd.join();
    EXPECT_TRUE(seen[0].empty());
    EXPECT_TRUE(seen[1].empty());
    const Served after = Serve(folder.Path(), state.Path());
    EXPECT_EQ(after.uids, reference.uids);
    EXPECT_EQ(after.validities, reference.validities);
}

// The entries of an mbox file as the check lists them: each message's unique-id names its place.
std::vector<source::MessageEntry> MboxEntriesOf(const fs::path& file)
{
    const base::UniqueFd descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const source::MboxIndex index = source::IndexMbox(descriptor.Get());
    // What the messages have in common, their file and its kind of line end, is held once and
    // shared by all their sources.
    const auto shared = std::make_shared<const source::MboxFile>(
        source::MboxFile{file.string(), source::FilePlace::Alone(file.string()), index.CrLineEnds});
    std::vector<source::MessageEntry> entries;
    for (std::size_t i = 0; i < index.Messages.size(); ++i) {
        source::MessageEntry entry;
        entry.Source = std::make_shared<source::MboxMessageSource>(shared, index.Messages[i],
                                                                   static_cast<int>(i) + 1);
        // The source has to be set first, because both the unique-id and the identity are taken
        // from it.
        entry.UniqueId = "box " + entry.Source->PlaceInFile();
        // Opens the message as the check would and notes its identity, by which a later reading
        // can tell whether the file is still the one that was listed.
        entry.SetIdentity(entry.Source->Open()->Identity());
        entries.push_back(std::move(entry));
    }
    return entries;
}

TEST(KeptUids, FlagsComeFromMboxHeadersUnlessAClientStoredOthers)
{
    using namespace imap;
    struct Case {
        const char* header;
        FlagSet flags;
    };
    // R in Status means read, while O gives no flag. Header names match in any case, and two
    // X-Status lines add up. X-Mozilla-Status is a hexadecimal bit set: 1005 is 1000 forwarded, 4
    // flagged and 1 read; 000a is 8 deleted and 2 answered.
    const std::vector<Case> cases = {
        {"Status: RO\nX-Status: AF\n", kSeen | kAnswered | kFlagged},
        {"Status: O\n", 0},
        {"x-status: T\nX-STATUS: D\n", kDraft | kDeleted},
        {"X-Mozilla-Status: 1005\n", kSeen | kFlagged | kForwarded},
        {"X-Mozilla-Status: 000a\n", kAnswered | kDeleted},
        {"X-Mozilla-Status: zz01\n", 0},  // not hexadecimal: no flags
        {"X-Unrelated: R\n", 0},
    };
    std::string mbox;
    for (const Case& c : cases) {
        // The blank line after the case's header ends the header block, so the Status line behind
        // it belongs to the body. If it were read, messages expected to have no flags would turn
        // up as seen.
        mbox += "From someone@example.org Mon Jan  1 00:00:00 2024\nSubject: s\n" +
                std::string(c.header) + "\nStatus: R in the body is no flag\n\n";
    }
    const testsupport::TempDir folder;
    const testsupport::TempDir state;
    Write(folder.Path() / "box.mbox", mbox);
    std::vector<Mailbox> mailboxes =
        MailboxesOf(MboxEntriesOf(folder.Path() / "box.mbox"));
    ASSERT_TRUE(KeepUids(mailboxes, state.Path(), folder.Path().string()).empty());
    // INBOX, empty, and the mbox's mailbox.
    ASSERT_EQ(mailboxes.size(), 2u);
    // The test does not rely on which of the two mailboxes comes first.
    const std::size_t box = mailboxes[0].Name == "box" ? 0 : 1;
    ASSERT_EQ(mailboxes[box].Name, "box");
    ASSERT_EQ(mailboxes[box].Count(), cases.size());
    {
        MailboxStore store(mailboxes);
        // The flags of an mbox message stand in its headers, so they have to be read before Flags,
        // UnseenCount and FirstUnseen are asked.
        store.ReadHeaderFlags(box, kNeverStop);
        for (std::size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(store.Flags(box, i), cases[i].flags) << cases[i].header;
        // Two messages are \Seen by their headers, then one of them no more.
        EXPECT_EQ(store.UnseenCount(box), cases.size() - 2);
        // Message 0 had kSeen, kAnswered and kFlagged from its headers and keeps only kDraft. Of
        // the seven messages 0 and 3 were seen, so the unseen count goes from 5 to 6.
        store.SetFlags(box, 0, kDraft);
        EXPECT_EQ(store.UnseenCount(box), cases.size() - 1);
        // The result counts from 1, as IMAP message numbers do: the message at index 0 is now
        // unseen and is number 1.
        EXPECT_EQ(store.FirstUnseen(box), 1u);
        store.Save(box);
    }
    mailboxes = MailboxesOf(MboxEntriesOf(folder.Path() / "box.mbox"));
    ASSERT_TRUE(KeepUids(mailboxes, state.Path(), folder.Path().string()).empty());
    MailboxStore store(mailboxes);
    // The headers in the file still say that message 0 is seen; reading them must not overwrite
    // the kDraft a client stored, while message 3, never stored, gets its header flags again.
    store.ReadHeaderFlags(box, kNeverStop);
    EXPECT_EQ(store.Flags(box, 0), kDraft);
    EXPECT_EQ(store.Flags(box, 3), cases[3].flags);
}

// A bridge stopping while the first SELECT reads the flags of a large mbox: the reading ends at
// the next message, and a later SELECT (of a bridge started again) reads them all.
TEST(KeptUids, ReadingMboxFlagsEndsWhenTheBridgeStops)
{
    using namespace imap;
    std::string mbox;
    for (int i = 0; i < 50; ++i)
        mbox += "From someone@example.org Mon Jan  1 00:00:00 2024\nSubject: " + std::to_string(i) +
                "\nStatus: RO\n\nbody\n\n";
    const testsupport::TempDir folder;
    Write(folder.Path() / "box.mbox", mbox);
    const std::vector<Mailbox> mailboxes =
        MailboxesOf(MboxEntriesOf(folder.Path() / "box.mbox"));
    const std::size_t box = mailboxes[0].Name == "box" ? 0 : 1;
    ASSERT_EQ(mailboxes[box].Count(), 50u);
    MailboxStore store(mailboxes);
    int asked = 0;
    // The stop question is answered with yes the third time. By then three messages have been
    // read, so 47 of the 50 still count as unseen, and false reports that the reading did not
    // finish.
    EXPECT_FALSE(store.ReadHeaderFlags(box, [&asked] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3) << "not asked between messages";
    EXPECT_EQ(store.UnseenCount(box), 47u);
    // A reading that was broken off must not pass for a finished one: this call has to get the
    // flags of the remaining 47.
    EXPECT_TRUE(store.ReadHeaderFlags(box, kNeverStop));
    EXPECT_EQ(store.UnseenCount(box), 0u);
    // With all flags read there is nothing left to stop, so the call succeeds even though the stop
    // question would say yes at once.
    EXPECT_TRUE(store.ReadHeaderFlags(box, [] { return true; })) << "read once only";
}

std::string Emlx(const std::string& message, const std::string& flags)
{
    // An .emlx file begins with the message's length in bytes on a line of its own; the property
    // list starts right after that many bytes. "Subject: 0", a blank line and "body" make 17.
    return std::to_string(message.size()) + "\n" + message +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
           "PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>date-received</key>\n\t<integer>1700000000</integer>\n" +
           flags + "</dict>\n</plist>\n";
}

TEST(KeptUids, FlagsComeFromEmlxPropertyListsOfTheFileTheCheckRead)
{
    using namespace imap;
    struct Case {
        const char* name;
        std::string flags;
        FlagSet expected;
    };
    // The flags number is a bit set: 1 read, 2 deleted, 4 answered, 16 flagged, 64 draft, 256
    // forwarded. 8468 is 8192 + 256 + 16 + 4, where 8192 yields no flag; 104 is 64 + 32 + 8, of
    // which only 64 counts.
    const std::vector<Case> cases = {
        {"read", "\t<key>flags</key>\n\t<integer>1</integer>\n", kSeen},
        {"answered, flagged, forwarded",
         "\t<key>flags</key>\n\t<integer>8468</integer>\n",  // 0x2114
         kAnswered | kFlagged | kForwarded},
        {"deleted and read", "<key>flags</key><integer>3</integer>", kDeleted | kSeen},
        {"draft, with the encrypted and recent bits that have no flag",
         "\t<key>flags</key>\n\t<integer>104</integer>\n",  // 0x68
         kDraft},
        {"no flags key", "\t<key>remote-id</key>\n\t<integer>7</integer>\n", 0},
        {"not an integer", "\t<key>flags</key>\n\t<string>1</string>\n", 0},
    };
    const testsupport::TempDir folder;
    std::vector<source::MessageEntry> entries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path file = folder.Path() / (std::to_string(i) + ".emlx");
        Write(file, Emlx("Subject: " + std::to_string(i) + "\n\nbody\n", cases[i].flags));
        source::MessageEntry entry;
        entry.Source = std::make_shared<source::MailFileSource>(file.string());
        entry.UniqueId = file.filename().string();
        entry.SetIdentity(entry.Source->Open()->Identity());
        entries.push_back(std::move(entry));
    }
    // Rewritten after the check: its flags are not the checked file's.
    const fs::path changed = folder.Path() / "changed.emlx";
    Write(changed, Emlx("Subject: c\n\nbody\n", cases[0].flags));
    entries.push_back(
        {std::make_shared<source::MailFileSource>(changed.string()), 10, "changed"});
    // The identity must be taken before the file is written again, so that it describes the
    // checked contents.
    entries.back().SetIdentity(entries.back().Source->Open()->Identity());
    // The new body is longer, so the file no longer fits the identity noted. Its property list
    // still says read; without the comparison the message would show kSeen instead of the expected
    // 0.
    Write(changed, Emlx("Subject: c\n\nanother body\n", cases[0].flags));
    // All the entries land in the first mailbox in the order they were added, so index i belongs
    // to case i and the rewritten file follows at cases.size().
    MailboxStore store(MailboxesOf(entries));
    store.ReadHeaderFlags(0, kNeverStop);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(store.Flags(0, i), cases[i].expected) << cases[i].name;
    EXPECT_EQ(store.Flags(0, cases.size()), 0) << "file changed after the check";
}

}  // namespace
