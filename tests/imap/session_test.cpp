// Sessions over a loopback socket on the fixture tree: every response byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/imap/imap_fixture.h"

namespace {

// Expected text is written with bare line ends; the wire has CR LF.
std::string Crlf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // The CR is added blindly, so text that already holds CR LF would come out with two CRs.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Exchange {
    const char* name;
    const char* mailbox;  // selected first with EXAMINE; "" for none
    const char* command;
    const char* response;
};

// Without this GoogleTest would print the bytes of the four pointers, which say nothing about the
// row.
void PrintTo(const Exchange& e, std::ostream* os)
{
    *os << e.name;
}

// Literal lengths count the CR LF that Crlf puts in: "Second body" is 11 octets and its line end
// makes 13. A partial range works on the same octets, so TEXT from 5 for 10 is " Ann,", CR LF and
// ".a ". A start beyond the end, or a part that does not exist, gives an empty literal instead of
// an error. A row must leave flags and files as they are, because the rows share one tree; the
// fetches of body sections therefore use PEEK after an EXAMINE.
const Exchange kExchanges[] = {
    {"capability", "", "CAPABILITY",
     "* CAPABILITY IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE ENABLE UNSELECT CHILDREN "
     "AUTH=PLAIN\nt OK CAPABILITY completed\n"},
    {"list_all", "", "LIST \"\" \"*\"",
     "* LIST (\\Noselect \\HasChildren) \"/\" \"Customers\"\n"
     "* LIST (\\HasNoChildren) \"/\" \"Customers/2019\"\n"
     "* LIST (\\HasNoChildren) \"/\" \"Entw&APw-rfe\"\n"
     "* LIST (\\HasNoChildren) \"/\" \"INBOX\"\nt OK LIST completed\n"},
    {"list_top_level", "", "LIST \"\" %",
     "* LIST (\\Noselect \\HasChildren) \"/\" \"Customers\"\n"
     "* LIST (\\HasNoChildren) \"/\" \"Entw&APw-rfe\"\n"
     "* LIST (\\HasNoChildren) \"/\" \"INBOX\"\nt OK LIST completed\n"},
    {"list_reference_and_utf7_pattern", "", "LIST Customers/ %",
     "* LIST (\\HasNoChildren) \"/\" \"Customers/2019\"\nt OK LIST completed\n"},
    {"list_separator", "", "LIST \"\" \"\"",
     "* LIST (\\Noselect) \"/\" \"\"\nt OK LIST completed\n"},
    {"lsub_leaves_out_folders", "", "LSUB \"\" *",
     "* LSUB (\\HasNoChildren) \"/\" \"Customers/2019\"\n"
     "* LSUB (\\HasNoChildren) \"/\" \"Entw&APw-rfe\"\n"
     "* LSUB (\\HasNoChildren) \"/\" \"INBOX\"\nt OK LSUB completed\n"},
    {"status", "", "STATUS Customers/2019 (MESSAGES UIDNEXT UNSEEN RECENT)",
     "* STATUS \"Customers/2019\" (MESSAGES 2 UIDNEXT 3 UNSEEN 2 RECENT 0)\nt OK STATUS "
     "completed\n"},
    {"status_unknown", "", "STATUS Nowhere (MESSAGES)", "t NO [NONEXISTENT] No such mailbox\n"},
    {"namespace", "", "NAMESPACE",
     "* NAMESPACE ((\"\" \"/\")) NIL NIL\nt OK NAMESPACE completed\n"},
    {"fetch_needs_selection", "", "FETCH 1 FLAGS", "t BAD Command not allowed now\n"},
    {"envelope_with_encoded_words_and_group", "INBOX", "FETCH 1 ENVELOPE",
     "* 1 FETCH (ENVELOPE (\"Tue, 02 Jan 2024 10:30:00 +0100\" \"=?UTF-8?B?R3LDvMOfZQ==?= and "
     "more\" "
     "((\"=?UTF-8?b?SsO8cmdlbiBNw7xsbGVy?=\" NIL \"juergen\" \"example.org\")) "
     "((\"=?UTF-8?b?SsO8cmdlbiBNw7xsbGVy?=\" NIL \"juergen\" \"example.org\")) "
     "((\"=?UTF-8?b?SsO8cmdlbiBNw7xsbGVy?=\" NIL \"juergen\" \"example.org\")) "
     "((NIL NIL \"Team\" NIL)(NIL NIL \"ann\" \"example.org\")(\"Bob B.\" NIL \"bob\" "
     "\"example.org\")(NIL NIL NIL NIL)) NIL NIL NIL \"<plain-1@example.org>\"))\n"
     "t OK FETCH completed\n"},
    {"size_date_and_whole_message_from_lf_file", "INBOX",
     "FETCH 1 (UID RFC822.SIZE INTERNALDATE BODY.PEEK[])",
     "* 1 FETCH (UID 1 RFC822.SIZE 278 INTERNALDATE \"02-Jan-2024 10:30:00 +0100\" BODY[] {278}\n"
     "Date: Tue, 02 Jan 2024 10:30:00 +0100\n"
     "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>\n"
     "To: Team: ann@example.org, \"Bob B.\" <bob@example.org>;\n"
     "Subject: =?UTF-8?B?R3LDvMOfZQ==?= and more\n"
     "Message-ID: <plain-1@example.org>\n\nHello Ann,\n.a line with a dot\nbye\n)\n"
     "t OK FETCH completed\n"},
    {"partial_ranges_and_header_fields", "INBOX",
     "FETCH 1 (BODY.PEEK[]<0.20> BODY.PEEK[HEADER.FIELDS (subject)] BODY.PEEK[TEXT]<5.10> "
     "BODY.PEEK[TEXT]<400.10>)",
     "* 1 FETCH (BODY[]<0> {20}\nDate: Tue, 02 Jan 20 BODY[HEADER.FIELDS (subject)] {46}\n"
     "Subject: =?UTF-8?B?R3LDvMOfZQ==?= and more\n\n BODY[TEXT]<5> {10}\n Ann,\n.a  "
     "BODY[TEXT]<400> {0}\n)\nt OK FETCH completed\n"},
    {"header_fields_not", "Customers/2019", "FETCH 2 BODY.PEEK[HEADER.FIELDS.NOT (From)]",
     "* 2 FETCH (BODY[HEADER.FIELDS.NOT (From)] {19}\nSubject: Second\n\n)\nt OK FETCH "
     "completed\n"},
    {"bodystructure_of_mixed_alternative_attachment_and_message", "Customers/2019",
     "UID FETCH 1 BODYSTRUCTURE",
     "* 1 FETCH (UID 1 BODYSTRUCTURE (((\"text\" \"plain\" (\"charset\" \"utf-8\") NIL NIL "
     "\"7BIT\" 13 1 "
     "NIL NIL NIL NIL)(\"text\" \"html\" (\"charset\" \"utf-8\") NIL NIL \"quoted-printable\" 20 1 "
     "NIL "
     "NIL NIL NIL) \"alternative\" (\"boundary\" \"inner\") NIL NIL NIL)(\"application\" \"pdf\" "
     "(\"name\" \"invoice.pdf\") NIL NIL \"base64\" 12 NIL (\"attachment\" (\"filename\" "
     "\"invoice.pdf\")) NIL NIL)(\"message\" \"rfc822\" NIL NIL NIL \"7BIT\" 62 (NIL \"Earlier\" "
     "((\"Old\" NIL \"old\" \"example.com\")) ((\"Old\" NIL \"old\" \"example.com\")) ((\"Old\" "
     "NIL "
     "\"old\" \"example.com\")) NIL NIL NIL NIL NIL) (\"text\" \"plain\" (\"charset\" "
     "\"us-ascii\") NIL "
     "NIL \"7BIT\" 13 1 NIL NIL NIL NIL) 4 NIL NIL NIL NIL) \"mixed\" (\"boundary\" \"outer\") NIL "
     "NIL "
     "NIL))\nt OK FETCH completed\n"},
    {"body_without_extensions", "Customers/2019", "FETCH 2 BODY",
     "* 2 FETCH (BODY (\"text\" \"plain\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 13 1))\n"
     "t OK FETCH completed\n"},
    {"part_sections", "Customers/2019",
     "FETCH 1 (BODY.PEEK[1.1] BODY.PEEK[1.2.MIME] BODY.PEEK[2] BODY.PEEK[3.HEADER] "
     "BODY.PEEK[3.TEXT] BODY.PEEK[3.1] BODY.PEEK[4])",
     "* 1 FETCH (BODY[1.1] {13}\nYour invoice. BODY[1.2.MIME] {87}\n"
     "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
     " BODY[2] {12}\nJVBERi0xLjQK BODY[3.HEADER] {49}\nFrom: Old <old@example.com>\n"
     "Subject: Earlier\n\n BODY[3.TEXT] {13}\nEarlier text. BODY[3.1] {13}\nEarlier text. "
     "BODY[4] {0}\n)\nt OK FETCH completed\n"},
    {"single_part_sections", "Customers/2019",
     "FETCH 2 (BODY.PEEK[1] BODY.PEEK[1.1] BODY.PEEK[1.MIME] BODY.PEEK[1.HEADER])",
     "* 2 FETCH (BODY[1] {13}\nSecond body\n BODY[1.1] {0}\n BODY[1.MIME] {32}\n"
     "From: a@b.c\nSubject: Second\n\n BODY[1.HEADER] {0}\n)\nt OK FETCH completed\n"},
    {"search_text_keys", "Customers/2019", "UID SEARCH OR FROM old NOT BODY second",
     "* SEARCH 1\nt OK SEARCH completed\n"},
    {"search_dates", "Customers/2019", "SEARCH SINCE 15-May-2019 BEFORE 16-May-2019",
     "* SEARCH 1\nt OK SEARCH completed\n"},
    {"search_header_and_sets", "Customers/2019", "SEARCH 1:2 HEADER Subject SECOND UID 2:*",
     "* SEARCH 2\nt OK SEARCH completed\n"},
    {"search_bad_charset", "Customers/2019", "SEARCH CHARSET KOI8-R ALL",
     "t NO [BADCHARSET (US-ASCII UTF-8)] Unsupported character set\n"},
    {"search_bad_key", "Customers/2019", "SEARCH FOO", "t BAD Unknown search key FOO\n"},
    {"store_refused_after_examine", "Customers/2019", "UID STORE 1:* +FLAGS (\\Flagged)",
     "t NO The mailbox was opened read-only by EXAMINE\n"},
    {"copy_refused", "Customers/2019", "COPY 1 INBOX", "t NO [CANNOT] This archive is read-only\n"},
    {"expunge_refused", "Customers/2019", "EXPUNGE", "t NO [CANNOT] This archive is read-only\n"},
    {"append_refused", "", "APPEND INBOX {3+}\r\nabc", "t NO [CANNOT] This archive is read-only\n"},
    {"unknown", "", "FROBNICATE", "t BAD Unknown command FROBNICATE\n"},
};

