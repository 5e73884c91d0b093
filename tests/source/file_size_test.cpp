/*
 * Checks source::GetFileSize64, which answers a file's size in bytes, or -1 where the file cannot
 * be opened. The cases run on real files in a temporary folder: links, missing files, a size
 * beyond 32 bits and a FIFO. The unreadable file is tried in a forked child that has given up
 * root, as permissions do not stop root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "source/folder_scan.h"
#include "tests/source/child_process.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class GetFileSize64Test : public testing::Test {
protected:
    std::string At(const std::string& relative) const { return (temp_.Path() / relative).string(); }

    testsupport::TempDir temp_;
};

TEST_F(GetFileSize64Test, SizeOfWhatCanBeOpenedElseMinusOne)
{
    temp_.Write("empty.eml", "");
    temp_.Write("five.eml", "12345");
    // The length is given because the text holds a NUL; taken as a plain C string it would end
    // after one byte.
    temp_.Write("binary.eml", std::string_view("a\0\r\n", 4));
    sourcetest::MakeLink("five.eml", temp_.Path() / "link.eml");
    sourcetest::MakeLink("gone", temp_.Path() / "dangling.eml");
    // The link row expects 5, the target's size, where the link's own would be 8, the length of
    // "five.eml". In the last row a path cut at its NUL would name five.eml and give 5 instead of
    // -1.
    const struct {
        std::string path;
        std::int64_t size;
    } cases[] = {
        {At("empty.eml"), 0},
        {At("five.eml"), 5},
        {At("binary.eml"), 4},
        {At("link.eml"), 5},
        {At("missing.eml"), -1},
        {At("dangling.eml"), -1},
        {"", -1},
        {At("five.eml") + std::string(1, '\0') + "x", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(source::GetFileSize64(c.path), c.size);
    }
}

TEST_F(GetFileSize64Test, SizesBeyond32BitsAreWhole)
{
    const std::string big = At("big.eml");
    temp_.Write("big.eml", "");
    // 5 × 2^30 + 7 is 5368709127. Kept in 32 bits it would come out as 1073741831, a believable
    // size, so the whole value is compared.
    const std::int64_t size = (std::int64_t{5} << 30) + 7;  // sparse: takes no room on disk
    std::filesystem::resize_file(big, static_cast<std::uintmax_t>(size));
    EXPECT_EQ(source::GetFileSize64(big), size);
}

// A FIFO named like a mail file must not hold the caller until some writer comes.
TEST_F(GetFileSize64Test, FifoDoesNotWait)
{
    ASSERT_EQ(::mkfifo(At("pipe.eml").c_str(), 0600), 0);
    EXPECT_EQ(source::GetFileSize64(At("pipe.eml")), 0);
}

TEST_F(GetFileSize64Test, UnreadableFileIsMinusOne)
{
    temp_.Write("locked.eml", "secret");
    // Gives the child's user the folder as well as the file, so that the file's own mode 0 is what
    // refuses the open. Owning a file does not help when its mode grants the owner nothing.
    sourcetest::GiveTree(temp_.Path(), sourcetest::OrdinaryUserId());
    ::chmod(At("locked.eml").c_str(), 0);
    // The child can hand back only strings, hence the number as text.
    const auto size = sourcetest::RunInChild(sourcetest::BecomeOrdinaryUser, [this] {
        return std::vector<std::string>{std::to_string(source::GetFileSize64(At("locked.eml")))};
    });
    if (!size) GTEST_SKIP() << "cannot give up root rights here";
    EXPECT_EQ(*size, std::vector<std::string>{"-1"});
}

}  // namespace
