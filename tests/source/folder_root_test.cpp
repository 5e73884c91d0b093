/*
 * Checks source::FolderRoot, which opens places beneath one folder and refuses those that lead out
 * of it. The fixture builds an inside and an outside folder with links between them, and one table
 * holds the expected outcome of each place for both ways of opening. The table is run once as the
 * system stands, and once for each of two errors in a child where a seccomp filter makes openat2
 * fail. A last test covers PlaceOf, which turns a name into its real place in the folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "source/folder_root.h"
#include "tests/source/child_process.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
// Elsewhere the filter cannot name the architecture; 0 makes RefuseOpenat2 answer false and the
// test is skipped.
constexpr unsigned kArchitecture = 0;
#endif

// For a child: openat2 fails with error from now on, as in a container whose seccomp profile
// predates it. False where no filter can be set.
bool RefuseOpenat2(int error)
{
    if (kArchitecture == 0) return false;
    // The jump counts are relative to the next rule. A foreign architecture skips 3 rules to the
    // final ALLOW, since call numbers mean something else there. Then openat2 falls through to the
    // error, and any other call skips 1 rule to ALLOW. Adding a rule means recounting both jumps.
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    // The kernel takes a filter from an unprivileged process only after no_new_privs is set, so
    // the order matters. Neither can be undone, which is why this belongs in a child.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    // Tries the call once: a zeroed open_how on "." is a plain read-only open, so failing with
    // exactly this error shows that the filter works.
    open_how how{};
    return ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how) == -1 && errno == error;
}

// What opening place beneath the folder gave: its bytes, or the error's name.
std::string Opened(const source::FolderRoot& root, const std::string& place)
{
    const base::UniqueFd file = root.Open(place, O_RDONLY);
    if (!file.IsOpen()) {
        if (errno == EXDEV || errno == ELOOP) return "refused";
        return errno == ENOENT ? "missing" : "error " + std::to_string(errno);
    }
    char bytes[64];
    const ssize_t length = ::read(file.Get(), bytes, sizeof bytes);
    return length < 0 ? "unreadable" : std::string(bytes, static_cast<std::size_t>(length));
}

// The two last strings are what Opened should return with openat2 and without it.
struct PlaceCase {
    const char* name;
    std::string place;
    std::string withOpenat2;
    std::string oneNameAtATime;  // links are never followed there
};

class FolderRootTest : public testing::Test {
protected:
    FolderRootTest()
    {
        inside_.Write("a.txt", "inside");
        inside_.Write("sub/b.txt", "also inside");
        outside_.Write("secret", "SECRET");
        sourcetest::MakeLink("sub/b.txt", inside_.Path() / "relative");
        sourcetest::MakeLink((inside_.Path() / "sub/b.txt").string(), inside_.Path() / "absolute");
        sourcetest::MakeLink((outside_.Path() / "secret").string(), inside_.Path() / "outside");
        sourcetest::MakeLink("../" + outside_.Path().filename().string() + "/secret", inside_.Path() / "up");
        // Here the link out is a folder in the middle of the place, not its last name, so checking
        // only the last name would miss it.
        sourcetest::MakeLink(outside_.Path().string(), inside_.Path() / "away");
        // A place longer than the system takes in one path.
        const sourcetest::DeepFolder deep = sourcetest::MakeDeepFolder((inside_.Path() / "top").string());
        sourcetest::WriteAt(deep.Descriptor.Get(), "deep.txt", "deep inside");
        // Cuts the folder's path and the slash after it, as places are relative: with "/tmp/x", 6
        // bytes long, "/tmp/x/top/ddd" is cut at 7 and gives "top/ddd".
        deep_ = deep.Path.substr(inside_.Path().string().size() + 1) + "/deep.txt";
    }
    ~FolderRootTest() override { sourcetest::RemoveTreeAt(AT_FDCWD, (inside_.Path() / "top").c_str()); }

    std::vector<PlaceCase> Cases() const
    {
        const std::string up = "../" + outside_.Path().filename().string() + "/secret";
        // The absolute link is refused even with openat2 although its target is inside: an
        // absolute target starts again from "/", which already leaves the folder. Only the
        // relative link inside differs between the two columns.
        return {
            {"Plain", "sub/b.txt", "also inside", "also inside"},
            {"RelativeLinkInside", "relative", "also inside", "refused"},
            {"AbsoluteLinkInside", "absolute", "refused", "refused"},
            {"LinkOutside", "outside", "refused", "refused"},
            {"RelativeLinkOutside", "up", "refused", "refused"},
            {"FolderLinkOutsideOnTheWay", "away/secret", "refused", "refused"},
            {"DotDot", up, "refused", "refused"},
            {"Missing", "sub/none", "missing", "missing"},
            {"LongerThanAPath", deep_, "deep inside", "deep inside"},
        };
    }

    // Each case's result, by its name.
    std::vector<std::string> Results() const
    {
        // Built here and not in the fixture, so that in the child all its work happens after the
        // filter is set.
        const source::FolderRoot root(inside_.Path().string());
        std::vector<std::string> results;
        for (const PlaceCase& c : Cases()) results.push_back(std::string(c.name) + ": " + Opened(root, c.place));
        return results;
    }

    testsupport::TempDir inside_;
    testsupport::TempDir outside_;
    std::string deep_;
};

TEST_F(FolderRootTest, OpensOnlyBeneathTheFolder)
{
    std::vector<std::string> expected;
    for (const PlaceCase& c : Cases()) expected.push_back(std::string(c.name) + ": " + c.withOpenat2);
    EXPECT_EQ(Results(), expected);
}

// Where openat2 is refused (ENOSYS on an older system, EPERM in some containers) every name is
// opened on its own and no link is followed: nothing from outside either way.
TEST_F(FolderRootTest, WithoutOpenat2OpensOneNameAtATime)
{
    std::vector<std::string> expected;
    for (const PlaceCase& c : Cases()) expected.push_back(std::string(c.name) + ": " + c.oneNameAtATime);
    // Each error gets its own child, because a filter once set stays for the life of the process.
    for (const int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(error);
        const auto results = sourcetest::RunInChild([error] { return RefuseOpenat2(error); }, [this] { return Results(); });
        if (!results) GTEST_SKIP() << "no seccomp filter can be set here";
        EXPECT_EQ(*results, expected);
    }
}

// The real place inside the folder of what a name names, links followed, for opening later.
TEST_F(FolderRootTest, PlaceOfALink)
{
    const source::FolderRoot root(inside_.Path().string());
    // O_PATH is enough, as the descriptor serves only as the starting point for names.
    const base::UniqueFd folder(::open(inside_.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    EXPECT_EQ(root.PlaceOf(folder.Get(), "relative"), "sub/b.txt");
    // The absolute link gives the same place as the relative one, so its target can be opened by
    // that place even though opening the link itself is refused.
    EXPECT_EQ(root.PlaceOf(folder.Get(), "absolute"), "sub/b.txt");
    EXPECT_EQ(root.PlaceOf(folder.Get(), "sub"), "sub");
    EXPECT_EQ(root.PlaceOf(folder.Get(), "outside"), std::nullopt);
    EXPECT_EQ(root.PlaceOf(folder.Get(), "away"), std::nullopt);
    EXPECT_EQ(root.PlaceOf(folder.Get(), "up"), std::nullopt);
}

}  // namespace
