// Python's imaplib against the fixture tree: every mailbox listed, selected and every message
// fetched, compared byte for byte with its file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "imap/mailbox_name.h"
#include "tests/imap/imap_fixture.h"

namespace {

std::string RunToEnd(const std::string& command, int& status)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A Maildir message as mbsync stores it: LF line ends, and one "X-TUID:" line of its own at the
// end of the header, which it uses to find the message again.
std::string AsServed(std::string stored)
{
    const std::size_t tuid = stored.find("\nX-TUID: ");
    if (tuid != std::string::npos) stored.erase(tuid + 1, stored.find('\n', tuid + 1) - tuid);
    return imaptest::CrlfText(stored);
}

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
    int status = -1;
    const std::string output = RunToEnd(std::string("python3 ") + IMAPLIB_SESSION_SCRIPT + " " +
                                            std::to_string(tree.Port()) + " " + imaptest::kUser +
                                            " '" + imaptest::kPassword + "' " + expected.string(),
                                        status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "4 messages in 3 mailboxes match\n");
}

using MailboxContents = std::map<std::string, std::vector<std::string>>;  // messages by UID

// What mbsync pulls of the tree into Maildir folders, each message as the bridge served it; empty
// (with a failure) when mbsync reports an error.
MailboxContents PulledByMbsync(imaptest::ServedTree& tree)
{
    const testsupport::TempDir target;
    int status = -1;
    const std::string output = RunToEnd(
        std::string("bash ") + MBSYNC_SYNC_SCRIPT + " " + std::to_string(tree.Port()) + " " +
            imaptest::kUser + " '" + imaptest::kPassword + "' " + target.Path().string(),
        status);
    if (status != 0) {
        ADD_FAILURE() << output;
        return {};
    }
    MailboxContents synced;
    const std::filesystem::path maildirs = target.Path() / "maildir";
    for (const auto& item : std::filesystem::recursive_directory_iterator(maildirs)) {
        const std::filesystem::path folder = item.path().parent_path();
        if (!item.is_regular_file() || (folder.filename() != "new" && folder.filename() != "cur")) {
            continue;
        }
        const std::string wire = folder.parent_path().lexically_relative(maildirs).generic_string();
        const std::string name = item.path().filename().string();
        const std::size_t uid = std::stoul(name.substr(name.find(",U=") + 3));
        auto& messages = synced[imap::DecodeMailboxName(wire).value_or("?" + wire)];
        if (messages.size() < uid) messages.resize(uid);
        messages[uid - 1] = AsServed(ReadFile(item.path()));
    }
    return synced;
}

// mbsync pulls the whole account into Maildir folders: the same tree (its folder names in
// modified UTF-7), every message byte for byte.
TEST(ClientPrograms, MbsyncPullsTheWholeTreeIntoMaildirs)
{
    if (std::system("command -v mbsync >/dev/null") != 0) GTEST_SKIP() << "mbsync (isync) missing";
    imaptest::ServedTree tree;
    MailboxContents expected;
    for (const auto& file : imaptest::FixtureFiles()) {
        const std::size_t slash = file.relativePath.rfind('/');
        const std::string mailbox =
            slash == std::string::npos ? "INBOX" : file.relativePath.substr(0, slash);
        expected[mailbox].push_back(imaptest::CrlfText(file.bytes));
    }
    EXPECT_EQ(PulledByMbsync(tree), expected);
}

// An archive whose mail lies in an "Inbox" folder and its sub-folders, nothing at the top: mbsync
// opens INBOX (the folder's mail), the folders below it and a nested "Inbox".
TEST(ClientPrograms, MbsyncPullsATreeWithAnInboxFolder)
{
    if (std::system("command -v mbsync >/dev/null") != 0) GTEST_SKIP() << "mbsync (isync) missing";
    const std::string first = "From: a@example.org\nSubject: first\n\none\n";
    const std::string second = "From: a@example.org\nSubject: second\n\ntwo\n";
    const std::string third = "From: a@example.org\nSubject: third\n\nthree\n";
    imaptest::ServedTree tree({{"Inbox/first.eml", first},
                               {"Inbox/Lists/second.eml", second},
                               {"Old/Inbox/third.eml", third}});
    EXPECT_EQ(PulledByMbsync(tree), (MailboxContents{{"INBOX", {imaptest::CrlfText(first)}},
                                                     {"INBOX/Lists", {imaptest::CrlfText(second)}},
                                                     {"Old/Inbox", {imaptest::CrlfText(third)}}}));
}

}  // namespace
