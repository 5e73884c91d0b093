// Items of the sample data files read through the property store and converted as .msg files
// are: embedded messages, inline images, plain and HTML bodies, recipients; the same bytes each
// time; and files libpff cannot open.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "msg/convert.h"
#include "msg/property_tags.h"
#include "msg/read_error.h"
#include "pst/data_file.h"
#include "pst/data_file_item.h"
#include "pst/item_properties.h"
#include "tests/msg/mime_reader.h"

namespace {

std::string SamplePath(const std::string& name)
{
    // The literal is wrapped in std::string first, so that the + joins strings and the sample's
    // name can be appended.
    return std::string(PST_SAMPLES) + "/" + name;
}

// Every item of a sample, converted.
std::vector<msgtest::Reading> ConvertedItems(const std::string& name)
{
    // file is declared before the items read from it and so outlives them: each item is destroyed
    // at the end of its round, file when the function returns.
    const pst::PffFile file(SamplePath(name));
    // The items below are read with the code page this listing returns in contents.CodePage, not
    // directly with the 1252 passed here.
    const pst::DataFileContents contents = pst::ListDataFile(file, 1252);
    std::vector<msgtest::Reading> readings;
    for (const pst::ListedItem& listed : contents.Items) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one. The name and identifier tell which item of which sample
        // failed.
        EXPECT_EQ(listed.Problem, "") << name << " item " << listed.Identifier;
        libpff_item_t* found = nullptr;
        EXPECT_EQ(
            libpff_file_get_item_by_identifier(file.Get(), listed.Identifier, &found, nullptr), 1);
        // The raw pointer from libpff goes straight into pst::Item, and nothing here frees it by
        // hand.
        const pst::ItemProperties item(pst::Shared(pst::Item(found)), 0,
                                       pst::ItemProperties::Kind::Message, contents.CodePage);
        // The conversion result is a temporary that ends with this statement, while the Reading is
        // kept, so a Reading must own whatever it keeps of the text.
        readings.push_back(msgtest::Read(msg::ConvertItem(item, name, 0).Mime));
    }
    return readings;
}

// True when at least one part of one reading fits; false for an empty list. Two calls joined with
// && may be satisfied by different parts, even by parts of different messages.
bool AnyPart(const std::vector<msgtest::Reading>& readings,
             const std::function<bool(const msgtest::Part&)>& wanted)
{
    return std::any_of(readings.begin(), readings.end(), [&](const msgtest::Reading& reading) {
        return std::any_of(reading.Parts.begin(), reading.Parts.end(), wanted);
    });
}

// A card's content lines: CR LF ends, none longer than 75 octets, between BEGIN and END of kind.
bool WellFormedCard(const std::string& card, const std::string& kind)
{
    // rfind with position 0 tries the start of the card alone, so it is a "begins with" test that
    // does not search further.
    if (card.rfind("BEGIN:" + kind + "\r\n", 0) != 0) return false;
    // The 6 is "END:" (4) plus CR LF (2): for VCARD the last 5 + 6 = 11 octets must be
    // "END:VCARD\r\n". The size comparison comes first because the unsigned subtraction would
    // otherwise wrap on a short card and substr would throw.
    if (card.size() < kind.size() + 6 ||
        card.substr(card.size() - kind.size() - 6) != "END:" + kind + "\r\n")
        return false;
    // Walks from one CR LF to the next. end - start leaves the line end out, so a line of exactly
    // 75 octets passes and one of 76 fails. Text after the last CR LF fails too, as find then
    // returns npos.
    std::size_t start = 0;
    while (start < card.size()) {
        const std::size_t end = card.find("\r\n", start);
        if (end == std::string::npos || end - start > 75) return false;
        start = end + 2;
    }
    return card.find('\n') == card.find("\r\n") + 1;
}

// The first part of that type, taking the readings in order, or null when none has one; callers
// test for null before they use it. The pointer is to be used only while readings is alive.
const msgtest::Part* FindPart(const std::vector<msgtest::Reading>& readings,
                              const std::string& type)
{
    // By reference, since a pointer to a part of a copied reading would dangle once the copy is
    // gone.
    for (const msgtest::Reading& reading : readings) {
        if (const msgtest::Part* part = reading.Find(type)) return part;
    }
    return nullptr;
}

// One sample file and what its conversion must show. The test body makes the checks common to all
// samples and leaves the rest to Holds.
struct Sample {
    const char* Name;
    // The exact number of items expected, so an item lost or listed twice fails the test.
    std::size_t Items;
    // std::function gives the lambdas below, each of its own type, one common type to be stored
    // in.
    std::function<bool(const std::vector<msgtest::Reading>&)> Holds;
    // Printed when Holds returns false, as the failure would otherwise say no more than that a
    // bool was false.
    const char* What;
};

class SampleItems : public testing::TestWithParam<Sample> {};

