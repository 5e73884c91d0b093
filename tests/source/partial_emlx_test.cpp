/*
 * Checks how a partial message gets its left-out attachments back, first on strings and then on
 * folders laid out on disk. The string tests give RebuildPartialMessage a message and a map from
 * MIME section number to decoded bytes, and compare both the resulting bytes and the list of
 * problems. The folder tests share a fixture that writes the same message as an .emlx file, finds
 * its attachments folder and builds the message from there. kPartial, kRebuilt and kAttachments
 * belong together: a change to a part in one has to be carried into the others, or the comparisons
 * fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "source/partial_emlx.h"
#include "source/partial_message.h"
#include "tests/source/crlf_text.h"
#include "tests/source/fs_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

using sourcetest::WithCrLf;

// MIME sections: 1 (alternative: 1.1 text, 1.2 calendar left out, its header running into the
// delimiter), 2 (base64, left out after its empty line), 3 (mixed: 3.1 image left out with no
// empty line, 3.2 document left out and not in the attachments folder).
const std::string kPartial =
    "From: a@example.org\n"
    "Subject: partial\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "preamble\n"
    "--outer\n"
    "Content-Type: multipart/alternative;\n"
    "\tboundary=inner\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain\n"
    "X-Apple-Content-Length: 5\n"
    "\n"
    "text\n"
    "--inner\n"
    "Content-Type: text/calendar\n"
    "X-Apple-Content-Length: 15\n"
    "\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "X-Apple-Content-Length: 80\n"
    "\n"
    "\n"
    "--outer \n"
    "Content-Type: multipart/mixed; boundary=\"deep\"\n"
    "\n"
    "--deep\n"
    "Content-Type: image/png\n"
    "Content-Transfer-Encoding: BASE64\n"
    "X-Apple-Content-Length: 8\n"
    "--deep\n"
    "Content-Type: application/pdf\n"
    "Content-Transfer-Encoding: base64\n"
    "X-Apple-Content-Length: 100\n"
    "\n"
    "--deep--\n"
    "--outer--\n"
    "epilogue\n";

// Differs from kPartial in three places. Section 1.2 gains its text and a line end, because its
// header's empty line ran straight into the delimiter. Section 2 gains base64 between its empty
// line and the line end before the delimiter: 60 bytes make 80 characters, split into lines of 76
// and 4. Section 3.1 also gains the empty line that ends its header, then the 8 characters for its
// 4 bytes. Section 3.2 stays empty, as nothing is supplied for it.
const std::string kRebuilt =
    "From: a@example.org\n"
    "Subject: partial\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "preamble\n"
    "--outer\n"
    "Content-Type: multipart/alternative;\n"
    "\tboundary=inner\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain\n"
    "X-Apple-Content-Length: 5\n"
    "\n"
    "text\n"
    "--inner\n"
    "Content-Type: text/calendar\n"
    "X-Apple-Content-Length: 15\n"
    "\n"
    "BEGIN:VCALENDAR\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "X-Apple-Content-Length: 80\n"
    "\n"
    "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB\n"
    "QUFB\n"
    "--outer \n"
    "Content-Type: multipart/mixed; boundary=\"deep\"\n"
    "\n"
    "--deep\n"
    "Content-Type: image/png\n"
    "Content-Transfer-Encoding: BASE64\n"
    "X-Apple-Content-Length: 8\n"
    "\n"
    "aGkA/w==\n"
    "--deep\n"
    "Content-Type: application/pdf\n"
    "Content-Transfer-Encoding: base64\n"
    "X-Apple-Content-Length: 100\n"
    "\n"
    "--deep--\n"
    "--outer--\n"
    "epilogue\n";

// Keyed by section number, with the bytes as they are before any transfer encoding. The s suffix
// on 3.1 keeps the NUL and the byte after it; a plain literal would end at "hi". Section 3.2 has
// no entry, which produces the first of the problems below.
const std::map<std::string, std::string> kAttachments = {
    {"1.1", "never used: section 1.1 has its text"},
    {"1.2", "BEGIN:VCALENDAR"},
    {"2", std::string(60, 'A')},
    {"3.1", "hi\0\xff"s},
};

// Compared as a vector, so the order counts: the section still lacking its attachment comes before
// the attachment that found no place.
const std::vector<std::string> kProblems = {
    "MIME section 3.2: its attachment is missing",
    "the attachment for MIME section 1.1 belongs to no section left empty",
};

// Covers in one message a text part, two base64 parts, nesting, a part that has its content and a
// part with no attachment. Equal bytes also prove that the preamble, the epilogue and the space
// after one outer delimiter are kept.
TEST(RebuildPartialMessage, AttachmentsGoBackIntoNestedParts)
{
    const source::RebuiltMessage rebuilt = source::RebuildPartialMessage(kPartial, kAttachments);
    EXPECT_EQ(rebuilt.Bytes, kRebuilt);
    EXPECT_EQ(rebuilt.Problems, kProblems);
}

TEST(RebuildPartialMessage, CrLfMessageGetsCrLfBase64Lines)
{
    // The message is converted but the attachments are not. This works because the calendar text
    // has no line end of its own, so the line ends in the expected result come from the message or
    // are added by the rebuild.
    const source::RebuiltMessage rebuilt =
        source::RebuildPartialMessage(WithCrLf(kPartial), kAttachments);
    EXPECT_EQ(rebuilt.Bytes, WithCrLf(kRebuilt));
    EXPECT_EQ(rebuilt.Problems, kProblems);
}

// Each row isolates one rule about when a section counts as left empty, and most of them expect
// the message back unchanged. Where bytes are added at the very end of a message, no line end
// follows them: "abc" becomes "YWJj" and stops there, as no delimiter comes next.
TEST(RebuildPartialMessage, SmallMessages)
{
    // The rebuilt text is spelled out even where it equals the message, so that an unwanted
    // insertion shows up as a plain difference. In the longer boundary row, "--bb" is body text of
    // section 1, so that section is not empty and its attachment is turned away.
    const struct {
        const char* name;
        std::string message;
        std::map<std::string, std::string> attachments;
        std::string rebuilt;
        std::vector<std::string> problems;
    } cases[] = {
        {"a message that is not multipart is section 1",
         "Content-Type: image/jpeg\nContent-Transfer-Encoding: base64\nX-Apple-Content-Length: "
         "4\n\n",
         {{"1", "abc"}},
         "Content-Type: image/jpeg\nContent-Transfer-Encoding: base64\nX-Apple-Content-Length: "
         "4\n\nYWJj",
         {}},
        {"nothing left out: every byte stays",
         "Subject: \xe9t\xe9\r\nContent-Type: text/plain\r\n\r\nbody\r\n\0tail\rend"s,
         {},
         "Subject: \xe9t\xe9\r\nContent-Type: text/plain\r\n\r\nbody\r\n\0tail\rend"s,
         {}},
        {"a part with content keeps it",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX-Apple-Content-Length: "
         "3\n\nold\n--b--\n",
         {{"1", "new"}},
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX-Apple-Content-Length: "
         "3\n\nold\n--b--\n",
         {"the attachment for MIME section 1 belongs to no section left empty"}},
        {"without the header only the attachment's name is no reason",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\n\n\n--b--\n",
         {{"1", "x"}},
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\n\n\n--b--\n",
         {"the attachment for MIME section 1 belongs to no section left empty"}},
        {"no closing delimiter: the last part runs to the end",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX-Apple-Content-Length: 3\n\n",
         {{"1", "new"}},
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX-Apple-Content-Length: 3\n\nnew",
         {}},
        {"a longer boundary is another one",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX-Apple-Content-Length: "
         "1\n\n--bb\n--b--\n",
         {{"1", "z"}},
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nX-Apple-Content-Length: "
         "1\n\n--bb\n--b--\n",
         {"the attachment for MIME section 1 belongs to no section left empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const source::RebuiltMessage rebuilt =
            source::RebuildPartialMessage(c.message, c.attachments);
        EXPECT_EQ(rebuilt.Bytes, c.rebuilt);
        EXPECT_EQ(rebuilt.Problems, c.problems);
    }
}

// Gives each test a fresh temporary folder that stands for the searched folder. Tests name files
// relative to it; At turns such a name into a full path, while PlaceOf pairs it with the shared
// root.
class PartialEmlxFolderTest : public testing::Test {
protected:
    std::string At(const std::string& relative) const { return (temp_.Path() / relative).string(); }
    source::FilePlace PlaceOf(const std::string& relative) const { return {root_, relative}; }
    void WriteMessage(const std::string& relative) const
    {
        // An .emlx file starts with a line holding the message's length in bytes, and the message
        // follows. The count is taken from kPartial, so editing that text keeps the file
        // consistent.
        temp_.Write(relative, std::to_string(kPartial.size()) + "\n" + kPartial);
    }
    // The rebuilt message as a search serves it, built in memory up to inMemoryLimit bytes.
    std::shared_ptr<const source::BuiltMessage> Build(const std::string& relative,
                                                      std::size_t inMemoryLimit = source::kBuiltInMemory) const
    {
        // Takes the same two steps as a real lookup: find the attachments folder from the
        // message's place, then build from both. A null result means that no folder was found,
        // which is why the callers assert on the pointer before they use it.
        const std::optional<source::AttachmentsFolder> folder =
            source::PartialEmlxAttachmentsFolder(PlaceOf(relative));
        if (!folder) return nullptr;
        return source::PartialMessageSource(At(relative), PlaceOf(relative), *folder).Build(inMemoryLimit);
    }
    static std::string TextOf(const source::BuiltText& text)
    {
        // The buffer is made as large as the reported size and then cut to the count that was
        // read, so a short read shows up as a shorter text instead of trailing NUL bytes.
        std::string bytes(static_cast<std::size_t>(text.Size()), '\0');
        bytes.resize(text.ReadAt(0, bytes));
        return bytes;
    }

    // Has to be declared before root_: members are initialised in declaration order, and root_
    // takes its path from this folder.
    testsupport::TempDir temp_;
    std::shared_ptr<const source::FolderRoot> root_ = std::make_shared<source::FolderRoot>(temp_.Path().string());
};

// The folder is found from the message's place alone: Messages is swapped for Attachments beside
// it, and the part of the file name before .partial.emlx, in upper or lower case, names the
// subfolder.
TEST_F(PartialEmlxFolderTest, AttachmentsFolderBesideMessages)
{
    temp_.Write("Box.mbox/Data/Messages/123.partial.emlx", "");
    temp_.Write("Box.mbox/Data/Messages/124.partial.emlx", "");
    temp_.Write("Box.mbox/Data/Messages/125.emlx", "");
    temp_.Write("Box.mbox/Data/Messages/126.PARTIAL.EMLX", "");
    temp_.Write("Box.mbox/Data/Other/127.partial.emlx", "");
    temp_.Write("Messages/128.partial.emlx", "");
    // 124 is missing on purpose. 125 and 127 do get a folder, so their refusal must come from the
    // file name or from the parent folder and not from a missing attachments folder. The folder
    // for 128 here is a decoy, as that message lies in the top Messages folder.
    for (const char* number : {"123", "125", "126", "127", "128"}) {
        sourcetest::MakeFolder(temp_.Path() / "Box.mbox/Data/Attachments" / number);
    }
    // The folder that really belongs to Messages/128.partial.emlx, beside the top Messages folder.
    sourcetest::MakeFolder(temp_.Path() / "Attachments/128");
    // The last row has nothing in front of .partial.emlx, so there is no number to name a
    // subfolder with.
    const struct {
        std::string emlx;
        std::optional<std::string> folder;
    } cases[] = {
        {"Box.mbox/Data/Messages/123.partial.emlx", "Box.mbox/Data/Attachments/123"},
        {"Box.mbox/Data/Messages/126.PARTIAL.EMLX", "Box.mbox/Data/Attachments/126"},
        {"Messages/128.partial.emlx", "Attachments/128"},               // Messages at the top
        {"Box.mbox/Data/Messages/124.partial.emlx", std::nullopt},  // no attachments folder
        {"Box.mbox/Data/Messages/125.emlx", std::nullopt},          // not partial
        {"Box.mbox/Data/Other/127.partial.emlx", std::nullopt},     // not in Messages
        {"Box.mbox/Data/Messages/.partial.emlx", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emlx);
        const std::optional<source::AttachmentsFolder> found =
            source::PartialEmlxAttachmentsFolder(PlaceOf(c.emlx));
        // Asserted rather than expected, as the lines below read both optionals and may do so only
        // when they agree.
        ASSERT_EQ(found.has_value(), c.folder.has_value());
        if (!found) continue;
        // The same folder in two forms: the full path on disk, and the place relative to the
        // searched root.
        EXPECT_EQ(found->Path, At(*c.folder));
        EXPECT_EQ(found->Place.Place, *c.folder);
    }
    // The searched folder is the Messages folder itself: its attachments lie outside it.
    const source::FilePlace inMessages{std::make_shared<source::FolderRoot>(At("Messages")),
                                       "128.partial.emlx"};
    // Attachments/128 exists on disk, so an empty result here comes from the root and not from a
    // missing folder.
    EXPECT_FALSE(source::PartialEmlxAttachmentsFolder(inMessages));
}

// The folder as Apple Mail lays it out, read and put back: two attachments in nested parts, one
// missing; built in memory or, over the limit, in a temporary file, the same bytes.
TEST_F(PartialEmlxFolderTest, RebuildsFromTheAttachmentsFolder)
{
    // Stands in for the user's cache folder while XDG_CACHE_HOME points to it, so the check at the
    // end sees just what this test leaves behind.
    const testsupport::TempDir cache;
    ::setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    WriteMessage("Data/Messages/7.partial.emlx");
    temp_.Write("Data/Attachments/7/1.2/invite.ics", "BEGIN:VCALENDAR");
    temp_.Write("Data/Attachments/7/2/a.bin", std::string(60, 'A'));
    temp_.Write("Data/Attachments/7/3.1/photo.png", "hi\0\xff"s);
    // A hidden file beside the photo must not count as a second attachment, or section 3.1 would
    // be reported like section 4.
    temp_.Write("Data/Attachments/7/3.1/.DS_Store", "hidden");
    // Two files in one part folder leave no way to tell which is the attachment, so neither is
    // used and the folder is reported. The empty folder 5 below adds no problem.
    temp_.Write("Data/Attachments/7/4/one", "1");
    temp_.Write("Data/Attachments/7/4/two", "2");
    sourcetest::MakeFolder(temp_.Path() / "Data/Attachments/7/5");
    // The second limit, 100 bytes, is far below the size of kRebuilt and so forces the temporary
    // file. The other expectations are the same for both limits.
    for (const std::size_t limit : {source::kBuiltInMemory, std::size_t{100}}) {
        SCOPED_TRACE(limit);
        const auto built = Build("Data/Messages/7.partial.emlx", limit);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->Text.InMemory(), limit == source::kBuiltInMemory);
        EXPECT_EQ(TextOf(built->Text), kRebuilt);
        // Problems from reading the folder come before those from rebuilding, joined by "; ".
        // Nothing is said about section 1.1, as this folder holds no file for it.
        EXPECT_EQ(built->Problem, At("Data/Attachments/7/4") + ": more than one attachment file; " +
                                      "MIME section 3.2: its attachment is missing");
        // The message file and the three attachment files used.
        EXPECT_EQ(built->Identity.size(), 4u);
    }
    // The temporary files have no name; nothing is left in the cache folder.
    EXPECT_TRUE(std::filesystem::is_empty(cache.Path() / "mailferry"));
    ::unsetenv("XDG_CACHE_HOME");
}

// A part folder or attachment file that is a link: one that stays inside the searched folder is
// followed, one that leads outside is reported and none of its bytes is read.
TEST_F(PartialEmlxFolderTest, LinksAmongTheAttachments)
{
    // A second temporary folder, because a target anywhere below temp_ would still count as inside
    // the searched folder.
    const testsupport::TempDir outside;
    outside.Write("secret.ics", "OUTSIDE SECRET");
    outside.Write("part/secret.bin", "OUTSIDE SECRET");
    temp_.Write("Inside/invite.ics", "BEGIN:VCALENDAR");
    temp_.Write("Inside/part/photo.png", "hi\0\xff"s);
    // Both kinds of link are tried in each row: section 1.2 is a real folder holding a linked
    // file, while 3.1 is itself a link to a folder.
    const struct {
        const char* name;
        std::string calendar;   // what the file of section 1.2 links to
        std::string photoPart;  // what part folder 3.1 links to
        bool servedInside;
    } cases[] = {
        {"LinksInside", At("Inside/invite.ics"), At("Inside/part"), true},
        {"LinksOutside", (outside.Path() / "secret.ics").string(), (outside.Path() / "part").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A box per row keeps the links of the first row from being found by the second.
        const std::string box = std::string("Box-") + c.name;
        WriteMessage(box + "/Messages/7.partial.emlx");
        // Section 2 is an ordinary file in both rows, so the inside row can be compared with the
        // whole of kRebuilt.
        temp_.Write(box + "/Attachments/7/2/a.bin", std::string(60, 'A'));
        sourcetest::MakeFolder(temp_.Path() / box / "Attachments/7/1.2");
        sourcetest::MakeLink(c.calendar, temp_.Path() / box / "Attachments/7/1.2/invite.ics");
        sourcetest::MakeLink(c.photoPart, temp_.Path() / box / "Attachments/7/3.1");
        const auto built = Build(box + "/Messages/7.partial.emlx");
        ASSERT_TRUE(built);
        const std::string text = TextOf(built->Text);
        EXPECT_EQ(text.find("OUTSIDE"), std::string::npos);
        // Section 3.1 is base64, so leaked bytes would not show as plain text. These nine
        // characters are fixed by the letters of "OUTSIDE"; a tenth would depend on the byte after
        // them.
        EXPECT_EQ(text.find("T1VUU0lER"), std::string::npos);  // "OUTSIDE" in base64
        if (c.servedInside) {
            EXPECT_EQ(text, kRebuilt);
            continue;
        }
        const std::string attachments = At(box + "/Attachments/7");
        // Searched for within the text rather than compared whole, as section 3.2 and others may
        // add problems of their own. The file link is reported by its file, the folder link by its
        // part folder.
        EXPECT_NE(built->Problem.find(attachments + "/1.2/invite.ics: link outside the searched folder"),
                  std::string::npos)
            << built->Problem;
        EXPECT_NE(built->Problem.find(attachments + "/3.1: link outside the searched folder"), std::string::npos)
            << built->Problem;
    }
}

// An attachment file of 30 GB that holds nothing (a sparse file) is left out and reported, never
// read or sized into memory.
TEST_F(PartialEmlxFolderTest, HugeAttachmentFileIsLeftOut)
{
    WriteMessage("Data/Messages/7.partial.emlx");
    temp_.Write("Data/Attachments/7/2/a.bin", "");
    // Growing an empty file gives it a length without writing data, so the test needs almost no
    // disk space. The shift is done in 64 bits: 30 << 30 is 32212254720, too large for an int.
    std::filesystem::resize_file(temp_.Path() / "Data/Attachments/7/2/a.bin", std::uint64_t{30} << 30);
    const auto built = Build("Data/Messages/7.partial.emlx");
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->Text.InMemory());
    // Shorter than the full message, since no attachment at all went in. A build that padded
    // section 2 to the file's size would fail here.
    EXPECT_LT(built->Text.Size(), kRebuilt.size());
    EXPECT_NE(built->Problem.find(At("Data/Attachments/7/2/a.bin") + ": left out, as it is larger than 3 GiB (" +
                                  std::to_string(std::uint64_t{30} << 30) + " bytes)"),
              std::string::npos)
        << built->Problem;
}

}  // namespace
