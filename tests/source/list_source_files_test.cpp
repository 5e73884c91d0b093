/*
 * Checks source::ListSourceFiles, which lists the files of a folder that match a mask, with or
 * without its subfolders, and TrimFolderText, which cleans the folder text beforehand. Trees are
 * built in a temporary folder. Where order matters, the expected list is made by reading the same
 * folders with ReaddirNames, because the scan keeps the file system's order instead of sorting.
 * Tests that need lesser rights or limits run the scan in a forked child.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "source/folder_scan.h"
#include "tests/source/child_process.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using sourcetest::MakeFolder;
using sourcetest::MakeLink;
using sourcetest::ReaddirNames;
using Paths = std::vector<std::string>;

class ListSourceFilesTest : public testing::Test {
protected:
    std::filesystem::path Root() const { return temp_.Path(); }
    std::string At(const std::string& relative) const { return (Root() / relative).string(); }
    // The content does not matter to a listing. Tests name files in folders not yet made and rely
    // on temp_.Write to make them.
    void Write(const std::string& relative) const { temp_.Write(relative, "Subject: x\r\n\r\n"); }

    // The paths of the given folder's entries in its readdir order, formed as folder + "/" + name,
    // keeping only names for which keep holds.
    static Paths InReaddirOrder(const std::string& folder, const std::function<bool(const std::string&)>& keep)
    {
        Paths paths;
        for (const std::string& name : ReaddirNames(folder)) {
            if (keep(name)) paths.push_back(folder + "/" + name);
        }
        return paths;
    }

    testsupport::TempDir temp_;
};

// --- the argument tests -------------------------------------------------------------------------

TEST_F(ListSourceFilesTest, RefusesBadArgumentsWithTheirMessages)
{
    Write("mail/a.eml");
    const std::string mail = At("mail");
    const std::string pattern = "Invalid characters in search pattern";
    const std::string tooLong = "The specified path is too long";
    const std::string badPath = "Invalid characters in path";
    const std::string notFound = "The specified path was not found";
    // The longest folder still accepted: PATH_MAX counts the closing NUL, so with 4096 the text
    // may have 4095 bytes. It passes the length test and fails only as not found.
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'x');  // PATH_MAX - 1 bytes
    // Rows with two faults fix the order of the tests: mask first, then length, then characters,
    // and last whether the folder is there. Changing that order changes which message the user
    // sees.
    const struct {
        std::string folder;
        std::string mask;
        std::string message;
    } cases[] = {
        {mail, "", pattern},
        {mail, "   ", pattern},
        {mail, std::string("*.EML\0", 6), pattern},
        {mail, "*.E\x01ML", pattern},
        {mail, "*.E\x1fML", pattern},
        {mail, "*\"", pattern},
        {mail, "a/*.EML", pattern},
        {mail, "c:*.EML", pattern},
        {mail, "<*.EML", pattern},
        {mail, ">*.EML", pattern},
        {mail, "\\*.EML", pattern},
        {mail, "|*.EML", pattern},
        {At("missing"), "|", pattern},                     // the mask is tested first
        {longest + "x", "*.EML", tooLong},                 // PATH_MAX bytes
        {longest + std::string(1, '\0'), "*.EML", tooLong},  // length is tested before NUL
        {longest, "*.EML", notFound},
        {"", "*.EML", badPath},
        {" \t", "*.EML", badPath},
        {mail + std::string(1, '\0') + "x", "*.EML", badPath},
        {At("missing"), "*.EML", notFound},
        {At("mail/a.eml"), "*.EML", notFound},
    };
    for (const auto& c : cases) {
        // Only the first 80 bytes are shown, as some folders here are thousands of bytes long.
        SCOPED_TRACE("folder \"" + c.folder.substr(0, 80) + "\" mask \"" + c.mask + "\"");
        try {
            source::ListSourceFiles(c.folder, c.mask, true);
            // Reached only when the call did not throw.
            ADD_FAILURE() << "no error";
        } catch (const source::EScanError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST_F(ListSourceFilesTest, RelativeFolderIsMeasuredAgainstTheCurrentDirectory)
{
    const sourcetest::CurrentDirectory inRoot(Root());
    // With a 20-byte root and a limit of 4096 this is 4075. The relative name alone is under the
    // limit, but 20 + 1 + 4075 makes 4096, one byte too many, so the refusal proves that the
    // joined path is measured.
    const std::size_t free = PATH_MAX - Root().string().size() - 1;  // room left for "/" + folder
    try {
        source::ListSourceFiles(std::string(free, 'r'), "*.EML", false);
        ADD_FAILURE() << "no error";
    } catch (const source::EScanError& error) {
        EXPECT_STREQ(error.what(), "The specified path is too long");
    }
}

// On Linux these are ordinary file-name bytes, not path errors.
TEST_F(ListSourceFilesTest, AcceptsEveryByteButNulInTheFolder)
{
    // Several of these characters are refused in a mask but are fine in the folder.
    const std::string odd = "q\"<>|\x01\x1f:*?\\";
    Write(odd + "/a.eml");
    EXPECT_EQ(source::ListSourceFiles(At(odd), "*.EML", false), Paths{At(odd) + "/a.eml"});
}

// --- what is listed -----------------------------------------------------------------------------

TEST_F(ListSourceFilesTest, ListsMatchingFilesOnlyHiddenIncluded)
{
    for (const char* name : {"a.eml", "B.Eml", ".eml", ".hidden.EML", "a.emlx", "a.eml.bak", "note.txt"})
        Write(name);
    // The folder's own name fits the mask; it must not appear, and with subfolders off neither may
    // its file.
    Write("x.eml/inner.eml");
    const std::vector<std::string> listed = {"a.eml", "B.Eml", ".eml", ".hidden.EML"};
    const auto isListed = [&](const std::string& name) {
        return std::find(listed.begin(), listed.end(), name) != listed.end();
    };
    EXPECT_EQ(source::ListSourceFiles(Root().string(), "*.EML", false),
              InReaddirOrder(Root().string(), isListed));
}

TEST_F(ListSourceFilesTest, DirectoriesAreWalkedWhateverTheirNamesAndNeverListed)
{
    Write("x.eml/inner.eml");
    Write("plain/deep.eml");
    Write("plain/no.txt");
    const Paths listed = source::ListSourceFiles(Root().string(), "*.EML", true);
    // Sorted because this test is about which files are listed, not their order.
    Paths sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Paths{At("plain/deep.eml"), At("x.eml/inner.eml")}));
}

TEST_F(ListSourceFilesTest, EmptyFolderGivesNothing)
{
    MakeFolder(Root() / "empty");
    Write("other/a.txt");
    EXPECT_TRUE(source::ListSourceFiles(At("empty"), "*.EML", true).empty());
    // A folder that has files but none that match gives an empty list, not an error.
    EXPECT_TRUE(source::ListSourceFiles(At("other"), "*.EML", true).empty());
}

TEST_F(ListSourceFilesTest, NamesAreKeptAsBytes)
{
    const std::string latin1 = "caf\xE9.eml";           // not UTF-8
    const std::string utf8 = "\xC3\xA9t\xC3\xA9.EML";
    Write(latin1);
    Write(utf8);
    const Paths listed = source::ListSourceFiles(Root().string(), "*.EML", false);
    // Every entry is expected, byte for byte as readdir gives it, so converting the Latin-1 name
    // would show up here.
    EXPECT_EQ(listed, InReaddirOrder(Root().string(), [](const std::string&) { return true; }));
    // Two equal but empty lists would pass the line above.
    EXPECT_EQ(listed.size(), 2u);
}

// --- order --------------------------------------------------------------------------------------

class ScanOrderTest : public ListSourceFilesTest {
protected:
    // Enough names that the file system's order is most unlikely to be the sorted one.
    void SetUp() override
    {
        // Two levels of subfolders, m and n in it, stand among the files, so that a scan putting
        // files before folders, or the reverse, would most likely give another order.
        for (int i = 0; i < 20; ++i) Write("top/f" + std::to_string(i) + ".eml");
        for (int i = 0; i < 5; ++i) Write("top/m/b" + std::to_string(i) + ".eml");
        Write("top/m/n/deep.eml");
    }

    // Each entry of top in readdir order; m's own entries where m falls, n's where n falls in m.
    Paths ExpectedTicked() const
    {
        // Reads the real order on each call, so it must run after the tree is complete.
        Paths expected;
        for (const std::string& name : ReaddirNames(At("top"))) {
            if (name != "m") {
                expected.push_back(At("top/") + name);
                continue;
            }
            for (const std::string& inM : ReaddirNames(At("top/m")))
                expected.push_back(inM == "n" ? At("top/m/n/deep.eml") : At("top/m/") + inM);
        }
        return expected;
    }
};

TEST_F(ScanOrderTest, SubFolderFilesStandWhereTheirEntryFalls)
{
    EXPECT_EQ(source::ListSourceFiles(At("top"), "*.EML", true), ExpectedTicked());
}

TEST_F(ScanOrderTest, UntickedSkipsSubFolders)
{
    EXPECT_EQ(source::ListSourceFiles(At("top"), "*.EML", false),
              InReaddirOrder(At("top"), [](const std::string& name) { return name != "m"; }));
}

TEST_F(ScanOrderTest, TrailingSlashJoinsWithoutASecondOne)
{
    // The expected paths have a single slash after "top", so equality also shows that none was
    // doubled.
    EXPECT_EQ(source::ListSourceFiles(At("top") + "/", "*.EML", true), ExpectedTicked());
}

TEST_F(ScanOrderTest, RelativeFolderGivesRelativeEntries)
{
    const sourcetest::CurrentDirectory inRoot(Root());
    Paths expected = ExpectedTicked();
    // Swaps the root and its slash for "./": "/tmp/x/top/f0.eml" becomes "./top/f0.eml". The "./"
    // must survive because entries keep the folder as it was typed.
    for (std::string& path : expected) path = "./" + path.substr(Root().string().size() + 1);
    EXPECT_EQ(source::ListSourceFiles("./top", "*.EML", true), expected);
    // Drops the two bytes of "./" again, for the folder typed as "top/".
    for (std::string& path : expected) path = path.substr(2);
    EXPECT_EQ(source::ListSourceFiles("top/", "*.EML", true), expected);
}

TEST_F(ScanOrderTest, SurroundingSpacesAreTrimmedAway)
{
    const std::string typed = " \t" + At("top") + "  \r\n";
    // The trimming is a step of the caller: the scan is handed the cleaned text.
    EXPECT_EQ(source::ListSourceFiles(source::TrimFolderText(typed), "*.EML", true), ExpectedTicked());
}

// --- links and folders that cannot be read ------------------------------------------------------

// Links to folders within the searched folder are walked; one to a folder outside it is not, so a
// link to / cannot bring in the whole file system.
TEST_F(ListSourceFilesTest, LinksToFoldersInsideAreWalkedAndLinksToFilesListed)
{
    Write("outside/z.eml");
    Write("top/real.eml");
    Write("top/sub/y.eml");
    MakeLink("../outside", Root() / "top" / "linked");
    MakeLink("sub", Root() / "top" / "inner");
    MakeLink("real.eml", Root() / "top" / "alias.eml");
    MakeLink("gone", Root() / "top" / "dangling.eml");
    // Its name fits the mask but it leads to a folder outside, so it is neither walked nor listed
    // as a file.
    MakeLink("../outside", Root() / "top" / "dir-link.eml");
    MakeLink("/", Root() / "top" / "root");
    Paths expected;
    for (const std::string& name : ReaddirNames(At("top"))) {
        // The dangling link is not among the exceptions: it stays in the list although its target
        // is gone.
        if (name == "linked" || name == "dir-link.eml" || name == "root") continue;
        // sub is reached by its own name and through the link "inner", and y.eml is listed under
        // each.
        if (name == "inner" || name == "sub") expected.push_back(At("top/") + name + "/y.eml");
        else expected.push_back(At("top/") + name);
    }
    EXPECT_EQ(source::ListSourceFiles(At("top"), "*.EML", true), expected);
}

TEST_F(ListSourceFilesTest, LinkCycleEndsTheBranch)
{
    Write("top/a.eml");
    Write("top/sub/b.eml");
    // The three links lead back to top or sub by "..", by "." and by a full path. All of them name
    // a folder the scan is already in, so each branch ends at once and b.eml appears a single
    // time.
    MakeLink("..", Root() / "top" / "sub" / "up");
    MakeLink(".", Root() / "top" / "sub" / "self");
    MakeLink(At("top"), Root() / "top" / "sub" / "absolute");
    Paths inSub;
    for (const std::string& name : ReaddirNames(At("top/sub"))) {
        if (name == "b.eml") inSub.push_back(At("top/sub/b.eml"));
    }
    Paths expected;
    for (const std::string& name : ReaddirNames(At("top"))) {
        if (name == "a.eml") expected.push_back(At("top/a.eml"));
        else expected.insert(expected.end(), inSub.begin(), inSub.end());
    }
    EXPECT_EQ(source::ListSourceFiles(At("top"), "*.EML", true), expected);
}

// Only folders on the current path are cut off: a folder reached twice side by side is listed twice.
TEST_F(ListSourceFilesTest, FolderReachedTwiceSideBySideIsListedTwice)
{
    Write("top/x/c.eml");
    MakeFolder(Root() / "top" / "y");
    // x is not on the way to y/to-x, so this is no cycle. A scan that remembered every folder it
    // had visited would lose one of the two paths.
    MakeLink("../x", Root() / "top" / "y" / "to-x");
    const Paths listed = source::ListSourceFiles(At("top"), "*.EML", true);
    Paths sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Paths{At("top/x/c.eml"), At("top/y/to-x/c.eml")}));
}

TEST_F(ListSourceFilesTest, UnreadableFoldersContributeNothing)
{
    Write("top/a.eml");
    Write("top/locked/hidden.eml");
    Write("top/open/b.eml");
    // Ownership comes before the chmod, because GiveTree has to enter "locked" to reach its file.
    sourcetest::GiveTree(Root(), sourcetest::OrdinaryUserId());
    ::chmod(At("top/locked").c_str(), 0);
    const auto listed = sourcetest::RunInChild(sourcetest::BecomeOrdinaryUser, [this] {
        Paths all = source::ListSourceFiles(At("top"), "*.EML", true);
        // Marks the border between the two listings, since the child returns a single list.
        // Nothing may follow it: a searched folder that cannot be read gives an empty list, not an
        // error.
        all.push_back("--");
        const Paths inLocked = source::ListSourceFiles(At("top/locked"), "*.EML", true);
        all.insert(all.end(), inLocked.begin(), inLocked.end());
        return all;
    });
    if (!listed) GTEST_SKIP() << "cannot give up root rights here";
    Paths expected;
    // "locked" matches neither branch and so adds nothing, while its neighbours stay in their
    // places.
    for (const std::string& name : ReaddirNames(At("top"))) {
        if (name == "a.eml") expected.push_back(At("top/a.eml"));
        else if (name == "open") expected.push_back(At("top/open/b.eml"));
    }
    expected.push_back("--");
    EXPECT_EQ(*listed, expected);
}

// Only one listing is open at a time, so depth is not limited by the number of open files.
TEST_F(ListSourceFilesTest, DeepTreeNeedsFewOpenFiles)
{
    std::string deep = "top";
    // 100 levels against a limit of 32 open files: a scan holding one folder open per level would
    // run out about a third of the way down.
    for (int level = 0; level < 100; ++level) deep += "/d";
    Write(deep + "/bottom.eml");
    const auto listed = sourcetest::RunInChild(
        [] {
            // Sets both the soft and the hard limit, and only in the child, so the test process
            // keeps its own.
            const rlimit few{32, 32};
            return ::setrlimit(RLIMIT_NOFILE, &few) == 0;
        },
        [this] { return source::ListSourceFiles(At("top"), "*.EML", true); });
    // A failure rather than a skip, since lowering one's own limit needs no special rights.
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, Paths{At(deep + "/bottom.eml")});
}

// --- the folder text ----------------------------------------------------------------------------

TEST(TrimFolderTextTest, StripsCodes32AndBelowAtBothEnds)
{
    // Blanks inside the text stay, as in "/my mail", and so does code 127 at the ends. The last
    // row guards against signed char: byte 0xC3 would read as -61, pass for "32 or below" and be
    // cut off.
    const struct {
        std::string typed;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"/mail", "/mail"},
        {"  /mail  ", "/mail"},
        {"\x01/my mail\x1f", "/my mail"},
        {std::string(1, '\0') + "/mail", "/mail"},
        {"\x7F/mail\x7F", "\x7F/mail\x7F"},
        {"\xC3\xA0/mail\xC2\xA0", "\xC3\xA0/mail\xC2\xA0"},  // bytes above 127 are not blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(source::TrimFolderText(c.typed), c.trimmed);
    }
}

}  // namespace
