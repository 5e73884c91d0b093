/*
 * Follows real descriptors through moves, a release and a replacement, and asks the kernel after
 * each stage whether they are still open.
 */
#include "base/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

// F_GETFD changes nothing and fails for a number that is not open.
bool IsOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesOnceWhateverMovesAndReleasesHappen)
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        base::UniqueFd first(fd);
        base::UniqueFd second(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(second.Get(), fd);
        base::UniqueFd third;
        third = std::move(second);
        base::UniqueFd& sameOwner = third;
        third = std::move(sameOwner);  // a move into itself keeps the descriptor
        EXPECT_EQ(third.Get(), fd);
        EXPECT_TRUE(IsOpenDescriptor(fd));
    }
    // Checked before the next open, which may hand out the same number again.
    EXPECT_FALSE(IsOpenDescriptor(fd));

    const int kept = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        base::UniqueFd owner(kept);
        EXPECT_EQ(owner.Release(), kept);
    }
    EXPECT_TRUE(IsOpenDescriptor(kept));
    base::UniqueFd replaced(kept);
    // The new descriptor is opened while kept is still open, so the numbers differ and the check
    // below really sees kept closed.
    replaced = base::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(IsOpenDescriptor(kept));
}

}  // namespace
