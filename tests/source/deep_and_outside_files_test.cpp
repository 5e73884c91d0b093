// Trees the whole path cannot serve safely: a file nested deeper than the path length limit, which
// opendir and open refuse as a whole, and links that lead out of the searched folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "source/folder_scan.h"
#include "source/mail_file.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Paths = std::vector<std::string>;

const std::string kMessage = "Subject: deep\r\n\r\nbody\r\n";

// ReadPiece gets the same string on every round and its answer says whether to go on, so the loop
// needs no body.
std::string ReadMessage(const std::string& path)
{
    const auto reader = source::MailFileSource(path).Open();
    std::string bytes;
    while (reader->ReadPiece(bytes)) {}
    return bytes;
}

class DeepAndOutsideFilesTest : public testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so the deep tree is gone before
    // temp_ is. It goes name by name from top, since its full path is too long for a single call.
    // In tests that made no top, both calls in RemoveTreeAt just fail.
    ~DeepAndOutsideFilesTest() override { sourcetest::RemoveTreeAt(AT_FDCWD, At("top").c_str()); }

    std::string At(const std::string& relative) const { return (temp_.Path() / relative).string(); }

    // Keeps the bottom folder's descriptor for WriteDeep, because the returned path is too long to
    // open. Call it before WriteDeep.
    std::string MakeDeepFolder() const
    {
        sourcetest::DeepFolder deep = sourcetest::MakeDeepFolder(At("top"));
        deepFolder_ = std::move(deep.Descriptor);
        return deep.Path;
    }

    void WriteDeep(const std::string& name, const std::string& bytes) const
    {
        sourcetest::WriteAt(deepFolder_.Get(), name, bytes);
    }

    testsupport::TempDir temp_;
    // Mutable because the const helper MakeDeepFolder assigns it.
    mutable base::UniqueFd deepFolder_;
};

TEST_F(DeepAndOutsideFilesTest, FileDeeperThanThePathLimitIsListedAndItsBytesRead)
{
    const std::string deep = MakeDeepFolder();
    WriteDeep("deep.eml", kMessage);
    temp_.Write("top/near.eml", kMessage);
    // With a shorter path the test would pass without touching the limit, so it stops here.
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));

    Paths listed = source::ListSourceFiles(At("top"), "*.EML", true);
    // The scan's order comes from the file system. Once sorted, the deep file is first, as its "d"
    // folders come before "near.eml", and listed.front() below relies on that.
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (Paths{deep + "/deep.eml", At("top/near.eml")}));
    EXPECT_EQ(ReadMessage(listed.front()), kMessage);
}

TEST_F(DeepAndOutsideFilesTest, LinkToAFileOutsideTheFolderIsMarkedAndNeverListedToServe)
{
    // The links are made in top/sub, so relative targets start there: "../../outside/secret.eml"
    // climbs past sub and top and leaves the searched folder, while "../sub/real.eml" climbs only
    // to top and comes back.
    const struct {
        const char* link;
        std::string target;
        bool outside;
    } cases[] = {
        {"passwd.eml", "/etc/passwd", true},
        {"sibling.eml", "../../outside/secret.eml", true},
        {"absolute-outside.eml", At("outside/secret.eml"), true},
        {"inside.eml", "real.eml", false},
        {"inside-by-way-of-dotdot.eml", "../sub/real.eml", false},
        {"absolute-inside.eml", At("top/sub/real.eml"), false},
        // Not a regular file: left to the check's "Not a regular file".
        {"zero.eml", "/dev/zero", false},
        {"dangling.eml", "gone.eml", false},
    };
    temp_.Write("outside/secret.eml", "Subject: secret\r\n\r\nkey\r\n");
    temp_.Write("top/sub/real.eml", kMessage);
    for (const auto& c : cases) sourcetest::MakeLink(c.target, temp_.Path() / "top" / "sub" / c.link);

    const std::vector<source::ListedFile> listing = source::ListFolder(At("top"), "*.EML", true);
    const Paths served = source::ListSourceFiles(At("top"), "*.EML", true);
    // One more than the links, for real.eml itself. ListFolder reports outside links too, with a
    // mark; only ListSourceFiles drops them.
    ASSERT_EQ(listing.size(), std::size(cases) + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string path = At("top/sub/") + c.link;
        const auto listed = std::find_if(listing.begin(), listing.end(),
                                         [&](const source::ListedFile& file) { return file.Path == path; });
        ASSERT_NE(listed, listing.end());
        EXPECT_EQ(listed->LinksOutside, c.outside);
        // A count, not a search, so that a link listed twice fails as well.
        EXPECT_EQ(std::count(served.begin(), served.end(), path), c.outside ? 0 : 1);
    }
    EXPECT_EQ(ReadMessage(At("top/sub/inside.eml")), kMessage);
}

// The searched folder reached through a link of its own: links inside it are still inside.
TEST_F(DeepAndOutsideFilesTest, InsideLinkStaysInsideWhenTheFolderIsNamedThroughALink)
{
    temp_.Write("top/real.eml", kMessage);
    sourcetest::MakeLink("real.eml", temp_.Path() / "top" / "alias.eml");
    // The folder is searched under the name "named" while its files really lie in "top". Comparing
    // the typed path with a link's real target would wrongly put alias.eml outside.
    sourcetest::MakeLink("top", temp_.Path() / "named");
    const std::vector<source::ListedFile> listing = source::ListFolder(At("named"), "*.EML", false);
    ASSERT_EQ(listing.size(), 2u);
    for (const source::ListedFile& file : listing) EXPECT_FALSE(file.LinksOutside) << file.Path;
}

}  // namespace
