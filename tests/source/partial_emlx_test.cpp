#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "source/partial_emlx.h"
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

const std::map<std::string, std::string> kAttachments = {
    {"1.1", "never used: section 1.1 has its text"},
    {"1.2", "BEGIN:VCALENDAR"},
    {"2", std::string(60, 'A')},
    {"3.1", "hi\0\xff"s},
};

const std::vector<std::string> kProblems = {
    "MIME section 3.2: its attachment is missing",
    "the attachment for MIME section 1.1 belongs to no section left empty",
};

TEST(RebuildPartialMessage, AttachmentsGoBackIntoNestedParts)
{
    const source::RebuiltMessage rebuilt = source::RebuildPartialMessage(kPartial, kAttachments);
    EXPECT_EQ(rebuilt.Bytes, kRebuilt);
    EXPECT_EQ(rebuilt.Problems, kProblems);
}

TEST(RebuildPartialMessage, CrLfMessageGetsCrLfBase64Lines)
{
    const source::RebuiltMessage rebuilt =
        source::RebuildPartialMessage(WithCrLf(kPartial), kAttachments);
    EXPECT_EQ(rebuilt.Bytes, WithCrLf(kRebuilt));
    EXPECT_EQ(rebuilt.Problems, kProblems);
}

TEST(RebuildPartialMessage, SmallMessages)
{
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

class PartialEmlxFolderTest : public testing::Test {
protected:
    std::string At(const std::string& relative) const { return (temp_.Path() / relative).string(); }

    testsupport::TempDir temp_;
};

TEST_F(PartialEmlxFolderTest, AttachmentsFolderBesideMessages)
{
    temp_.Write("Box.mbox/Data/Messages/123.partial.emlx", "");
    temp_.Write("Box.mbox/Data/Messages/124.partial.emlx", "");
    temp_.Write("Box.mbox/Data/Messages/125.emlx", "");
    temp_.Write("Box.mbox/Data/Messages/126.PARTIAL.EMLX", "");
    temp_.Write("Box.mbox/Data/Other/127.partial.emlx", "");
    for (const char* number : {"123", "125", "126", "127"}) {
        sourcetest::MakeFolder(temp_.Path() / "Box.mbox/Data/Attachments" / number);
    }
    const struct {
        std::string emlx;
        std::optional<std::string> folder;
    } cases[] = {
        {At("Box.mbox/Data/Messages/123.partial.emlx"), At("Box.mbox/Data/Attachments/123")},
        {At("Box.mbox/Data/Messages/126.PARTIAL.EMLX"), At("Box.mbox/Data/Attachments/126")},
        {At("Box.mbox/Data/Messages/124.partial.emlx"), std::nullopt},  // no attachments folder
        {At("Box.mbox/Data/Messages/125.emlx"), std::nullopt},          // not partial
        {At("Box.mbox/Data/Other/127.partial.emlx"), std::nullopt},     // not in Messages
        {At("Box.mbox/Data/Messages/.partial.emlx"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emlx);
        EXPECT_EQ(source::PartialEmlxAttachmentsFolder(c.emlx), c.folder);
    }
}

// The folder as Apple Mail lays it out, read and put back: two attachments in nested parts, one
// missing.
TEST_F(PartialEmlxFolderTest, RebuildsFromTheAttachmentsFolder)
{
    temp_.Write("Data/Messages/7.partial.emlx", std::to_string(kPartial.size()) + "\n" + kPartial);
    temp_.Write("Data/Attachments/7/1.2/invite.ics", "BEGIN:VCALENDAR");
    temp_.Write("Data/Attachments/7/2/a.bin", std::string(60, 'A'));
    temp_.Write("Data/Attachments/7/3.1/photo.png", "hi\0\xff"s);
    temp_.Write("Data/Attachments/7/3.1/.DS_Store", "hidden");
    temp_.Write("Data/Attachments/7/4/one", "1");
    temp_.Write("Data/Attachments/7/4/two", "2");
    sourcetest::MakeFolder(temp_.Path() / "Data/Attachments/7/5");
    const std::optional<std::string> folder =
        source::PartialEmlxAttachmentsFolder(At("Data/Messages/7.partial.emlx"));
    ASSERT_TRUE(folder);
    const source::AttachmentFiles files = source::ReadAttachmentFiles(*folder);
    EXPECT_EQ(files.Problems, std::vector<std::string>{At("Data/Attachments/7/4") +
                                                       ": more than one attachment file"});
    const source::RebuiltMessage rebuilt = source::RebuildPartialMessage(kPartial, files.ByPart);
    EXPECT_EQ(rebuilt.Bytes, kRebuilt);
    EXPECT_EQ(rebuilt.Problems, std::vector<std::string>{"MIME section 3.2: its attachment is missing"});
}

}  // namespace