// The tree is built once for the suite and shared, while each test opens a connection of its own,
// so login and selection never carry over from one row to the next.
class SessionExchange : public testing::TestWithParam<Exchange> {
protected:
    static void SetUpTestSuite() { tree_ = new imaptest::ServedTree; }
    static void TearDownTestSuite() { delete tree_; }
    static imaptest::ServedTree* tree_;
};
// A static data member that is not inline needs this definition outside the class.
imaptest::ServedTree* SessionExchange::tree_ = nullptr;

TEST_P(SessionExchange, RespondsByteForByte)
{
    imaptest::Session session(tree_->Port());
    session.Login();
    // An empty mailbox name leaves the session logged in with nothing selected, which is the state
    // "fetch_needs_selection" depends on.
    if (*GetParam().mailbox) {
        // The untagged lines come first, so just the end of the reply is compared. A failed
        // selection stops the test, since the command's answer would then mean nothing.
        ASSERT_TRUE(session.Command("e", std::string("EXAMINE \"") + GetParam().mailbox + "\"")
                        .ends_with("e OK [READ-ONLY] EXAMINE completed\r\n"));
    }
    // The whole reply is compared, so an extra untagged line fails the test as surely as a wrong
    // one.
    EXPECT_EQ(session.Command("t", GetParam().command), Crlf(GetParam().response));
}