TEST_P(SampleItems, ConvertAsOutlookMessagesDo)
{
    const std::vector<msgtest::Reading> readings = ConvertedItems(GetParam().Name);
    // A wrong count does not stop the test, so the readings that did arrive are still checked.
    EXPECT_EQ(readings.size(), GetParam().Items);
    for (const msgtest::Reading& reading : readings) {
        EXPECT_TRUE(reading.Parsed);
        EXPECT_FALSE(reading.Date.empty()) << reading.Subject;
    }
    EXPECT_TRUE(GetParam().Holds(readings)) << GetParam().What;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleItems,
    testing::Values(
        Sample{"rm_msgInMsg.pst", 1,
               [](const auto& readings) {
                   return AnyPart(readings, [](const msgtest::Part& part) {
                       // Message is tested first because the other conditions dereference it.
                       // "From " with a space is the separator line of an mbox file; a header that
                       // begins with the field "From:" passes.
                       return part.Message && part.Message->Parsed &&
                              !part.Message->Subject.empty() &&
                              part.Message->RawHeader.rfind("From ", 0) != 0;
                   });
               },
               "an attached message, converted in turn, starting with its own header"},
        Sample{"rm_attachAndInline.pst", 1,
               [](const auto& readings) {
                   return AnyPart(readings,
                                  [](const msgtest::Part& part) {
                                      // "related" may stand at any level above the image, not just
                                      // directly around it.
                                      return part.Disposition == "inline" &&
                                             !part.ContentId.empty() &&
                                             std::find(part.Ancestors.begin(), part.Ancestors.end(),
                                                       "related") != part.Ancestors.end();
                                  }) &&
                          AnyPart(readings, [](const msgtest::Part& part) {
                              return part.Disposition == "attachment" && !part.FileName.empty() &&
                                     !part.Bytes.empty();
                          });
               },
               "an image the HTML shows, under multipart/related, and a named attachment"},
        Sample{"tika_testPST_variousBodyTypes.pst", 4,
               [](const auto& readings) {
                   return AnyPart(readings,
                                  [](const msgtest::Part& part) {
                                      return part.ContentType == "text/html";
                                  }) &&
                          AnyPart(readings, [](const msgtest::Part& part) {
                              return part.ContentType == "text/plain";
                          });
               },
               "plain and HTML bodies"},
        Sample{"tika_testPST.pst", 7,
               [](const auto& readings) {
                   // all_of is true for an empty list; it is the item count of 7 in the test body
                   // that rules that case out.
                   return std::all_of(readings.begin(), readings.end(),
                                      [](const msgtest::Reading& reading) {
                                          return !reading.From.empty() && !reading.To.empty();
                                      });
               },
               "a sender and recipients on every message"},
        Sample{"hh_contacts.pst", 1,
               [](const auto& readings) {
                   const msgtest::Part* card = FindPart(readings, "text/vcard");
                   const msgtest::Part* text = FindPart(readings, "text/plain");
                   // The null tests come before the dereferences. The CR LF in front of VERSION
                   // and FN ties each match to the start of a line, so the same letters inside
                   // another value do not count.
                   return card && WellFormedCard(card->Bytes, "VCARD") &&
                          card->Bytes.find("\r\nVERSION:4.0\r\n") != std::string::npos &&
                          card->Bytes.find("\r\nFN:") != std::string::npos &&
                          card->FileName.ends_with(".vcf") && text &&
                          text->Text.rfind("Contact: ", 0) == 0;
               },
               "a contact with its fields as text and a vCard"},
        Sample{"gopst_32-bit.pst", 1,
               [](const auto& readings) {
                   const msgtest::Part* card = FindPart(readings, "text/calendar");
                   // The line ends on both sides make each match a whole line. The Z marks UTC:
                   // 18:30 to 19:30, one hour. The SUMMARY line has 47 octets, below the 75 at
                   // which iCalendar lines are folded, so it can be searched for in one piece.
                   // front() has an element, because a card was found.
                   return card && WellFormedCard(card->Bytes, "VCALENDAR") &&
                          card->Bytes.find("\r\nBEGIN:VEVENT\r\n") != std::string::npos &&
                          card->Bytes.find("\r\nDTSTART:20040819T183000Z\r\n") !=
                              std::string::npos &&
                          card->Bytes.find("\r\nDTEND:20040819T193000Z\r\n") != std::string::npos &&
                          card->Bytes.find(
                              "\r\nSUMMARY:Updated: Olympus training for new hires\r\n") !=
                              std::string::npos &&
                          readings.front().Subject == "Updated: Olympus training for new hires";
               },
               "an appointment with its times in an iCalendar event, its subject without the "
               "prefix mark"},
        Sample{"pstsdk_submessage.pst", 1,
               [](const auto& readings) {
                   // Asks less than the first sample: an attached message must be present, but its
                   // subject and header are not looked at.
                   return AnyPart(
                       readings, [](const msgtest::Part& part) { return part.Message != nullptr; });
               },
               "an attached message"}),
    [](const auto& info) {
        std::string name = info.param.Name;
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ within the suite: "gopst_32-bit.pst" becomes "gopst_32_bit_pst". The cast is
        // needed because isalnum is undefined for negative char values.
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(DataFileItems, ConvertToTheSameBytesEachTime)
{
    const pst::PffFile file(SamplePath("rm_attachAndInline.pst"));
    const pst::DataFileContents contents = pst::ListDataFile(file, 1252);
    // ASSERT, because Items[0] below needs an element.
    ASSERT_FALSE(contents.Items.empty());
    std::vector<std::string> converted;
    // Each run fetches the item anew from the same open file and passes the same name, so a
    // difference can come only from the reading or the conversion.
    for (int run = 0; run < 2; ++run) {
        libpff_item_t* found = nullptr;
        ASSERT_EQ(libpff_file_get_item_by_identifier(file.Get(), contents.Items[0].Identifier,
                                                     &found, nullptr),
                  1);
        const pst::ItemProperties item(pst::Shared(pst::Item(found)), 0,
                                       pst::ItemProperties::Kind::Message, contents.CodePage);
        converted.push_back(msg::ConvertItem(item, "seed", 0).Mime);
    }
    EXPECT_EQ(converted[0], converted[1]);
}

TEST(DataFileItems, ListTheFoldersBelowTheTopOfTheIpmSubtree)
{
    const pst::PffFile file(SamplePath("tika_testPST_variousBodyTypes.pst"));
    const pst::DataFileContents contents = pst::ListDataFile(file, 1252);
    const std::vector<std::string> expected = {"", "Deleted Items", "Inbox", "Inbox/tmp"};
    std::vector<std::string> folders = contents.Folders;
    // Sorting makes the order of the listing irrelevant; expected must therefore be kept in sorted
    // order. Comparing whole vectors also catches a folder listed twice.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, expected);
}

class UnopenableFile : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(UnopenableFile, IsRefusedWithAPlainReason)
{
    const std::string path = testing::TempDir() + "/unopenable.pst";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened below. trunc drops what an earlier case left under the same path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << GetParam().second;
    // Opening and listing share the try block, so either may be the step that refuses the file. An
    // exception of another type is not caught here and fails the test.
    try {
        const pst::PffFile file(path);
        const pst::DataFileContents contents = pst::ListDataFile(file, 1252);
        ADD_FAILURE() << "opened, with " << contents.Items.size() << " items";
    } catch (const pst::PffError& error) {
        EXPECT_NE(std::string(error.what()).find("Outlook data file"), std::string::npos)
            << error.what();
        // The reason must not show a path under /proc, which would mean nothing to a user.
        EXPECT_EQ(std::string(error.what()).find("/proc/"), std::string::npos) << error.what();
    }
}

// The contents are std::string so that zero bytes count: the last case is 4 + 600 = 604 bytes
// long.
INSTANTIATE_TEST_SUITE_P(
    Files, UnopenableFile,
    testing::Values(std::pair<const char*, std::string>{"empty", ""},
                    std::pair<const char*, std::string>{"text", std::string(4096, 'x')},
                    std::pair<const char*, std::string>{
                        "signature_only", std::string("!BDN") + std::string(600, '\0')}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace

namespace {

struct UnreadableItem {
    const char* Name;
    std::uint32_t Identifier;
    // What the listing said about the item, handed to the item source; Build must repeat it after
    // the folder and identifier.
    std::string ListingProblem;
    std::string Expected;
};

class UnreadableItems : public testing::TestWithParam<UnreadableItem> {};

// The check reports problems by file, so the reason itself names the item's folder.
TEST_P(UnreadableItems, AreReportedWithTheirFolder)
{
    // The folder lists are written by hand, not read from the sample. Entry 1 of both names the
    // same folder, without and with the file's name in front, and matches the 1 given to the item
    // below.
    const auto file = std::make_shared<const pst::DataFile>(
        pst::DataFile{SamplePath("rm_msgInMsg.pst"),
                      source::FilePlace::Alone(SamplePath("rm_msgInMsg.pst")),
                      {"", "Inbox/Customers"},
                      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
                          "rm_msgInMsg.pst", "rm_msgInMsg.pst/Inbox/Customers"}),
                      0});
    const pst::DataFileItemSource item(file, GetParam().Identifier, 1, {}, std::nullopt,
                                       GetParam().ListingProblem);
    EXPECT_EQ(item.MailboxPath(), "rm_msgInMsg.pst/Inbox/Customers");
    try {
        // Build must throw MessageReadError; returning normally is reported as a failure.
        item.Build(source::kBuiltInMemory);
        ADD_FAILURE() << "built";
    } catch (const source::MessageReadError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().Expected);
    }
}

// The first case carries its problem from the listing; the second has none, so Build itself must
// find the item missing. Identifiers appear in decimal: 0x7FFFFFF0 is 2147483632.
INSTANTIATE_TEST_SUITE_P(
    Items, UnreadableItems,
    testing::Values(
        UnreadableItem{"unreadable_when_listed", 7, "item 3 of its folder cannot be read",
                       "folder Inbox/Customers, item 7: item 3 of its folder cannot be read"},
        UnreadableItem{
            "not_in_the_file", 0x7FFFFFF0, "",
            "folder Inbox/Customers, item 2147483632: the item is no longer in the file"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
