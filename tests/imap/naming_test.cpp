// Mailbox names (modified UTF-7 and the tree of folders), sequence sets and FETCH items.

#include <gtest/gtest.h>

#include "imap/fetch_items.h"
#include "imap/mailbox.h"
#include "imap/mailbox_name.h"
#include "imap/sequence_set.h"
#include "source/mail_file.h"
#include "source/mbox_message.h"

namespace {

// Checks the naming rules of the IMAP side without starting a server. Mailbox names go both ways
// through the encoder and decoder, and message sources built on made-up places are asked which
// mailbox they lie in. Lists of such mailbox paths are then gathered into the tree, whose plans
// hold a name and the indexes of the paths that fell into it. Sequence sets are parsed and probed
// number by number, and FETCH items are parsed from tokens and turned back into the names a
// response carries.
struct NameCase {
    std::string utf8;
    std::string wire;
};

class MailboxNameTable : public testing::TestWithParam<NameCase> {};

TEST_P(MailboxNameTable, EncodesAndDecodes)
{
    // Both directions are checked, so a row has to hold the one spelling the encoder produces, not
    // just one that the decoder would accept.
    EXPECT_EQ(imap::EncodeMailboxName(GetParam().utf8), GetParam().wire);
    EXPECT_EQ(imap::DecodeMailboxName(GetParam().wire), GetParam().utf8);
}

// In the wire form "&" starts a run of base64 over UTF-16 and "-" ends it, so a literal "&"
// becomes "&-". The letter ü is 0x00FC, which pads to the sextets 0, 15, 48 and gives "&APw-". The
// base64 alphabet has "," in place of "/", and a "/" in the name ends the run, as between the two
// Asian folder names. The emoji lies beyond 16 bits and goes out as the surrogate pair D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Names, MailboxNameTable,
    testing::Values(NameCase{"Customers/2019", "Customers/2019"}, NameCase{"A&B", "A&-B"},
                    NameCase{"Entwürfe", "Entw&APw-rfe"},
                    NameCase{"~peter/mail/台北/日本語", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
                    NameCase{"Grüße/Ärger", "Gr&APwA3w-e/&AMQ-rger"}, NameCase{"😀", "&2D3eAA-"}));

TEST(MailboxName, MalformedWireNamesAreRefused)
{
    // The first two runs are never closed, "&A-" has too few bits for a 16-bit unit, "&2D0-"
    // decodes to the lone high surrogate D83D, "!" is not in the alphabet, and the last two hold
    // raw 8-bit bytes. The split literal keeps the "e" from being read as a third hex digit of the
    // escape.
    for (const char* wire : {"&", "&AB", "&A-", "&2D0-", "&Jjo!-", "jo\xb3" "e", "\xc3"}) {
        EXPECT_EQ(imap::DecodeMailboxName(wire), std::nullopt) << wire;
    }
}

TEST(SequenceSet, RangesStarsAndReversedEnds)
{
    const auto set = imap::SequenceSet::Parse("2:4,7,9:*");
    ASSERT_TRUE(set);
    std::vector<std::uint32_t> in;
    // The second argument of Contains is the number "*" stands for. With 10, the range "9:*"
    // covers 9 and 10, while 1, 5, 6 and 8 fall between the ranges.
    for (std::uint32_t n = 1; n <= 10; ++n)
        if (set->Contains(n, 10)) in.push_back(n);
    EXPECT_EQ(in, (std::vector<std::uint32_t>{2, 3, 4, 7, 9, 10}));
    EXPECT_TRUE(imap::SequenceSet::Parse("50:*")->Contains(3, 3));  // "*" below 50: still 3
    EXPECT_TRUE(imap::SequenceSet::Parse("4:2")->Contains(3, 10));
    // Numbers run from 1 to 4294967295 without leading zeros, so "0", "01" and 2 to the power of
    // 32 are refused rather than wrapped or trimmed.
    for (const char* bad : {"", "0", "1:", ":2", "1,,2", "a", "01", "4294967296", "1:2:3"}) {
        EXPECT_FALSE(imap::SequenceSet::Parse(bad)) << bad;
    }
}

// Each kind of entry names the mailbox it is served in from where it lies below the searched
// folder: a mail file its folder, a Maildir's message the Maildir above cur/ or new/, an mbox's
// message the file without a ".mbox" extension in any case.
TEST(MailboxPath, EachKindNamesWhereItLies)
{
    const auto root = std::make_shared<const source::FolderRoot>("/searched");
    // An empty message record is enough, because the expected mailbox follows from the file's
    // place alone.
    const source::MboxMessage first{};
    const auto mbox = [&](const std::string& place) -> std::shared_ptr<const source::MessageSource> {
        const auto file = std::make_shared<const source::MboxFile>(
            source::MboxFile{"/searched/" + place, {root, place}, false});
        return std::make_shared<source::MboxMessageSource>(file, first, 1);
    };
    const auto mailFile = [&](const std::string& place) -> std::shared_ptr<const source::MessageSource> {
        return std::make_shared<source::MailFileSource>("/searched/" + place, source::FilePlace{root, place});
    };
    const auto maildir = [&](const std::string& place) -> std::shared_ptr<const source::MessageSource> {
        return std::make_shared<source::MaildirMessageSource>("/searched/" + place, source::FilePlace{root, place});
    };
    // The kind of source decides, not the look of the path: "Old/cur/c.eml" as a plain mail file
    // keeps "cur", while a Maildir message drops it. An extension counts at the very end of the
    // name, so "box.mbox.txt" stays whole.
    const std::vector<std::pair<std::shared_ptr<const source::MessageSource>, std::string>> cases = {
        {mailFile("a.eml"), ""},
        {mailFile("Customers/2019/b.eml"), "Customers/2019"},
        {mailFile("Old/cur/c.eml"), "Old/cur"},
        {maildir("Personal/Work/cur/1:2,S"), "Personal/Work"},
        {maildir("Personal/Work/new/2"), "Personal/Work"},
        {maildir("cur/3"), ""},
        {mbox("Old/Sent.mbox"), "Old/Sent"},
        {mbox("Old/Drafts.MBOX"), "Old/Drafts"},
        {mbox("Archive"), "Archive"},
        {mbox("box.mbox.txt"), "box.mbox.txt"},
    };
    for (const auto& [listed, expected] : cases) EXPECT_EQ(listed->MailboxPath(), expected) << listed->Path();
}

std::vector<imap::MailboxPlan> TreeOf(const std::vector<std::string>& paths)
{
    // The tree asks for paths by index, and those same indexes come back in each plan's Entries.
    return imap::MailboxTree(paths.size(), [&paths](std::size_t i) { return paths[i]; });
}

TEST(MailboxTree, FoldersMaildirsAndMboxesBecomeMailboxes)
{
    const std::vector<std::string> paths = {
        "", "Customers/2019", "Customers/2019", "Personal/Work", "Personal/Work", "Old/Sent", "Customers", "",
    };
    const auto tree = TreeOf(paths);
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> got;
    for (const auto& plan : tree) got.emplace_back(plan.Name, plan.Entries);
    // The empty path is INBOX, which comes first although "Customers" sorts before it; the rest
    // follow by name. Indexes 0 and 7 share INBOX in ascending order. "Old" and "Personal" get no
    // plan, since no path names them directly.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::vector<std::uint32_t>>>{
                       {"INBOX", {0, 7}},
                       {"Customers", {6}},
                       {"Customers/2019", {1, 2}},
                       {"Old/Sent", {5}},
                       {"Personal/Work", {3, 4}},
                   }));
}