// The row names become test names unchanged and must therefore be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, SessionExchange, testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Messages of the MIME shapes whose sections are easy to misnumber.
const std::vector<imaptest::FixtureFile>& ShapeFiles()
{
    // The first message has the boundary "X" outside and "X-alt" inside, so the line "--X-alt"
    // also begins with "--X"; a comparison by prefix alone would end the inner multipart too
    // early. The second is a message/rfc822 at the top, with a multipart inside it and parts that
    // have no header fields. The rows fetch them as 1 and 2, so the order here matters.
    static const std::vector<imaptest::FixtureFile> files = {
        {"Shapes/a-prefix-boundaries.eml",
         "Subject: prefix\r\nContent-Type: multipart/mixed; boundary=\"X\"\r\n\r\n--X\r\n"
         "Content-Type: multipart/alternative; boundary=\"X-alt\"\r\n\r\n--X-alt\r\n"
         "Content-Type: text/plain; charset=us-ascii\r\n\r\nplain\r\n--X-alt\r\n"
         "Content-Type: text/html; charset=us-ascii\r\n\r\n<p>html</p>\r\n--X-alt--\r\n"
         "--X\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nnote\r\n--X--\r\n"},
        {"Shapes/b-top-message.eml",
         "Subject: outer\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n"
         "Content-Type: multipart/mixed; boundary=i\r\n\r\n--i\r\n\r\nfirst\r\n--i\r\n\r\n"
         "second\r\n--i--\r\n"},
    };
    return files;
}

// In the first message part 1 is the alternative, with 1.1 and 1.2 below it, and part 2 is the
// note. In the second, part 1 is the enclosed message, so 1.HEADER is the inner header (16 and 43
// octets of fields plus the blank line, 61 together), and 1.1 and 1.2 are the parts of its
// multipart. MIME of a part without fields is the blank line alone, 2 octets. Parts 3 and 1.3 do
// not exist and come back empty.
const Exchange kShapeExchanges[] = {
    {"prefix_boundaries_keep_the_alternative", "Shapes",
     "FETCH 1 (BODY BODY.PEEK[1.1] BODY.PEEK[1.2] BODY.PEEK[1.2.MIME] BODY.PEEK[2] "
     "BODY.PEEK[3])",
     "* 1 FETCH (BODY (((\"text\" \"plain\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 5 1)"
     "(\"text\" \"html\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 11 1) \"alternative\")"
     "(\"text\" \"plain\" (\"charset\" \"us-ascii\") NIL NIL \"7BIT\" 4 1) \"mixed\") "
     "BODY[1.1] {5}\nplain BODY[1.2] {11}\n<p>html</p> BODY[1.2.MIME] {45}\n"
     "Content-Type: text/html; charset=us-ascii\n\n BODY[2] {4}\nnote BODY[3] {0}\n)\n"
     "t OK FETCH completed\n"},
    {"top_message_parts_are_its_messages", "Shapes",
     "FETCH 2 (BODY.PEEK[1.HEADER] BODY.PEEK[1.1] BODY.PEEK[1.2] BODY.PEEK[1.3] "
     "BODY.PEEK[1.1.MIME])",
     "* 2 FETCH (BODY[1.HEADER] {61}\nSubject: inner\nContent-Type: multipart/mixed; "
     "boundary=i\n\n BODY[1.1] {5}\nfirst BODY[1.2] {6}\nsecond BODY[1.3] {0}\n "
     "BODY[1.1.MIME] {2}\n\n)\nt OK FETCH completed\n"},
};

// Works like SessionExchange but serves the shape files, so these messages do not change the
// listings and counts expected there.
class SectionsOfShapes : public testing::TestWithParam<Exchange> {
protected:
    static void SetUpTestSuite() { tree_ = new imaptest::ServedTree(ShapeFiles()); }
    static void TearDownTestSuite() { delete tree_; }
    static imaptest::ServedTree* tree_;
};
imaptest::ServedTree* SectionsOfShapes::tree_ = nullptr;

