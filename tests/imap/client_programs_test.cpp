// Python's imaplib against the fixture tree: every mailbox listed, selected and every message
// fetched, compared byte for byte with its file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/imap/imap_fixture.h"

namespace {

TEST(ClientPrograms, ImaplibFetchesEveryMessageExactly)
{
    imaptest::ServedTree tree;
    const std::filesystem::path expected = tree.Folder() / "expected.txt";
    {
        // One line per message: mailbox, tab, the file's path (its IMAP text is the file with
        // CR LF line ends, which the script compares).
        std::ofstream out(expected);
        for (const auto& file : imaptest::FixtureFiles()) {
            const std::size_t slash = file.relativePath.rfind('/');
            const std::string mailbox =
                slash == std::string::npos ? "INBOX" : file.relativePath.substr(0, slash);
            out << mailbox << '\t' << (tree.Folder() / file.relativePath).string() << '\n';
        }
    }
    const std::string command = std::string("python3 ") + IMAPLIB_SESSION_SCRIPT + " " +
                                std::to_string(tree.Port()) + " " + imaptest::kUser + " '" +
                                imaptest::kPassword + "' " + expected.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(output, "4 messages in 3 mailboxes match\n");
}

}  // namespace
