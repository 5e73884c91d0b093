// Outlook's read, follow-up and replied/forwarded marks as IMAP flags, for .msg files listed by
// the search as the bridge lists them and read through the mailbox store as SELECT reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "delivery/entry_kinds.h"
#include "imap/mailbox.h"
#include "imap/mailbox_store.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace imap;
namespace tag = msg::tag;

// Writes one .msg file per table row, lists them with delivery::ListEntries and compares the flags
// MailboxStore gives after ReadHeaderFlags with the row's. The row's index travels in the file
// name, so the order of the listing does not matter. One more file is rewritten between the
// recording of its identity and the reading of the flags, and must give 0.
struct MarkCase {
    const char* Name;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> Longs;
    FlagSet Expected;
};

TEST(OutlookMarks, BecomeTheFlagsOfMsgFilesTheCheckRead)
{
    // 0x0029 is 0x20 + 0x08 + 0x01: its lowest bit is set, so kSeen is expected, while 0x0008
    // leaves that bit clear and expects 0.
    const std::vector<MarkCase> cases = {
        {"unread", {}, 0},
        {"read", {{tag::kMessageFlags, 0x0001}}, kSeen},
        {"read among other flags", {{tag::kMessageFlags, 0x0029}}, kSeen},
        {"unsent, unread", {{tag::kMessageFlags, 0x0008}}, 0},
        {"flagged for follow-up", {{tag::kFlagStatus, 2}}, kFlagged},
        {"follow-up complete", {{tag::kFlagStatus, 1}}, 0},
        {"replied to the sender", {{tag::kLastVerbExecuted, 102}}, kAnswered},
        {"replied to all",
         {{tag::kLastVerbExecuted, 103}, {tag::kMessageFlags, 1}},
         kAnswered | kSeen},
        {"forwarded", {{tag::kLastVerbExecuted, 104}}, kForwarded},
        {"another verb", {{tag::kLastVerbExecuted, 0}}, 0},
    };
    const testsupport::TempDir folder;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        msgfixture::MessageFixture message = msgfixture::TypicalMessage(static_cast<int>(i), 16);
        for (const auto& [id, value] : cases[i].Longs) message.Props.Long(id, value);
        folder.Write("m" + std::to_string(i) + ".msg", msgfixture::WriteMsg(message));
    }
    // Changed after the check: its marks are not the checked file's.
    msgfixture::MessageFixture read = msgfixture::TypicalMessage(99, 16);
    read.Props.Long(tag::kMessageFlags, 1);
    folder.Write("changed.msg", msgfixture::WriteMsg(read));

    std::vector<source::MessageEntry> entries;
    for (const auto& source : delivery::ListEntries(folder.Path().string(), "all", true)) {
        source::MessageEntry entry;
        entry.Source = source;
        entry.UniqueId = std::filesystem::path(source->Path()).filename().string();
        // Must come before changed.msg is rewritten below: this records the file as it stood at
        // the check.
        entry.SetIdentity(source->Open()->Identity());
        entries.push_back(std::move(entry));
    }
    read.Props.Long(tag::kFlagStatus, 2);
    // Either version carries a mark, kSeen before and kSeen | kFlagged now, so the 0 expected
    // below can come from neither.
    folder.Write("changed.msg", msgfixture::WriteMsg(read) + std::string(512, '\0'));

    MailboxStore store(MailboxesOf(entries));
    store.ReadHeaderFlags(0, [] { return false; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string name = std::filesystem::path(entries[i].Path()).stem().string();
        if (name == "changed") {
            EXPECT_EQ(store.Flags(0, i), 0) << "file changed after the check";
            continue;
        }
        // m7.msg has the stem "m7" and so belongs to row 7, "replied to all"; "changed" is taken
        // out above because std::stoul would throw on it.
        const MarkCase& expected = cases[std::stoul(name.substr(1))];
        EXPECT_EQ(store.Flags(0, i), expected.Expected) << expected.Name;
    }
    // Without this, a file left out of the listing would go unnoticed.
    EXPECT_EQ(entries.size(), cases.size() + 1);
}

}  // namespace