TEST_P(SectionsOfShapes, RespondsByteForByte)
{
    imaptest::Session session(tree_->Port());
    session.Login();
    // The mailbox goes out unquoted, which is enough as long as the rows name one that is a plain
    // atom, like "Shapes".
    ASSERT_TRUE(session.Command("e", std::string("EXAMINE ") + GetParam().mailbox).find("e OK") !=
                std::string::npos);
    EXPECT_EQ(session.Command("t", GetParam().command), Crlf(GetParam().response));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SectionsOfShapes, testing::ValuesIn(kShapeExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Messages whose text is encoded, in the order the mailbox holds them.
const std::vector<imaptest::FixtureFile>& EncodedFiles()
{
    // The rows of kDecodedSearches know these messages by number, 1 for the first to 7 for the
    // last, so a file put in between shifts the answers expected there. The sixth has no
    // Content-Type field, which is why a TEXT search for that name leaves it out. The base64 of
    // the image in the fifth contains the letters "Bob" as they stand, ready to be found by a
    // search that looked at undecoded data.
    static const std::vector<imaptest::FixtureFile> files = {
        {"Texts/a-quoted-printable.eml",
         "From: a@example.org\r\nSubject: Lunch\r\nContent-Type: text/plain; "
         "charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nA Caf=C3=A9 au lait, "
         "soft=\r\nbreak.\r\n"},
        {"Texts/b-latin-1.eml",
         "From: a@example.org\r\nSubject: Greeting\r\nContent-Type: text/plain; "
         "charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\nGr\xfc\xdf"
         "e aus K\xf6ln\r\n"},
        {"Texts/c-koi8-r.eml",
         "From: a@example.org\r\nSubject: Hello\r\nContent-Type: text/plain; "
         "charset=koi8-r\r\nContent-Transfer-Encoding: "
         "8bit\r\n\r\n\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2\r\n"},
        {"Texts/d-iso-2022-jp.eml",
         "From: a@example.org\r\nSubject: Hello\r\nContent-Type: text/plain; "
         "charset=iso-2022-jp\r\nContent-Transfer-Encoding: "
         "7bit\r\n\r\n\x1b$B$3$s$K$A$O@$3&\x1b(B\r\n"},
        {"Texts/e-base64-and-image.eml",
         "From: a@example.org\r\nSubject: Notes\r\nMIME-Version: 1.0\r\nContent-Type: "
         "multipart/mixed; boundary=\"p\"\r\n\r\n--p\r\nContent-Type: text/plain; "
         "charset=utf-8\r\nContent-Transfer-Encoding: "
         "base64\r\n\r\nTWVldGluZyBub3RlcyBmcm9tIFpvw6sNCg==\r\n--p\r\nContent-Type: "
         "image/png\r\nContent-Transfer-Encoding: "
         "base64\r\n\r\niVBORw0KGgoAAABobAAAAA1JREFUeNpj+P8fAAX/Av8=\r\n--p--\r\n"},
        {"Texts/f-encoded-word.eml",
         "From: a@example.org\r\nSubject: =?ISO-8859-1?Q?R=E9sum=E9?= attached\r\n\r\nsee the "
         "subject\r\n"},
        {"Texts/g-attached-message.eml",
         "From: a@example.org\r\nSubject: Fwd\r\nContent-Type: multipart/mixed; "
         "boundary=f\r\n\r\n--f\r\nContent-Type: text/plain\r\n\r\nsee below\r\n--f\r\n"
         "Content-Type: message/rfc822\r\n\r\nFrom: =?UTF-8?Q?J=C3=B6rg?= <j@example.de>\r\n"
         "Subject: Budget\r\n\r\nThe inner text\r\n--f--\r\n"},
    };
    return files;
}

// A row is sent as one SEARCH command and compared with one complete answer line.
struct DecodedSearch {
    const char* name;
    // The count of a literal is in octets, not letters: "café" has four letters but five octets,
    // hence {5+}. The plus sign lets the text follow at once, without waiting for the server to
    // ask for it, so the criteria fit into a single command.
    const char* criteria;  // after SEARCH; UTF-8 text goes as a literal
    // The numbers begin with a space because they are appended straight to "* SEARCH"; an empty
    // string means that nothing was found.
    const char* found;     // the numbers SEARCH answers
};

void PrintTo(const DecodedSearch& search, std::ostream* os)
{
    *os << search.name;
}

// Text is matched after decoding: "softbreak" is found in the first message although a soft line
// break splits it, while "Caf=C3" is not. BODY passes over the message's own header and the
// headers of MIME parts, but it does look into the header of an attached message, so "Jörg" is
// found in message 7. TEXT adds the message's own header, with encoded words decoded. SUBJECT
// stays with the outer message, so the attached one's "Budget" gives nothing.
const DecodedSearch kDecodedSearches[] = {
    {"quoted_printable_utf8", "CHARSET UTF-8 BODY {5+}\r\ncaf\xc3\xa9", " 1"},
    {"ascii_letters_in_any_case", "CHARSET UTF-8 BODY {5+}\r\nCAF\xc3\xa9", " 1"},
    {"quoted_printable_soft_break", "BODY softbreak", " 1"},
    {"quoted_printable_not_raw", "BODY Caf=C3", ""},
    {"latin_1", "CHARSET UTF-8 BODY {5+}\r\nK\xc3\xb6ln", " 2"},
    {"koi8_r", "CHARSET UTF-8 BODY {12+}\r\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
     " 3"},
    {"iso_2022_jp",
     "CHARSET UTF-8 BODY {15+}\r\n\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf",
     " 4"},
    {"base64_text_part", "CHARSET UTF-8 BODY {4+}\r\nZo\xc3\xab", " 5"},
    {"base64_not_raw", "BODY TWVldGluZy", ""},
    {"image_data_skipped", "BODY Bob", ""},
    {"part_headers_skipped", "BODY Content-Type", ""},
    {"text_keeps_message_header", "TEXT Content-Type", " 1 2 3 4 5 7"},
    {"text_decodes_encoded_words", "CHARSET UTF-8 TEXT {8+}\r\nR\xc3\xa9sum\xc3\xa9", " 6"},
    {"subject_decodes_encoded_words", "CHARSET UTF-8 SUBJECT {8+}\r\nR\xc3\xa9sum\xc3\xa9", " 6"},
    {"body_is_not_header", "BODY Lunch", ""},
    {"attached_message_text", "BODY \"inner text\"", " 7"},
    {"attached_message_header_decoded", "CHARSET UTF-8 BODY {5+}\r\nJ\xc3\xb6rg", " 7"},
    {"subject_is_the_messages_own", "SUBJECT Budget", ""},
};

// Serves the encoded files to the whole suite; searches change no flags, so the rows can share the
// tree in any order.
class SearchOverDecodedText : public testing::TestWithParam<DecodedSearch> {
protected:
    static void SetUpTestSuite() { tree_ = new imaptest::ServedTree(EncodedFiles()); }
    static void TearDownTestSuite() { delete tree_; }
    static imaptest::ServedTree* tree_;
};
imaptest::ServedTree* SearchOverDecodedText::tree_ = nullptr;

TEST_P(SearchOverDecodedText, FindsTheDecodedTextOnly)
{
    imaptest::Session session(tree_->Port());
    session.Login();
    ASSERT_TRUE(session.Command("e", "EXAMINE Texts").find("e OK") != std::string::npos);
    // The complete line is compared, so a message found in excess fails the row too.
    EXPECT_EQ(session.Command("t", std::string("SEARCH ") + GetParam().criteria),
              std::string("* SEARCH") + GetParam().found + "\r\nt OK SEARCH completed\r\n");
}

INSTANTIATE_TEST_SUITE_P(Encodings, SearchOverDecodedText, testing::ValuesIn(kDecodedSearches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Session, GreetingLoginFailuresAndLogout)
{
    imaptest::ServedTree tree;
    imaptest::Session session(tree.Port());
    EXPECT_EQ(session.Greeting(),
              "* OK [CAPABILITY IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE "
              "ENABLE UNSELECT CHILDREN AUTH=PLAIN] Mailferry IMAP ready\r\n");
    // Before login a mailbox command is answered with BAD, and the session goes on.
    EXPECT_EQ(session.Command("a", "SELECT INBOX"), "a BAD Command not allowed now\r\n");
    // Starting at 1 makes one attempt fewer than the limit. The attempt after the loop is the one
    // that reaches it; it still gets its ordinary NO.
    for (int i = 1; i < imap::ImapServer::MaxFailedLogins; ++i) {
        EXPECT_EQ(session.Command("b", "LOGIN archive wrong"),
                  "b NO [AUTHENTICATIONFAILED] Invalid user name or password\r\n");
    }
    EXPECT_EQ(session.Command("c", "LOGIN archive wrong"),
              "c NO [AUTHENTICATIONFAILED] Invalid user name or password\r\n");
    // The BYE follows the tagged reply, so it has to be read separately before the connection is
    // seen to close.
    EXPECT_EQ(session.Client().ReadLine(), "* BYE Too many failed logins\r\n");
    EXPECT_TRUE(session.Client().WaitClosed());

    // The failures counted against the first connection do not keep a new one from logging in.
    imaptest::Session second(tree.Port());
    // Without a plus sign in {7} the client has to wait for the "+" line before it sends the
    // literal.
    EXPECT_EQ(second.Send("d LOGIN {7}\r\n", "+"), "+ Ready for literal data\r\n");
    // The seven octets of the user name end the first literal, and the same line then goes on with
    // the announcement of the second, which asks for another "+".
    EXPECT_EQ(second.Send("archive {11}\r\n", "+"), "+ Ready for literal data\r\n");
    // The eleven octets include a space, which an unquoted argument could not carry. The CR LF
    // after them ends the command, and now the tagged reply comes.
    EXPECT_EQ(second.Send("s3cret pass\r\n", "d"),
              "d OK [CAPABILITY IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE ENABLE UNSELECT "
              "CHILDREN AUTH=PLAIN] Logged in\r\n");
    // The BYE is sent before the tagged OK, and the server closes the connection after both.
    EXPECT_EQ(second.Command("e", "LOGOUT"), "* BYE Logging out\r\ne OK LOGOUT completed\r\n");
    EXPECT_TRUE(second.Client().WaitClosed());
}

TEST(Session, AuthenticatePlainWithAndWithoutInitialResponse)
{
    imaptest::ServedTree tree;
    // "\0archive\0s3cret pass"
    const std::string plain = "AGFyY2hpdmUAczNjcmV0IHBhc3M=";
    imaptest::Session first(tree.Port());
    // With the initial response on the command line the server sends no challenge and answers at
    // once.
    EXPECT_TRUE(first.Command("a", "AUTHENTICATE PLAIN " + plain).starts_with("a OK "));
    imaptest::Session second(tree.Port());
    // Without it the server asks with an empty challenge; the space after the plus sign is part of
    // the line.
    EXPECT_EQ(second.Send("b AUTHENTICATE PLAIN\r\n", "+"), "+ \r\n");
    EXPECT_TRUE(second.Send(plain + "\r\n", "b").starts_with("b OK "));
    imaptest::Session third(tree.Port());
    EXPECT_EQ(third.Send("c AUTHENTICATE PLAIN\r\n", "+"), "+ \r\n");
    // A lone "*" in place of the response cancels the exchange, which is a BAD and not a failed
    // login.
    EXPECT_EQ(third.Send("*\r\n", "c"), "c BAD Authentication cancelled\r\n");
}

// Follows one message through a read-only and then a writable selection. The steps build on each
// other: the last search finds nothing because the fetch after SELECT has marked the message as
// seen.
TEST(Session, IdleUntilDoneAndSeenOnlyAfterSelect)
{
    imaptest::ServedTree tree;
    imaptest::Session session(tree.Port());
    session.Login();
    EXPECT_TRUE(
        session.Command("a", "EXAMINE INBOX").ends_with("a OK [READ-ONLY] EXAMINE completed\r\n"));
    // BODY without PEEK would normally set \Seen, but under EXAMINE the flags stay empty and no
    // change is reported.
    EXPECT_EQ(session.Command("b", "FETCH 1 (FLAGS BODY[TEXT]<0.5>)"),
              "* 1 FETCH (FLAGS () BODY[TEXT]<0> {5}\r\nHello)\r\nb OK FETCH completed\r\n");
    EXPECT_TRUE(
        session.Command("c", "SELECT INBOX").ends_with("c OK [READ-WRITE] SELECT completed\r\n"));
    // The same fetch after SELECT does set the flag, and the new flags are appended to the
    // response although FLAGS was not asked for.
    EXPECT_EQ(session.Command("d", "FETCH 1 BODY[TEXT]<0.5>"),
              "* 1 FETCH (BODY[TEXT]<0> {5}\r\nHello FLAGS (\\Seen))\r\nd OK FETCH completed\r\n");
    EXPECT_EQ(session.Send("e IDLE\r\n", "+"), "+ idling\r\n");
    // DONE carries no tag; the reply uses the tag of the IDLE command it ends.
    EXPECT_EQ(session.Send("DONE\r\n", "e"), "e OK IDLE terminated\r\n");
    EXPECT_EQ(session.Command("f", "SEARCH UNSEEN"), "* SEARCH\r\nf OK SEARCH completed\r\n");
}

// The mailboxes LIST gives, by their names as sent: each with its message count, or -1 when it is
// listed \Noselect.
std::map<std::string, int> ListedMailboxes(const std::string& listing)
{
    std::map<std::string, int> listed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Leaves out the tagged line that ends the listing.
        if (!line.starts_with("* LIST ")) continue;
        // The separator with its quotes and the spaces around it is five characters long, so the
        // name starts right behind it.
        const std::size_t name = line.find(" \"/\" ") + 5;
        // getline removes the LF but leaves the CR, which the length minus one cuts off. The
        // quotes and escapes stay in the key, so that it can be sent back as it came. A mailbox
        // that can be opened starts at 0, and the caller fills in its count.
        listed[line.substr(name, line.size() - name - 1)] =
            line.find("\\Noselect") == std::string::npos ? 0 : -1;
    }
    return listed;
}

// A top-level "Inbox" folder in any case is the INBOX, and its sub-folders lie below it; a nested
// "Inbox" is a mailbox like any other; every name LIST gives without \Noselect opens as it was
// sent, quotes and wildcards in it included.
TEST(Session, EveryListedMailboxCanBeSelected)
{
    const std::string message = "From: a@example.org\nSubject: s\n\nbody\n";
    // "Inbox" and "inbox" hold files of different names, so both messages exist even where the
    // file system treats the two folders as one, and INBOX has two messages either way.
    imaptest::ServedTree tree({{"Inbox/one.eml", message},
                               {"inbox/two.eml", message},
                               {"Inbox/Sub/three.eml", message},
                               {"Archive/Inbox/four.eml", message},
                               {"Archive/2020/five.eml", message},
                               {"Archive/2020/six.eml", message},
                               {"Odd \"name\" 100%*/seven.eml", message}});
    imaptest::Session session(tree.Port());
    session.Login();
    std::map<std::string, int> listed = ListedMailboxes(session.Command("a", "LIST \"\" *"));
    // The count is bound by reference, so the number read from SELECT goes back into the map
    // compared at the end.
    for (auto& [name, count] : listed) {
        const std::string reply = session.Command("s", "SELECT " + name);
        if (count < 0) {
            // A name marked \Noselect must be refused as a mailbox; its -1 stays in the map.
            EXPECT_TRUE(reply.starts_with("s NO [NONEXISTENT]")) << name << ": " << reply;
            continue;
        }
        // The line break in front makes sure that the tagged reply starts a line of its own.
        // READ-ONLY and READ-WRITE are both accepted here.
        EXPECT_NE(reply.find("\r\ns OK [READ-"), std::string::npos) << name << ": " << reply;
        const std::size_t exists = reply.find(" EXISTS\r\n");
        ASSERT_NE(exists, std::string::npos) << name << ": " << reply;
        // Relies on EXISTS being the first line of the reply: in "* 2 EXISTS" the number runs from
        // offset 2 to the space before the word.
        count = std::stoi(reply.substr(2, exists - 2));
    }
    // "Archive" is listed just because mailboxes lie below it. The odd name keeps the backslashes
    // of its quoted form, and its "%" and "*" are ordinary characters to SELECT.
    EXPECT_EQ(listed, (std::map<std::string, int>{{"\"Archive\"", -1},
                                                  {"\"Archive/2020\"", 2},
                                                  {"\"Archive/Inbox\"", 1},
                                                  {"\"INBOX\"", 2},
                                                  {"\"INBOX/Sub\"", 1},
                                                  {"\"Odd \\\"name\\\" 100%*\"", 1}}));
    // The INBOX part of a longer name is matched in any case too, both when a mailbox is opened
    // and in a LIST pattern.
    EXPECT_NE(session.Command("b", "EXAMINE inbox/Sub").find("* 1 EXISTS\r\n"), std::string::npos);
    EXPECT_EQ(session.Command("c", "LIST \"\" inbox/%"),
              "* LIST (\\HasNoChildren) \"/\" \"INBOX/Sub\"\r\nc OK LIST completed\r\n");
}

// INBOX is always there to open, empty when nothing lies directly in the searched folder.
TEST(Session, InboxOpensWhenOnlyFoldersHoldMail)
{
    imaptest::ServedTree tree(
        std::vector<imaptest::FixtureFile>{{"Work/one.eml", "From: a@example.org\n\nbody\n"}});
    imaptest::Session session(tree.Port());
    session.Login();
    // INBOX is listed without children although "Work" exists, because that folder lies beside it
    // and not below it.
    EXPECT_NE(
        session.Command("a", "LIST \"\" INBOX").find("* LIST (\\HasNoChildren) \"/\" \"INBOX\""),
        std::string::npos);
    EXPECT_NE(session.Command("b", "SELECT INBOX").find("* 0 EXISTS\r\n"), std::string::npos);
}

// IMAP text may not carry NUL: each goes out as 0x80, one octet for one, so RFC822.SIZE and the
// literals' lengths stay those of the message.
TEST(Session, NulInMessageGoesOutAs0x80WithItsSizeKept)
{
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full length; as a plain C string the text would end
    // at the first NUL.
    const std::string file = "From: a@example.org\nSubject: nul\n\nab\0cd\n\0\n"s;
    imaptest::ServedTree tree(std::vector<imaptest::FixtureFile>{{"nul.eml", file}});
    imaptest::Session session(tree.Port());
    session.Login();
    session.Command("e", "EXAMINE INBOX");
    // The file's lines end in LF and are served with CR LF: 21 and 14 octets of header, 2 for the
    // blank line, then 7 and 3 of body make 47. The body's 10 octets count each replaced NUL as
    // one, and the partial range from 2 for 3 starts exactly on the first of them. The literals
    // are split because the "c" after \x80 would be read as another hex digit.
    EXPECT_EQ(session.Command("f", "FETCH 1 (RFC822.SIZE BODY[] BODY[TEXT] BODY[TEXT]<2.3>)"),
              "* 1 FETCH (RFC822.SIZE 47 BODY[] {47}\r\n"
              "From: a@example.org\r\nSubject: nul\r\n\r\nab\x80"
              "cd\r\n\x80\r\n"
              " BODY[TEXT] {10}\r\nab\x80"
              "cd\r\n\x80\r\n BODY[TEXT]<2> {3}\r\n\x80"
              "cd)\r\n"
              "f OK FETCH completed\r\n"s);
}

// Flags a client stores reach every session at once and are there again when the tree is served
// anew with one more message, whose UID follows the others'; the UIDs and UIDVALIDITY stay.
TEST(Session, StoredFlagsAndUidsOutliveServingTheTreeAnew)
{
    // Declared before the tree so that it is destroyed after it; the directory has to exist for as
    // long as the tree is using it.
    const testsupport::TempDir state;
    imaptest::ServedTree tree(state.Path());
    imaptest::Session writer(tree.Port());
    writer.Login();
    const std::string selected = writer.Command("a", "SELECT Customers/2019");
    // PERMANENTFLAGS names the flags a client may store, here the keyword $Forwarded besides the
    // system flags.
    EXPECT_NE(selected.find("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft $Forwarded)\r\n"
                            "* OK [PERMANENTFLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft $Forwarded)]"),
              std::string::npos)
        << selected;
    EXPECT_TRUE(selected.ends_with("a OK [READ-WRITE] SELECT completed\r\n")) << selected;
    const std::size_t validityAt = selected.find("[UIDVALIDITY ");
    ASSERT_NE(validityAt, std::string::npos);
    // Keeps the text from "[UIDVALIDITY" up to the closing bracket, to be looked for again once
    // the tree has changed.
    const std::string validity = selected.substr(validityAt, selected.find(']', validityAt) - validityAt);
    // The reply lists the flags in the server's own order, not in the order they were sent, and
    // adds the UID because the command was a UID STORE.
    EXPECT_EQ(writer.Command("b", "UID STORE 2 +FLAGS (\\Flagged $Forwarded \\Answered)"),
              "* 2 FETCH (FLAGS (\\Answered \\Flagged $Forwarded) UID 2)\r\nb OK STORE completed\r\n");
    // Fetching without PEEK marks message 1 as seen, which the counts below depend on. The literal
    // is 16 octets of text and two line ends, 20 in all.
    EXPECT_EQ(writer.Command("c", "FETCH 1 BODY[HEADER.FIELDS (SUBJECT)]"),
              "* 1 FETCH (BODY[HEADER.FIELDS (SUBJECT)] {20}\r\nSubject: Invoice\r\n\r\n FLAGS (\\Seen))\r\n"
              "c OK FETCH completed\r\n");

    // The writer is still connected, so the flags must be visible here without its logging out or
    // closing the mailbox. Of the two messages the second is still unseen, because the flags
    // stored on it did not include \Seen.
    imaptest::Session reader(tree.Port());
    reader.Login();
    EXPECT_EQ(reader.Command("d", "STATUS Customers/2019 (UNSEEN UIDNEXT)"),
              "* STATUS \"Customers/2019\" (UNSEEN 1 UIDNEXT 3)\r\nd OK STATUS completed\r\n");

    // The file's name sorts before "second.eml", yet the message must become number 3 with UID 3,
    // since a new message may not push in front of UIDs already given out.
    tree.Add({"Customers/2019/0-added.eml", "From: a@b.c\r\nSubject: Added\r\n\r\nAdded\r\n"});
    // The port is asked for again after the change, and a new session is opened on it.
    imaptest::Session later(tree.Port());
    later.Login();
    const std::string again = later.Command("e", "EXAMINE Customers/2019");
    // An unchanged UIDVALIDITY tells clients that the UIDs they remember still name the same
    // messages.
    EXPECT_NE(again.find(validity), std::string::npos) << again;
    EXPECT_NE(again.find("[UIDNEXT 4]"), std::string::npos) << again;
    // Message 1 has the \Seen set by the fetch, message 2 the three flags that were stored, and
    // the new one has none.
    EXPECT_EQ(later.Command("f", "FETCH 1:* (UID FLAGS)"),
              "* 1 FETCH (UID 1 FLAGS (\\Seen))\r\n"
              "* 2 FETCH (UID 2 FLAGS (\\Answered \\Flagged $Forwarded))\r\n"
              "* 3 FETCH (UID 3 FLAGS ())\r\n"
              "f OK FETCH completed\r\n");
    EXPECT_EQ(later.Command("g", "UID SEARCH UNSEEN"), "* SEARCH 2 3\r\ng OK SEARCH completed\r\n");
    EXPECT_EQ(later.Command("h", "SEARCH FLAGGED"), "* SEARCH 2\r\nh OK SEARCH completed\r\n");
    EXPECT_EQ(later.Command("i", "UID FETCH 3:* UID"), "* 3 FETCH (UID 3)\r\ni OK FETCH completed\r\n");
}

// A large mailbox costs a command only the messages it names: STATUS, SELECT and the items the
// check already knows open no file; a range's other items open that range's messages alone, each
// once.
TEST(Session, CommandsOpenOnlyTheMessagesTheyName)
{
    std::vector<imaptest::FixtureFile> files;
    // The padding makes names sort in the order of the numbers, "m02" before "m10", so that file n
    // is also message n and the rows can be compared by number.
    const auto nameOf = [](int n) { return "Big/m" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".eml"; };
    for (int n = 1; n <= 40; ++n) {
        // Odd files use CR LF and even ones bare LF, so the sizes answered without opening a file
        // include messages whose size on the wire differs from that on disk.
        const std::string lineEnd = n % 2 ? "\r\n" : "\n";
        files.push_back({nameOf(n), "Subject: " + std::to_string(n) + lineEnd + "Date: Mon, 1 Jan 2024 00:00:00 +0000" +
                                        lineEnd + lineEnd + "body " + std::to_string(n) + lineEnd});
    }
    imaptest::ServedTree tree(files);
    imaptest::Session session(tree.Port());
    session.Login();
    // The rows run in order in one session, and those that need a selected mailbox depend on the
    // SELECT in the second. INTERNALDATE is an item that needs the file, while FLAGS, UID and
    // RFC822.SIZE are not. In the search row the UID range limits what is opened to three files,
    // although just one of them has the subject.
    const struct {
        const char* command;
        std::vector<int> opened;
    } cases[] = {
        {"STATUS Big (MESSAGES UIDNEXT UIDVALIDITY UNSEEN)", {}},
        {"SELECT Big", {}},
        {"UID FETCH 20:22 (FLAGS UID RFC822.SIZE)", {}},
        {"FETCH 1:* (FLAGS UID)", {}},
        {"UID FETCH 20:22 (BODY.PEEK[HEADER.FIELDS (SUBJECT)])", {20, 21, 22}},
        {"FETCH 39:* BODY.PEEK[]", {39, 40}},
        {"UID FETCH 5,30 (INTERNALDATE RFC822.SIZE)", {5, 30}},
        {"UID SEARCH UID 10:12 SUBJECT 11", {10, 11, 12}},
    };
    // Starting the server and logging in may already have opened files, so the rows are measured
    // against this count and not against zero.
    std::map<std::string, int> before = tree.Opens();
    for (const auto& c : cases) {
        const std::string reply = session.Command("c", c.command);
        EXPECT_NE(reply.find("c OK"), std::string::npos) << c.command << reply;
        std::map<std::string, int> expected;
        // One opening per message is expected even where a command asks for two items.
        for (const int n : c.opened) expected[nameOf(n)] = 1;
        const std::map<std::string, int> after = tree.Opens();
        std::map<std::string, int> opened;
        for (const auto& [path, count] : after) {
            const auto was = before.find(path);
            // Keeps the files opened since the last row; a path missing from the earlier count was
            // at 0. Files without a new opening are left out, so an empty map stands for a command
            // that opened none.
            if (const int more = count - (was == before.end() ? 0 : was->second); more > 0) opened[path] = more;
        }
        EXPECT_EQ(opened, expected) << c.command;
        // Moves the baseline on, so the next row is charged with its own openings alone.
        before = after;
    }
}

// Sets against a mailbox whose UIDs have a gap (1, 3, 4): reversed and overlapping ranges, "*",
// a UID in the gap, a range beyond the last UID; each message answers once, in mailbox order.
TEST(Session, SetsOverUidGapsNameEachMessageOnceInOrder)
{
    const testsupport::TempDir state;
    imaptest::ServedTree tree(state.Path());
    // The fixture's two messages have UIDs 1 and 2 and this one gets 3. Removing "second.eml" then
    // leaves the gap at 2, and the fourth message gets 4 instead of filling it. The sequence
    // numbers 1, 2, 3 now belong to UIDs 1, 3, 4.
    tree.Add({"Customers/2019/0-third.eml", "From: a@b.c\r\nSubject: third\r\n\r\nthird\r\n"});
    tree.Remove("Customers/2019/second.eml");
    tree.Add({"Customers/2019/0-fourth.eml", "From: a@b.c\r\nSubject: fourth\r\n\r\nfourth\r\n"});
    imaptest::Session session(tree.Port());
    session.Login();
    session.Command("s", "EXAMINE Customers/2019");
    // "UID FETCH 4:2" means 2 to 4 and finds UIDs 3 and 4. In "9:*" the star is 4, so the range is
    // 4 to 9 and still names the last message. "3,1:3,3" names UID 3 three times and gets one
    // answer, after that of UID 1. The plain FETCH rows count positions instead, so "2:7" ends at
    // message 3.
    const struct {
        const char* command;
        const char* responses;  // before the tagged OK
    } cases[] = {
        {"UID FETCH 1:* UID", "* 1 FETCH (UID 1)\r\n* 2 FETCH (UID 3)\r\n* 3 FETCH (UID 4)\r\n"},
        {"UID FETCH 4:2 UID", "* 2 FETCH (UID 3)\r\n* 3 FETCH (UID 4)\r\n"},
        {"UID FETCH 3,1:3,3 UID", "* 1 FETCH (UID 1)\r\n* 2 FETCH (UID 3)\r\n"},
        {"UID FETCH 2 UID", ""},
        {"UID FETCH 9:* UID", "* 3 FETCH (UID 4)\r\n"},
        {"UID FETCH * UID", "* 3 FETCH (UID 4)\r\n"},
        {"FETCH 2:* UID", "* 2 FETCH (UID 3)\r\n* 3 FETCH (UID 4)\r\n"},
        {"FETCH 3,1,1:1 UID", "* 1 FETCH (UID 1)\r\n* 3 FETCH (UID 4)\r\n"},
        {"FETCH 2:7 UID", "* 2 FETCH (UID 3)\r\n* 3 FETCH (UID 4)\r\n"},
    };
    for (const auto& c : cases) {
        // A set that matches nothing, like the UID in the gap, is no error: the tagged OK comes
        // alone.
        EXPECT_EQ(session.Command("f", c.command),
                  std::string(c.responses) + "f OK FETCH completed\r\n")
            << c.command;
    }
}

}  // namespace
