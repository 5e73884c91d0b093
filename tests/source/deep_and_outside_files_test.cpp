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

std::string ReadMessage(const std::string& path)
{
    const auto reader = source::MailFileSource(path).Open();
    std::string bytes;
    while (reader->ReadPiece(bytes)) {}
    return bytes;
}

// Removes a folder however deep it goes, relative to its parent, where a whole path would fail.
void RemoveTreeAt(int parent, const char* name)
{
    const int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(descriptor);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.push_back(entryName);
    }
    for (const std::string& entryName : names) RemoveTreeAt(::dirfd(dir), entryName.c_str());
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

class DeepAndOutsideFilesTest : public testing::Test {
protected:
    ~DeepAndOutsideFilesTest() override { RemoveTreeAt(AT_FDCWD, At("top").c_str()); }

    std::string At(const std::string& relative) const { return (temp_.Path() / relative).string(); }

    // A chain of folders under top whose path passes PATH_MAX, made a folder at a time; the path
    // of its bottom folder.
    std::string MakeDeepFolder() const
    {
        const std::string name(200, 'd');
        std::string path = At("top");
        sourcetest::MakeFolder(path);
        base::UniqueFd folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        while (path.size() < PATH_MAX + 200) {
            EXPECT_EQ(::mkdirat(folder.Get(), name.c_str(), 0755), 0);
            folder = base::UniqueFd(::openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            path += "/" + name;
        }
        deepFolder_ = std::move(folder);
        return path;
    }

    void WriteDeep(const std::string& name, const std::string& bytes) const
    {
        const base::UniqueFd file(
            ::openat(deepFolder_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.IsOpen());
        ASSERT_EQ(::write(file.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    testsupport::TempDir temp_;
    mutable base::UniqueFd deepFolder_;
};

TEST_F(DeepAndOutsideFilesTest, FileDeeperThanThePathLimitIsListedAndItsBytesRead)
{
    const std::string deep = MakeDeepFolder();
    WriteDeep("deep.eml", kMessage);
    temp_.Write("top/near.eml", kMessage);
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));

    Paths listed = source::ListSourceFiles(At("top"), "*.EML", true);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (Paths{deep + "/deep.eml", At("top/near.eml")}));
    EXPECT_EQ(ReadMessage(listed.front()), kMessage);
}

TEST_F(DeepAndOutsideFilesTest, LinkToAFileOutsideTheFolderIsMarkedAndNeverListedToServe)
{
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
    ASSERT_EQ(listing.size(), std::size(cases) + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string path = At("top/sub/") + c.link;
        const auto listed = std::find_if(listing.begin(), listing.end(),
                                         [&](const source::ListedFile& file) { return file.Path == path; });
        ASSERT_NE(listed, listing.end());
        EXPECT_EQ(listed->LinksOutside, c.outside);
        EXPECT_EQ(std::count(served.begin(), served.end(), path), c.outside ? 0 : 1);
    }
    EXPECT_EQ(ReadMessage(At("top/sub/inside.eml")), kMessage);
}

// The searched folder reached through a link of its own: links inside it are still inside.
TEST_F(DeepAndOutsideFilesTest, InsideLinkStaysInsideWhenTheFolderIsNamedThroughALink)
{
    temp_.Write("top/real.eml", kMessage);
    sourcetest::MakeLink("real.eml", temp_.Path() / "top" / "alias.eml");
    sourcetest::MakeLink("top", temp_.Path() / "named");
    const std::vector<source::ListedFile> listing = source::ListFolder(At("named"), "*.EML", false);
    ASSERT_EQ(listing.size(), 2u);
    for (const source::ListedFile& file : listing) EXPECT_FALSE(file.LinksOutside) << file.Path;
}

}  // namespace