// INBOX is one name in every case, so a top-level folder, Maildir or mbox called so is the INBOX
// and whatever lies below it lies below INBOX; deeper down "Inbox" is an ordinary name. INBOX is
// there even when nothing lies in it.
TEST(MailboxTree, TopLevelInboxInAnyCaseIsTheInbox)
{
    const std::vector<std::string> paths = {"Inbox", "inbox", "INBOX", "inBox/Sub", "Archive/Inbox", "Inboxes"};
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> got;
    for (const auto& plan : TreeOf(paths)) got.emplace_back(plan.Name, plan.Entries);
    // "Inboxes" merely begins with the word and stays a mailbox of its own. "INBOX/Sub" is sorted
    // by its rewritten name, after "Archive/Inbox".
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::vector<std::uint32_t>>>{
                       {"INBOX", {0, 1, 2}},
                       {"Archive/Inbox", {4}},
                       {"INBOX/Sub", {3}},
                       {"Inboxes", {5}},
                   }));
    const auto empty = TreeOf({"Work"});
    // The size is asserted first because the lines below index into the result.
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].Name, "INBOX");
    EXPECT_TRUE(empty[0].Entries.empty());
}

TEST(FetchItems, ResponseNamesEchoTheSection)
{
    std::vector<std::string> names;
    imap::CommandReader reader;
    reader.Append(
        "a FETCH 1 (UID BODY.PEEK[1.2.MIME] BODY[HEADER.FIELDS (From X-Y)]<10.5> "
        "RFC822.HEADER BODY[] body[text])\r\n");
    const auto event = reader.Next();
    ASSERT_TRUE(event && event->kind == imap::ReaderEvent::Kind::Command);
    // Argument 0 is the set "1"; argument 1 is the whole parenthesised list.
    const auto items = imap::ParseFetchItems(event->command.Arguments[1]);
    ASSERT_TRUE(items);
    for (const auto& item : *items) names.push_back(item.ResponseName());
    // A response name drops ".PEEK", upper-cases the section keyword and keeps the start of a
    // partial range without its length, so "<10.5>" becomes "<10>". The header field names stay as
    // sent.
    EXPECT_EQ(names, (std::vector<std::string>{"UID", "BODY[1.2.MIME]",
                                               "BODY[HEADER.FIELDS (From X-Y)]<10>",
                                               "RFC822.HEADER", "BODY[]", "BODY[TEXT]"}));
    // MIME needs a part number before it, parts count from 1, HEADER.FIELDS needs its list, and a
    // partial range needs both a start and a length above zero.
    for (const char* bad : {"BODY[MIME]", "BODY[0]", "BODY[1.]", "BODY[HEADER.FIELDS]", "BODY[]<5>",
                            "BODY[]<1.0>", "BODY[TEXT", "FOO", "BODY.PEK[]"}) {
        // The token is built by hand, so the refusal comes from ParseFetchItems and not from the
        // command reader.
        const imap::Token token{imap::Token::Kind::Atom, bad, {}};
        EXPECT_FALSE(imap::ParseFetchItems(token)) << bad;
    }
}

}  // namespace
