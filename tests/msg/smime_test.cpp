// Signed and encrypted Outlook messages, made at test time with openssl and a throw-away key, and
// served messages checked with openssl smime as an independent reader.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "msg/convert.h"
#include "tests/msg/mime_reader.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using msgfixture::MessageFixture;
using msgfixture::Properties;
namespace tag = msgfixture::tag;
namespace fs = std::filesystem;

// A whole MIME entity, header included, because that is what gets signed or encrypted. It uses CR
// LF throughout so that the text openssl gives back can be compared byte for byte. The literal is
// split after \x9F because the e that follows is a hexadecimal digit and would join the escape.
const std::string kContent =
    "Content-Type: text/plain; charset=utf-8\r\n\r\nThe signed words, gr\xC3\xBC\xC3\x9F"
    "e.\r\n";

// Binary mode keeps CR LF as it stands. A file that cannot be opened reads as an empty string, so
// a later comparison fails rather than this call.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs an openssl command line in folder (all its paths are the test's own); its exit status.
int Openssl(const fs::path& folder, const std::string& arguments)
{
    // Error output lands in openssl.err inside folder, where the checks read it for their failure
    // messages; each run overwrites the last one's. A failed cd skips openssl and gives a nonzero
    // status.
    const std::string command =
        "cd '" + folder.string() + "' && openssl " + arguments + " 2>openssl.err";
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status; -1 keeps that from passing as the 0 the checks
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets its own folder with content.txt, key.pem and cert.pem in it, and the openssl
// commands find these and each other's output by bare file name.
class SmimeMessage : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip here, like a failed assertion below, also keeps the test body from running.
        if (std::system("command -v openssl >/dev/null") != 0)
            GTEST_SKIP() << "openssl is not installed";
        folder_.Write("content.txt", kContent);
        // -nodes leaves the key without a passphrase and -subj supplies the name, so openssl has
        // nothing to ask for. The certificate is self-signed.
        ASSERT_EQ(Openssl(folder_.Path(),
                          "req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                          "-subj /CN=throwaway -days 2"),
                  0);
    }

    // The Outlook message of class messageClass holding data as its one attachment, received with
    // a header block.
    static std::string OutlookMessage(const char* messageClass, const std::string& data,
                                      const char* mimeTag)
    {
        return msgfixture::WriteMsg(OutlookFixture(messageClass, data, mimeTag));
    }

    // Kept apart from OutlookMessage so that a test can embed the fixture in another message
    // instead of getting finished file bytes.
    static MessageFixture OutlookFixture(const char* messageClass, const std::string& data,
                                         const char* mimeTag)
    {
        MessageFixture message;
        // The received header names a boundary, gone, that the attached data does not use. A
        // served message has to take its Content-Type from the data, not from here. The body text
        // matters when no signed entity can be served.
        message.Props.Unicode(tag::kMessageClass, messageClass)
            .Unicode(tag::kTransportMessageHeaders,
                     "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: secured\r\n"
                     "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/signed; boundary=\"gone\"\r\n\r\n")
            .Unicode(tag::kBody, "The signed words, grüße.\r\n");
        message.Attachments.push_back({Properties()
                                           .Long(tag::kAttachMethod, 1)
                                           .Unicode(tag::kAttachLongFileName, "smime.p7m")
                                           .Unicode(tag::kAttachMimeTag, mimeTag)
                                           .Binary(tag::kAttachData, data),
                                       nullptr});
        return message;
    }

    testsupport::TempDir folder_;
};

// Brings mixed line ends to a single form by dropping each CR and replacing each LF: a, CR LF, b,
// LF becomes a, CR LF, b, CR LF when lineEnd is CR LF.
std::string WithLineEnds(const std::string& text, const char* lineEnd)
{
    std::string out;
    for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += lineEnd;
        else out += c;
    }
    return out;
}

// The line ends of the signed entity as the Outlook message keeps it: CR LF as it was received
// (served byte for byte), or LF alone (served in CR LF like the rest of the message).
class SignedSmimeMessage : public SmimeMessage, public testing::WithParamInterface<const char*> {};

