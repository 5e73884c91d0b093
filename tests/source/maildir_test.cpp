/*
 * Builds small Maildir trees in a temporary folder of each test's own and checks which folders
 * count as a Maildir and which of their entries are listed as messages. Three of the four tests
 * share the tree that MakeMaildir sets up, so an entry added there can change what they must
 * expect. A folder counts when both cur and new are folders. The listing gives the files of cur
 * and then those of new, without hidden names, subfolders, dead links, tmp or sub-Maildirs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "source/maildir.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class MaildirTest : public testing::Test {
protected:
    std::string At(const std::string& relative) const { return (temp_.Path() / relative).string(); }

    // A Maildir "Mail" with messages in cur/, new/ and tmp/, other entries that are no messages,
    // and a sub-Maildir ".Work".
    void MakeMaildir()
    {
        temp_.Write("Mail/cur/1700000000.1.host:2,S", "a");
        temp_.Write("Mail/cur/1700000001.2.host:2,RS", "b");
        temp_.Write("Mail/cur/.hidden", "not a message");
        sourcetest::MakeFolder(temp_.Path() / "Mail/cur/folder");
        temp_.Write("Mail/new/1700000002.3.host", "c");
        // A link's target is read from the folder the link lies in, so this one leads to a file in
        // Mail/cur and is listed under its own path in new. The next one leads nowhere and is left
        // out.
        sourcetest::MakeLink("../cur/1700000000.1.host:2,S", temp_.Path() / "Mail/new/linked");
        sourcetest::MakeLink("gone", temp_.Path() / "Mail/new/dangling");
        temp_.Write("Mail/tmp/1700000003.4.host", "being written");
        temp_.Write("Mail/dovecot-uidlist", "3 V1 N4\n");
        temp_.Write("Mail/.Work/cur/1700000004.5.host:2,", "d");
        sourcetest::MakeFolder(temp_.Path() / "Mail/.Work/new");
        sourcetest::MakeFolder(temp_.Path() / "Mail/.Work/tmp");
    }

    testsupport::TempDir temp_;
};

TEST_F(MaildirTest, FolderWithCurAndNew)
{
    MakeMaildir();
    sourcetest::MakeFolder(temp_.Path() / "OnlyCur/cur");
    sourcetest::MakeFolder(temp_.Path() / "CurIsAFile/new");
    temp_.Write("CurIsAFile/cur", "");
    // cur and new may be links, here both to one folder.
    sourcetest::MakeFolder(temp_.Path() / "Linked/real");
    sourcetest::MakeLink("real", temp_.Path() / "Linked/cur");
    sourcetest::MakeLink("real", temp_.Path() / "Linked/new");
    const struct {
        std::string folder;
        bool maildir;
    } cases[] = {
        {At("Mail"), true},      {At("Mail/.Work"), true}, {At("Mail") + "/", true},
        {At("Linked"), true},    {At("OnlyCur"), false},   {At("CurIsAFile"), false},
        {At("Mail/cur"), false}, {At("missing"), false},   {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(source::IsMaildir(c.folder), c.maildir);
    }
}

TEST_F(MaildirTest, MessagesAreTheFilesOfCurThenNew)
{
    MakeMaildir();
    const std::vector<std::string> files = source::MaildirMessageFiles(At("Mail"));
    // All paths of cur must come before the first of new; one that came later would land in fresh
    // and fail the comparison.
    const auto firstNew = std::find_if(files.begin(), files.end(), [](const std::string& path) {
        return path.find("/new/") != std::string::npos;
    });
    // The order within a folder is up to the file system, so each part is sorted by itself.
    std::vector<std::string> cur(files.begin(), firstNew), fresh(firstNew, files.end());
    std::sort(cur.begin(), cur.end());
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(cur, (std::vector<std::string>{At("Mail/cur/1700000000.1.host:2,S"),
                                             At("Mail/cur/1700000001.2.host:2,RS")}));
    EXPECT_EQ(fresh,
              (std::vector<std::string>{At("Mail/new/1700000002.3.host"), At("Mail/new/linked")}));
}

TEST_F(MaildirTest, SubMaildirHoldsOnlyItsOwnMessages)
{
    MakeMaildir();
    EXPECT_EQ(source::MaildirMessageFiles(At("Mail/.Work")),
              std::vector<std::string>{At("Mail/.Work/cur/1700000004.5.host:2,")});
}

TEST_F(MaildirTest, UnlistableOrMissingFoldersContributeNothing)
{
    temp_.Write("Half/new/1.host", "x");
    EXPECT_EQ(source::MaildirMessageFiles(At("Half")),
              std::vector<std::string>{At("Half/new/1.host")});
    EXPECT_TRUE(source::MaildirMessageFiles(At("missing")).empty());
}

}  // namespace
