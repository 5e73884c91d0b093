// The program starts again with GLib on the C library's allocator, its arguments as they were;
// a G_SLICE the user set is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"
#include "tests/support/sanitizer_build.h"

namespace {

struct StartCase {
    const char* name;
    const char* environment;  // as env(1) takes it
    const char* slice;        // G_SLICE as the program then runs with
};

class GlibAllocatorStart : public testing::TestWithParam<StartCase> {};

TEST_P(GlibAllocatorStart, KeepsTheArgumentsAndSetsTheAllocatorOnce)
{
    const testsupport::ProgramResult run =
        testsupport::RunProgram(std::string("env ") + GetParam().environment +
                                " " GLIB_ALLOCATOR_PROBE " one 'two words' ''");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string expected = std::string("G_SLICE=") + GetParam().slice +
                                 "\nargument=one\nargument=two words\nargument=\n";
    EXPECT_EQ(run.output.substr(0, expected.size()), expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, GlibAllocatorStart,
    testing::Values(StartCase{"Unset", "-u G_SLICE", "always-malloc"},
                    StartCase{"Empty", "G_SLICE=", ""},
                    StartCase{"SetByTheUser", "G_SLICE=debug-blocks", "debug-blocks"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A block of 40 bytes takes 48 of the heap from malloc; GLib's own allocator takes its blocks out
// of whole pages instead.
TEST(GlibAllocator, SmallBlocksComeFromMallocOnceRestarted)
{
    if (testsupport::kAddressSanitizer || testsupport::kThreadSanitizer)
        GTEST_SKIP() << "a sanitizer's allocator keeps its own books";
    const testsupport::ProgramResult run =
        testsupport::RunProgram("env -u G_SLICE " GLIB_ALLOCATOR_PROBE);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("heap bytes per block=48\n"), std::string::npos) << run.output;
}

}  // namespace