TEST_P(SignedSmimeMessage, IsServedAsTheSignedEntityWhoseSignatureVerifies)
{
    // Without -binary openssl signs the content in its CR LF form, so the lf_alone variant
    // verifies only if the conversion restores CR LF.
    ASSERT_EQ(Openssl(folder_.Path(),
                      "smime -sign -in content.txt -signer cert.pem -inkey key.pem -out signed.txt"),
              0);
    // Outlook keeps the entity from its Content-Type on; openssl puts a MIME-Version first.
    std::string signedText = ReadAll(folder_.Path() / "signed.txt");
    signedText = signedText.substr(signedText.find("Content-Type:"));
    const std::string entity = WithLineEnds(signedText, GetParam());
    const msg::Conversion conversion = msg::ConvertMsg(
        OutlookMessage("IPM.Note.SMIME.MultipartSigned", entity, "multipart/signed"), "signed.msg");
    ASSERT_EQ(conversion.Problem, "");
    EXPECT_EQ(conversion.Notes, std::vector<std::string>{"signed (S/MIME)"});
    // From the first Content-Type on, the output must equal the entity exactly, so no other header
    // field may follow that one and nothing may be appended after the last boundary.
    const std::size_t body = conversion.Mime.find("Content-Type:");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(conversion.Mime.substr(body), WithLineEnds(signedText, "\r\n"));

    folder_.Write("served.eml", conversion.Mime);
    // -noverify skips the check of the certificate chain, which a self-signed certificate would
    // fail; the signature itself is still checked against the content.
    EXPECT_EQ(Openssl(folder_.Path(), "smime -verify -noverify -in served.eml -out verified.txt"),
              0)
        << ReadAll(folder_.Path() / "openssl.err");
    EXPECT_EQ(ReadAll(folder_.Path() / "verified.txt"), kContent);

    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    EXPECT_EQ(reading.Subject, "secured");
    EXPECT_EQ(reading.From, "Ann <ann@example.org>");
    EXPECT_EQ(reading.RawHeader.find("gone"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, SignedSmimeMessage, testing::Values("\r\n", "\n"),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in test names, so
                             // the line end cannot serve as one.
                             return std::string(info.param[0] == '\r' ? "cr_lf" : "lf_alone");
                         });

// An opaque PKCS #7 object made by one openssl command, and the command that reads it back from
// the served message.
struct OpaqueCase {
    const char* Name;
    const char* Make;  // writes object.der from content.txt
    // The smime-type parameter expected in the served header.
    const char* SmimeType;
    const char* Note;
    const char* Read;  // writes read.txt from served.eml
};

class OpaqueSmimeMessage : public SmimeMessage, public testing::WithParamInterface<OpaqueCase> {};

TEST_P(OpaqueSmimeMessage, IsServedAsPkcs7MimeThatOpensslReads)
{
    ASSERT_EQ(Openssl(folder_.Path(), GetParam().Make), 0)
        << ReadAll(folder_.Path() / "openssl.err");
    // Message class, MIME tag and file name are the same for both cases, so the conversion can
    // tell encrypted from signed only by the object's bytes.
    const msg::Conversion conversion =
        msg::ConvertMsg(OutlookMessage("IPM.Note.SMIME", ReadAll(folder_.Path() / "object.der"),
                                       "application/pkcs7-mime"),
                        "opaque.msg");
    ASSERT_EQ(conversion.Problem, "");
    EXPECT_EQ(conversion.Notes, std::vector<std::string>{GetParam().Note});
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    ASSERT_EQ(reading.Parts.size(), 1u);
    EXPECT_EQ(reading.Parts[0].ContentType, "application/pkcs7-mime");
    EXPECT_EQ(reading.Parts[0].FileName, "smime.p7m");
    EXPECT_NE(reading.RawHeader.find(std::string("smime-type=") + GetParam().SmimeType),
              std::string::npos)
        << reading.RawHeader;

    folder_.Write("served.eml", conversion.Mime);
    EXPECT_EQ(Openssl(folder_.Path(), GetParam().Read), 0)
        << ReadAll(folder_.Path() / "openssl.err");
    EXPECT_EQ(ReadAll(folder_.Path() / "read.txt"), kContent);
}

// -binary leaves the content's line ends alone, and -outform DER gives the raw object that an
// attachment holds. -nodetach puts the content inside the signed object; otherwise the served
// message would carry a signature with no text to read back.
INSTANTIATE_TEST_SUITE_P(
    Objects, OpaqueSmimeMessage,
    testing::Values(
        OpaqueCase{
            "encrypted",
            "smime -encrypt -aes256 -binary -outform DER -in content.txt -out object.der cert.pem",
            "enveloped-data", "encrypted (S/MIME)",
            "smime -decrypt -in served.eml -recip cert.pem -inkey key.pem -out read.txt"},
        OpaqueCase{"opaque_signed",
                   "smime -sign -nodetach -binary -outform DER -in content.txt -signer cert.pem "
                   "-inkey key.pem -out object.der",
                   "signed-data", "signed (S/MIME)",
                   "smime -verify -noverify -binary -in served.eml -out read.txt"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SmimeMessage, AttachedSignedMessageStillVerifies)
{
    // -crlfeol writes the signed message with CR LF, so the entity goes into the fixture without
    // WithLineEnds.
    ASSERT_EQ(Openssl(folder_.Path(), "smime -sign -crlfeol -in content.txt -signer cert.pem "
                                      "-inkey key.pem -out signed.txt"),
              0);
    std::string entity = ReadAll(folder_.Path() / "signed.txt");
    entity = entity.substr(entity.find("Content-Type:"));
    MessageFixture outer;
    outer.Props.Unicode(tag::kSubject, "Fwd: secured").Unicode(tag::kBody, "Forwarded.\r\n");
    // Method 5 marks an attached message. The empty binary value and the embedded storage share an
    // id but differ in type, so their names in the file do not collide.
    outer.Attachments.push_back(
        {Properties().Long(tag::kAttachMethod, 5).Binary(tag::kAttachData, ""),
         std::make_shared<MessageFixture>(
             OutlookFixture("IPM.Note.SMIME.MultipartSigned", entity, "multipart/signed"))});
    const msg::Conversion conversion =
        msg::ConvertMsg(msgfixture::WriteMsg(outer), "forwarded.msg");
    ASSERT_EQ(conversion.Problem, "");
    EXPECT_EQ(conversion.Notes, std::vector<std::string>{"signed (S/MIME)"});
    // The attached message: from its header to the outer boundary that ends it.
    const std::size_t type = conversion.Mime.find("Content-Type: message/rfc822");
    ASSERT_NE(type, std::string::npos);
    // The blank line ends the part's own header; the 4 bytes of CR LF CR LF are skipped to reach
    // the attached message's first header line.
    const std::size_t start = conversion.Mime.find("\r\n\r\n", type) + 4;
    // The outer header comes first, so the first boundary parameter is the outer one; 10 is the
    // length of the text searched for, quote included.
    const std::size_t boundary = conversion.Mime.find("boundary=\"") + 10;
    const std::string outerBoundary =
        "\r\n--" + conversion.Mime.substr(boundary, conversion.Mime.find('"', boundary) - boundary);
    const std::size_t end = conversion.Mime.find(outerBoundary, start);
    ASSERT_NE(end, std::string::npos);
    // end points at the CR LF before the outer boundary; adding 2 keeps that line break, so the
    // attached message's last line stays terminated.
    folder_.Write("attached.eml", conversion.Mime.substr(start, end - start + 2));
    EXPECT_EQ(Openssl(folder_.Path(), "smime -verify -noverify -in attached.eml -out verified.txt"),
              0)
        << ReadAll(folder_.Path() / "openssl.err");
    EXPECT_EQ(ReadAll(folder_.Path() / "verified.txt"), kContent);
}

TEST_F(SmimeMessage, SignedClassWithoutASignedEntityIsConvertedAsUsual)
{
    // The class and MIME tag claim a signature, but the data has no Content-Type to serve as an
    // entity. The conversion must then add no signed note, take the text from the body property
    // and keep smime.p7m in the output. Text comes without the body's final line break, as the
    // reader strips it.
    const msg::Conversion conversion = msg::ConvertMsg(
        OutlookMessage("IPM.Note.SMIME.MultipartSigned", "not a MIME entity", "multipart/signed"),
        "odd.msg");
    ASSERT_EQ(conversion.Problem, "");
    EXPECT_TRUE(conversion.Notes.empty());
    const msgtest::Reading reading = msgtest::Read(conversion.Mime);
    ASSERT_NE(reading.Find("text/plain"), nullptr);
    EXPECT_EQ(reading.Find("text/plain")->Text, "The signed words, grüße.");
    EXPECT_NE(conversion.Mime.find("smime.p7m"), std::string::npos);
}

}  // namespace
