// A message of an mbox opened after the file changed: still served while the file only grew by
// appended mail, refused once its bytes no longer lie where the index found them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "source/mbox_index.h"
#include "source/mbox_message.h"
#include "source/message_entry.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// This message takes 77 bytes with its closing blank line, so the second one starts at offset 77
// of a 142-byte file.
const std::string kFirst = "From a@example.org Mon Jan  1 00:00:00 2024\nSubject: one\n\nthe first message\n\n";
const std::string kSecond = "From b@example.org Mon Jan  1 00:00:00 2024\nSubject: two\n\nsecond\n";

// Pieces pile up in one string, so this relies on ReadPiece appending to it and on a false return
// to end the loop.
std::string ReadAll(source::MessageReader& reader)
{
    std::string bytes;
    while (reader.ReadPiece(bytes)) {}
    return bytes;
}

struct ChangeCase {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool served;  // else refused as changed
};

TEST(MboxMessageAfterTheCheck, ServedWhileItsBytesStayWhereTheyWere)
{
    // The message under test is the second one, at offset 77. CutShort leaves 107 bytes, ending 30
    // bytes into its 44-byte separator line. EarlierMessageRemoved puts messages at 0 and 65, so
    // offset 77 falls inside a separator line. The mail in MailAppended begins with a line feed
    // because the second message ends without a blank line.
    const ChangeCase cases[] = {
        {"Unchanged", [](const fs::path&) {}, true},
        {"MailAppended",
         [](const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::app) << "\nFrom c@x\n\nthird\n"; },
         true},
        {"CutShort", [](const fs::path& file) { fs::resize_file(file, kFirst.size() + 30); }, false},
        {"EarlierMessageRemoved",
         [](const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << kSecond + kSecond; },
         false},
        // The same inode and size, and no separator line before the message any more.
        {"OverwrittenInPlace",
         [](const fs::path& file) {
             std::string lines = kFirst + kSecond;
             std::replace(lines.begin(), lines.end(), 'F', 'f');
             std::ofstream(file, std::ios::binary | std::ios::trunc) << lines;
         },
         false},
        {"RewrittenElsewhere",
         [](const fs::path& file) {
             // The test's open descriptor keeps the old inode in use, so the new file cannot get
             // the same number. Its bytes and offsets are as before, so the refusal cannot come
             // from them.
             fs::remove(file);
             std::ofstream(file, std::ios::binary) << kFirst + kSecond;
         },
         false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const fs::path file = folder.Write("box.mbox", kFirst + kSecond);
        const base::UniqueFd descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        const source::MboxIndex index = source::IndexMbox(descriptor.Get());
        ASSERT_EQ(index.Messages.size(), 2u);
        source::MessageEntry entry;
        entry.Source = std::make_shared<source::MboxMessageSource>(
            std::make_shared<const source::MboxFile>(source::MboxFile{
                file.string(), source::FilePlace::Alone(file.string()), index.CrLineEnds}),
            index.Messages[1], 2);
        // This first open plays the part of the check: text and identity are taken before the
        // change, as the later open is held against both.
        const auto checked = entry.Source->Open();
        const std::string bytes = ReadAll(*checked);
        entry.SetIdentity(checked->Identity());
        c.change(file);
        const auto open = [&] { return source::OpenAsChecked(entry, [&] { return entry.Source->Open(); }); };
        if (!c.served) {
            // The refusal has to come from the open itself, before anything is read.
            EXPECT_THROW(open(), source::MessageReadError);
            continue;
        }
        const auto reader = open();
        EXPECT_EQ(ReadAll(*reader), bytes);
    }
}

}  // namespace
