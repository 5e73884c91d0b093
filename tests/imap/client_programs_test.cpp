// Real clients against the fixture tree: Python's imaplib fetching every message, compared byte
// for byte with its file; mbsync pulling the tree; every sync client syncing twice with the archive
// changed in between.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "imap/mailbox_name.h"
#include "imap/mailbox_store.h"
#include "tests/imap/imap_fixture.h"
#include "tests/support/program_run.h"

namespace {

// The sync clients run a whole mailbox; on a slow machine that takes minutes.
std::string RunToEnd(const std::string& command, int& status)
{
    testsupport::ProgramResult result =
        testsupport::RunProgram(command + " 2>&1", std::chrono::minutes(10));
    status = result.exitCode;
    return std::move(result.output);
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

using MailboxContents = std::map<std::string, std::vector<std::string>>;  // messages by UID

// The messages mbsync stored below maildirs, by mailbox and UID (from the ",U=" of the file names).
MailboxContents Synced(const std::filesystem::path& maildirs)
{
    MailboxContents synced;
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

// The files served, by mailbox, in the order their UIDs were given.
MailboxContents Expected(const std::vector<imaptest::FixtureFile>& files)
{
    MailboxContents expected;
    for (const auto& file : files) {
        const std::size_t slash = file.relativePath.rfind('/');
        const std::string mailbox =
            slash == std::string::npos ? "INBOX" : file.relativePath.substr(0, slash);
        expected[mailbox].push_back(imaptest::CrlfText(file.bytes));
    }
    return expected;
}

// The imaplib session over tree, with tlsArguments ("starttls CAFILE", "implicit CAFILE") if any.
void ExpectImaplibFetchesEveryMessage(imaptest::ServedTree& tree, int port, const std::string& tlsArguments)
{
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
                                            std::to_string(port) + " " + imaptest::kUser +
                                            " '" + imaptest::kPassword + "' " + expected.string() +
                                            " " + tlsArguments,
                                        status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "4 messages in 3 mailboxes match\n");
}

TEST(ClientPrograms, ImaplibFetchesEveryMessageExactly)
{
    imaptest::ServedTree tree;
    ExpectImaplibFetchesEveryMessage(tree, tree.Port(), "");
}

// Over STARTTLS, and on the implicit-TLS port, with the certificate pinned: the same bytes.
TEST(ClientPrograms, ImaplibFetchesEveryMessageExactlyOverTls)
{
    const testsupport::TlsCertificate certificate;
    imaptest::ServedTree tree;
    const int implicitPort = testsupport::FreePort();
    tree.OfferTls(certificate, {.Offered = true, .RequiredForOtherComputers = true}, implicitPort);
    ExpectImaplibFetchesEveryMessage(tree, tree.Port(), "starttls " + certificate.CertificateFile());
    ExpectImaplibFetchesEveryMessage(tree, implicitPort, "implicit " + certificate.CertificateFile());
}

// What mbsync pulls of the tree into Maildir folders, each message as the bridge served it; empty
// (with a failure) when mbsync reports an error.
// With caFile, over STARTTLS trusting it alone.
MailboxContents PulledByMbsync(imaptest::ServedTree& tree, const std::string& caFile = {})
{
    const testsupport::TempDir target;
    int status = -1;
    const std::string output = RunToEnd(
        std::string("bash ") + MBSYNC_SYNC_SCRIPT + " " + std::to_string(tree.Port()) + " " +
            imaptest::kUser + " '" + imaptest::kPassword + "' " + target.Path().string() + " " + caFile,
        status);
    if (status != 0) {
        ADD_FAILURE() << output;
        return {};
    }
    return Synced(target.Path() / "maildir");
}

// mbsync pulls the whole account into Maildir folders: the same tree (its folder names in
// modified UTF-7), every message byte for byte.
TEST(ClientPrograms, MbsyncPullsTheWholeTreeIntoMaildirs)
{
    if (std::system("command -v mbsync >/dev/null") != 0) GTEST_SKIP() << "mbsync (isync) missing";
    imaptest::ServedTree tree;
    EXPECT_EQ(PulledByMbsync(tree), Expected(imaptest::FixtureFiles()));
}

TEST(ClientPrograms, MbsyncPullsTheWholeTreeOverStarttls)
{
    if (std::system("command -v mbsync >/dev/null") != 0) GTEST_SKIP() << "mbsync (isync) missing";
    const testsupport::TlsCertificate certificate;
    imaptest::ServedTree tree;
    tree.OfferTls(certificate, {.Offered = true, .RequiredForAll = true});
    EXPECT_EQ(PulledByMbsync(tree, certificate.CertificateFile()), Expected(imaptest::FixtureFiles()));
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

// mbsync syncing again after a message was added and a flag stored: the UIDs it knows still name
// the same messages under the same UIDVALIDITY, so it takes the new message alone and the flag.
TEST(ClientPrograms, MbsyncSyncingAgainAfterAChangeTakesOnlyWhatChanged)
{
    if (std::system("command -v mbsync >/dev/null") != 0) GTEST_SKIP() << "mbsync (isync) missing";
    const testsupport::TempDir state;
    imaptest::ServedTree tree(state.Path());
    const testsupport::TempDir target;
    const std::string sync = std::string("bash ") + MBSYNC_SYNC_SCRIPT + " " +
                             std::to_string(tree.Port()) + " " + imaptest::kUser + " '" +
                             imaptest::kPassword + "' " + target.Path().string();
    int status = -1;
    std::string output = RunToEnd(sync, status);
    ASSERT_EQ(status, 0) << output;

    const imaptest::FixtureFile added{"Customers/2019/0-added.eml",
                                      "From: c@d.e\r\nSubject: Added\r\n\r\nAdded\r\n"};
    tree.Add(added);
    {
        imaptest::Session session(tree.Port());
        session.Login();
        session.Command("a", "SELECT Customers/2019");
        ASSERT_EQ(session.Command("b", "UID STORE 1 +FLAGS.SILENT (\\Flagged)"),
                  "b OK STORE completed\r\n");
    }
    output = RunToEnd(sync, status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("UIDVALIDITY"), std::string::npos) << output;

    std::vector<imaptest::FixtureFile> files = imaptest::FixtureFiles();
    files.push_back(added);
    EXPECT_EQ(Synced(target.Path() / "maildir"), Expected(files));
    std::size_t count = 0;
    bool flagged = false;
    for (const auto& item :
         std::filesystem::recursive_directory_iterator(target.Path() / "maildir")) {
        const std::string name = item.path().filename().string();
        if (!item.is_regular_file() || name.find(",U=") == std::string::npos) continue;
        ++count;
        if (item.path().string().find("Customers/2019/cur/") != std::string::npos &&
            name.find(",U=1:") != std::string::npos)
            flagged = name.substr(name.find(":2,")).find('F') != std::string::npos;
    }
    EXPECT_EQ(count, files.size());
    EXPECT_TRUE(flagged);
}

// A sync client, driven by a script run as SCRIPT PORT USER PASSWORD DIR that leaves its copy of
// the account in DIR/maildir/<mailbox> as Maildir folders, and keeps what it needs in DIR between
// runs.
struct SyncClient {
    std::string name;
    std::string program;  // the test is skipped without it
    std::string script;
    bool needsMailboxes = false;  // the mailboxes' names follow on the script's line
    // What the client changes in the messages it stores: header fields it adds, and empty lines
    // it adds around MIME boundaries as it writes a parsed message out again.
    std::vector<std::string> addedFields = {};
    bool addsEmptyLines = false;
};

void PrintTo(const SyncClient& client, std::ostream* out)
{
    *out << client.name;
}

// A message's text with the client's own changes undone, or made to both sides of a comparison.
std::string Comparable(std::string text, const SyncClient& client)
{
    for (const std::string& field : client.addedFields) {
        const std::size_t headerEnd = text.find("\r\n\r\n");
        const std::size_t at = text.substr(0, headerEnd).find("\r\n" + field + ": ");
        if (at != std::string::npos) text.erase(at + 2, text.find("\r\n", at + 2) - at);
    }
    if (client.addsEmptyLines) {
        for (std::size_t at; (at = text.find("\r\n\r\n")) != std::string::npos;) text.erase(at, 2);
    }
    return text;
}

// What a client holds below maildirs, by mailbox: each message, with the Maildir flags the test
// changes (F, R). A message the client marked deleted (T) counts as gone.
using LocalCopy = std::map<std::string, std::map<std::string, std::string>>;

LocalCopy HeldBy(const std::filesystem::path& maildirs, const SyncClient& client)
{
    LocalCopy held;
    if (!std::filesystem::exists(maildirs)) return held;
    for (const auto& item : std::filesystem::recursive_directory_iterator(maildirs)) {
        const std::filesystem::path folder = item.path().parent_path();
        if (!item.is_regular_file() || (folder.filename() != "new" && folder.filename() != "cur")) {
            continue;
        }
        const std::string name = item.path().filename().string();
        const std::size_t info = name.rfind(":2,");
        const std::string letters = info == std::string::npos ? "" : name.substr(info + 3);
        if (letters.find('T') != std::string::npos) continue;
        std::string kept;
        for (const char letter : std::string("FR")) {
            if (letters.find(letter) != std::string::npos) kept += letter;
        }
        const std::string wire = folder.parent_path().lexically_relative(maildirs).generic_string();
        const std::string text = imaptest::CrlfText(ReadFile(item.path()));
        held[imap::DecodeMailboxName(wire).value_or(wire)][Comparable(text, client)] = kept;
    }
    return held;
}

// The files served, by mailbox, each with the flags of flagged (by path), as HeldBy gives them.
LocalCopy CopyOf(const std::vector<imaptest::FixtureFile>& files,
                 const std::map<std::string, std::string>& flagged, const SyncClient& client)
{
    LocalCopy copy;
    for (const auto& file : files) {
        const std::size_t slash = file.relativePath.rfind('/');
        const std::string mailbox =
            slash == std::string::npos ? "INBOX" : file.relativePath.substr(0, slash);
        const auto flags = flagged.find(file.relativePath);
        copy[mailbox][Comparable(imaptest::CrlfText(file.bytes), client)] =
            flags == flagged.end() ? "" : flags->second;
    }
    return copy;
}

void StoreFlag(imaptest::ServedTree& tree, const std::string& mailbox, int uid,
               const std::string& flag)
{
    imaptest::Session session(tree.Port());
    session.Login();
    ASSERT_NE(session.Command("s", "SELECT \"" + mailbox + "\"").find("s OK"), std::string::npos);
    ASSERT_EQ(
        session.Command("f", "UID STORE " + std::to_string(uid) + " +FLAGS.SILENT (" + flag + ")"),
        "f OK STORE completed\r\n");
}

class SyncClients : public testing::TestWithParam<SyncClient> {};

// Two syncs with the archive changed between them (a message added, one removed, a flag stored)
// and the bridge started again: the client keeps its copy (no UIDVALIDITY complaint, no message
// fetched twice), takes the new message, drops the removed one and keeps the flags stored before
// and between the runs.
TEST_P(SyncClients, SyncingAgainAfterTheArchiveChangedFetchesOnlyTheNewMessage)
{
    const SyncClient& client = GetParam();
    if (std::system(("command -v " + client.program + " >/dev/null").c_str()) != 0)
        GTEST_SKIP() << client.program << " missing";
    const testsupport::TempDir state;
    imaptest::ServedTree tree(state.Path());
    const testsupport::TempDir local;
    std::string command = client.script + " " + std::to_string(tree.Port()) + " " +
                          imaptest::kUser + " '" + imaptest::kPassword + "' " +
                          local.Path().string();
    if (client.needsMailboxes) {
        for (const imap::Mailbox& mailbox : tree.Server().Store()->Mailboxes())
            command += " '" + mailbox.Name + "'";
    }
    const auto sync = [&command](bool again) {
        int status = -1;
        const std::string output = RunToEnd(command, status);
        EXPECT_EQ(status, 0) << output;
        if (again) {
            EXPECT_EQ(output.find("UIDVALIDITY"), std::string::npos) << output;
        }
    };

    StoreFlag(tree, "Entw&APw-rfe", 1, "\\Answered");
    sync(false);
    std::vector<imaptest::FixtureFile> files = imaptest::FixtureFiles();
    EXPECT_EQ(HeldBy(local.Path() / "maildir", client),
              CopyOf(files, {{"Entwürfe/draft.eml", "R"}}, client));

    const imaptest::FixtureFile added{"Customers/2019/0-added.eml",
                                      "From: c@d.e\r\nSubject: Added\r\n\r\nAdded\r\n"};
    tree.Add(added);
    tree.Remove("Customers/2019/second.eml");
    StoreFlag(tree, "Customers/2019", 1, "\\Flagged");
    sync(true);
    std::erase_if(
        files, [](const auto& file) { return file.relativePath == "Customers/2019/second.eml"; });
    files.push_back(added);
    EXPECT_EQ(
        HeldBy(local.Path() / "maildir", client),
        CopyOf(files, {{"Entwürfe/draft.eml", "R"}, {"Customers/2019/multi.eml", "F"}}, client));
    const std::map<std::string, int> fetched = tree.WholeFetches();
    for (const auto& file : imaptest::FixtureFiles()) {
        EXPECT_EQ(fetched.count(file.relativePath) ? fetched.at(file.relativePath) : 0, 1)
            << file.relativePath << " fetched";
    }
    EXPECT_EQ(fetched.count(added.relativePath) ? fetched.at(added.relativePath) : 0, 1);
}

INSTANTIATE_TEST_SUITE_P(
    , SyncClients,
    testing::Values(
        SyncClient{
            "mbsync", "mbsync", std::string("bash ") + MBSYNC_SYNC_SCRIPT, false, {"X-TUID"}},
        SyncClient{"offlineimap",
                   "offlineimap",
                   std::string("bash ") + OFFLINEIMAP_SYNC_SCRIPT,
                   false,
                   {},
                   true},
        SyncClient{"neomutt",
                   "neomutt",
                   std::string("bash ") + NEOMUTT_SYNC_SCRIPT,
                   true,
                   {"Content-Length", "Lines"}},
        SyncClient{"curl", "curl", std::string("bash ") + CURL_SYNC_SCRIPT},
        SyncClient{"imaplib", "python3", std::string("python3 ") + IMAPLIB_SYNC_SCRIPT}),
    [](const testing::TestParamInfo<SyncClient>& info) { return info.param.name; });

}  // namespace
