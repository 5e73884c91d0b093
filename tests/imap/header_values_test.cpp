// ENVELOPE, INTERNALDATE and BODYSTRUCTURE fields as RFC 3501 (7.4.2) and RFC 5322 read a header:
// address lists with bare local parts, groups, routes, quoted commas and encoded words; a Sender or
// Reply-To that names nobody; dates with comments and odd spacing; text parts' default charset.
#include <gtest/gtest.h>

#include <string>

#include "imap/header_values.h"
#include "imap/message_structure.h"
#include "imap/response_format.h"

namespace {

struct EnvelopeCase {
    const char* name;
    std::string header;
    std::string envelope;
};

void PrintTo(const EnvelopeCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kFrom = "((NIL NIL \"a\" \"example.org\"))";
// From, Sender and Reply-To all a@example.org.
const std::string kFromThrice = kFrom + " " + kFrom + " " + kFrom;

std::vector<EnvelopeCase> EnvelopeCases()
{
    return {
        {"BareLocalPartBeforeEncodedName",
         "From: a@example.org\r\n"
         "To: ann@example.org, postmaster, =?UTF-8?Q?J=C3=B6rg?= <joerg@example.de>\r\n\r\n",
         "(NIL NIL " + kFromThrice +
             " ((NIL NIL \"ann\" \"example.org\")(NIL NIL \"postmaster\" \"\")"
             "(\"=?UTF-8?b?SsO2cmc=?=\" NIL \"joerg\" \"example.de\")) NIL NIL NIL NIL)"},
        {"QuotedCommaAndCommentWithComma",
         "From: a@example.org\r\nCc: \"Smith, Ann\" <ann@example.org> (work, home), x@y.example\r\n"
         "\r\n",
         "(NIL NIL " + kFromThrice +
             " NIL ((\"Smith, Ann\" NIL \"ann\" \"example.org\")(NIL NIL \"x\" \"y.example\")) NIL "
             "NIL NIL)"},
        {"SourceRoute",
         "From: a@example.org\r\nTo: Bob <@r1.example, @r2.example:bob@host.example>\r\n\r\n",
         "(NIL NIL " + kFromThrice +
             " ((\"Bob\" \"@r1.example,@r2.example\" \"bob\" \"host.example\")) NIL NIL NIL NIL)"},
        {"GroupsEmptyAndEncoded",
         "From: a@example.org\r\nTo: undisclosed-recipients:;\r\n"
         "Bcc: =?UTF-8?Q?Gr=C3=BCn?=: x@y.example, \"Q, R\" <q@r.example>;, w@v.example\r\n\r\n",
         "(NIL NIL " + kFromThrice +
             " ((NIL NIL \"undisclosed-recipients\" NIL)(NIL NIL NIL NIL)) NIL "
             "((NIL NIL \"=?UTF-8?b?R3LDvG4=?=\" NIL)(NIL NIL \"x\" \"y.example\")"
             "(\"Q, R\" NIL \"q\" \"r.example\")(NIL NIL NIL NIL)(NIL NIL \"w\" \"v.example\")) "
             "NIL NIL)"},
        {"SenderAndReplyToNamingNobodyAreFrom",
         "From: a@example.org\r\nSender: <>\r\nReply-To:\r\nSubject: x\r\n\r\n",
         "(NIL \"x\" " + kFromThrice + " NIL NIL NIL NIL NIL)"},
        {"SenderAndReplyToOfTheirOwn",
         "From: a@example.org\r\nSender: s@example.org\r\nReply-To: r@example.org\r\n\r\n",
         "(NIL NIL " + kFrom +
             " ((NIL NIL \"s\" \"example.org\")) ((NIL NIL \"r\" \"example.org\")) NIL NIL NIL NIL "
             "NIL)"},
    };
}

class Envelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, AsTheRfcsReadTheHeader)
{
    std::string out;
    imap::AppendEnvelope(out, GetParam().header);
    EXPECT_EQ(out, GetParam().envelope);
}

INSTANTIATE_TEST_SUITE_P(Headers, Envelope, testing::ValuesIn(EnvelopeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InternalDate, CommentsAndSpacingKeepTheTime)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Tue (comment), 1 Jun  2021 10:00:00 (UTC) +0000", "\"01-Jun-2021 10:00:00 +0000\""},
        {"Tue,  1 Jun 2021   23:59:59\t+0930 (ACST)", "\"01-Jun-2021 23:59:59 +0930\""},
        {"(early) 1 Jun 2021 10:00 -0500", "\"01-Jun-2021 10:00:00 -0500\""},
        {"Tue, 1 Jun 2021 10:00:00 (a (nested) comment) GMT", "\"01-Jun-2021 10:00:00 +0000\""},
        {"Wed, 2 Jun 2021 07:08:09 EST", "\"02-Jun-2021 07:08:09 -0500\""},
        {"Tue, 1 Jun 2021 10:00:00+0200", "\"01-Jun-2021 10:00:00 +0200\""},
        {"1 Jun 2021 10:30-0500 (no space)", "\"01-Jun-2021 10:30:00 -0500\""},
    };
    for (const auto& [value, expected] : cases) {
        const auto date = imap::ParseDate(value);
        ASSERT_TRUE(date) << value;
        std::string out;
        imap::AppendDateTime(out, *date);
        EXPECT_EQ(out, expected) << value;
    }
}

TEST(BodyStructure, TextPartsWithoutCharsetGetUsAscii)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Content-Type: text/plain; format=flowed\r\n\r\nhi\r\n",
         "(\"text\" \"plain\" (\"charset\" \"us-ascii\" \"format\" \"flowed\") NIL NIL \"7BIT\" 4 "
         "1 "
         "NIL NIL NIL NIL)"},
        {"Content-Type: TEXT/html\r\n\r\nhi\r\n",
         "(\"TEXT\" \"html\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 4 1 NIL NIL NIL NIL)"},
        {"Content-Type: text/plain; CHARSET=iso-8859-1\r\n\r\nhi\r\n",
         "(\"text\" \"plain\" (\"CHARSET\" \"iso-8859-1\") NIL NIL \"7BIT\" 4 1 NIL NIL NIL NIL)"},
        {"Content-Type: application/octet-stream\r\n\r\nhi\r\n",
         "(\"application\" \"octet-stream\" NIL NIL NIL \"7BIT\" 4 NIL NIL NIL NIL)"},
    };
    for (const auto& [text, expected] : cases) {
        const imap::MessageStructure structure(text);
        std::string out;
        imap::AppendBodyStructure(out, structure, structure.Top(), true);
        EXPECT_EQ(out, expected) << text;
    }
}

}  // namespace
