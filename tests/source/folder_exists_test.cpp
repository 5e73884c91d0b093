/*
 * Checks source::FolderExists, which says whether a path names a folder, links followed. SetUp
 * builds one small tree with a folder, a file, and links to both, to nothing and to itself, and
 * the tests ask about paths in it. Failed lookups split in two: those that show nothing is there
 * answer no, while a refusal for lack of permission answers yes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "source/folder_scan.h"
#include "tests/source/child_process.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using sourcetest::MakeFolder;
using sourcetest::MakeLink;

class FolderExistsTest : public testing::Test {
protected:
    void SetUp() override
    {
        MakeFolder(Root() / "dir");
        temp_.Write("file.eml", "x");
        MakeLink("dir", Root() / "link-to-dir");
        MakeLink("file.eml", Root() / "link-to-file");
        MakeLink("missing", Root() / "dangling");
        // A link to itself, so that following it can only end in an error.
        MakeLink("loop", Root() / "loop");
    }

    std::filesystem::path Root() const { return temp_.Path(); }
    std::string At(const std::string& relative) const { return (Root() / relative).string(); }

    testsupport::TempDir temp_;
};

TEST_F(FolderExistsTest, AnswersByWhatThePathNames)
{
    // The 300-byte name is over the 255 bytes Linux file systems commonly allow for one name. In
    // the row with a NUL, a path cut there would name the existing "dir" and wrongly give true.
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {At("dir"), true},
        {At("dir") + "/", true},
        {At("link-to-dir"), true},
        {At("link-to-dir") + "/", true},
        {At("file.eml"), false},
        {At("link-to-file"), false},
        {At("missing"), false},
        {At("dangling"), false},
        {At("loop"), false},                     // ELOOP
        {At("file.eml") + "/x", false},          // ENOTDIR
        {At(std::string(300, 'n')), false},      // ENAMETOOLONG
        {"", false},
        {At("dir") + std::string(1, '\0') + "x", false},
        {"/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(source::FolderExists(c.path), c.exists);
    }
}

TEST_F(FolderExistsTest, RelativePathIsTakenFromTheCurrentDirectory)
{
    // Must be a named object: a temporary would change the directory back at the end of this
    // statement.
    const sourcetest::CurrentDirectory inRoot(Root());
    EXPECT_TRUE(source::FolderExists("."));
    EXPECT_TRUE(source::FolderExists("dir"));
    EXPECT_FALSE(source::FolderExists("file.eml"));
}

// A folder that may not be looked into still exists; only "not there" answers no.
TEST_F(FolderExistsTest, AccessDeniedCountsAsExisting)
{
    // Makes "closed" on the way to "inner"; "none" is left out on purpose.
    MakeFolder(Root() / "closed" / "inner");
    ::chmod(At("closed").c_str(), 0);
    // Without search permission on "closed" the child cannot tell "inner" from "none", so both
    // answers are "yes". Root would see the difference, hence the child.
    const auto answers = sourcetest::RunInChild(sourcetest::BecomeOrdinaryUser, [this] {
        return std::vector<std::string>{source::FolderExists(At("closed/inner")) ? "yes" : "no",
                                        source::FolderExists(At("closed/none")) ? "yes" : "no"};
    });
    if (!answers) GTEST_SKIP() << "cannot give up root rights here";
    EXPECT_EQ(*answers, (std::vector<std::string>{"yes", "yes"}));
}

}  // namespace
