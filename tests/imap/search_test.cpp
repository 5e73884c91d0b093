// SEARCH criteria as hostile clients write them, and text found in a body read in pieces.
#include "imap/search.h"

#include "imap/message_structure.h"
#include "imap/search_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that the search parser bounds its nesting and that text is found however a message is cut
// up. Criteria strings are split at single spaces into atom tokens, without any quoting, and
// handed to the parser, which either accepts them or reports a failure text. PieceSearch is fed
// fragments directly, while BodyTextContains pulls ranges of a message through a reader that
// delivers them in small pieces. The parameter tables print by name and are built with helpers,
// since some criteria run to hundreds of thousands of words.
std::vector<imap::Token> Atoms(const std::string& words)
{
    std::vector<imap::Token> tokens;
    std::size_t at = 0;
    while (at < words.size()) {
        // For the last word find returns npos, which the minimum turns into the end of the string;
        // the next start then lies past the end and stops the loop.
        const std::size_t space = std::min(words.find(' ', at), words.size());
        tokens.push_back({imap::Token::Kind::Atom, words.substr(at, space - at), {}});
        at = space + 1;
    }
    return tokens;
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct NestingCase {
    const char* name;
    std::string criteria;
    bool accepted;
};

// GoogleTest picks this up when it prints a parameter; without it the raw bytes of the struct
// would be shown.
void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

// In "OR ALL OR ALL ALL" the second key of one OR is the next OR, so 1000 repeats nest 1000 deep,
// which is the last depth accepted. The left-nested row puts its ORs first and then 100,001 keys,
// which makes it complete and leaves depth as the reason to refuse it.
const NestingCase kNesting[] = {
    {"or chain at the limit", Repeated("OR ALL ", 1000) + "ALL", true},
    {"or chain beyond the limit", Repeated("OR ALL ", 1001) + "ALL", false},
    {"left-nested or chain 100,000 deep",
     Repeated("OR ", 100000) + Repeated("ALL ", 100000) + "ALL", false},
    {"not chain 100,000 deep", Repeated("NOT ", 100000) + "ALL", false},
};

class SearchNesting : public testing::TestWithParam<NestingCase> {};

TEST_P(SearchNesting, DeepCriteriaAreRefusedNotRecursedInto)
{
    std::string failure;
    const auto criteria = imap::SearchCriteria::Parse(Atoms(GetParam().criteria), failure);
    EXPECT_EQ(criteria.has_value(), GetParam().accepted) << failure;
    if (!GetParam().accepted) {
        // The exact text shows that the depth limit refused the criteria and not some other syntax
        // error.
        EXPECT_EQ(failure, "Search criteria nested too deeply");
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, SearchNesting, testing::ValuesIn(kNesting), [](const auto& info) {
    std::string name = info.param.name;
    // Test names may hold just letters, digits and underscores, so "or chain at the limit" becomes
    // "or_chain_at_the_limit". The cast is needed because isalnum is undefined for negative char
    // values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(PieceSearch, FindsTextSplitAnywhereIgnoringCase)
{
    const std::string body = "a body whose Needle lies in the middle";
    // The two cuts give three pieces, some of them empty. "Needle" starts at offset 13, so cuts at
    // 15 and 17 deliver "Ne", "ed" and "le" at the piece ends. When the match is complete in an
    // earlier piece, the last Feed must still answer true.
    for (std::size_t split = 0; split <= body.size(); ++split) {
        for (std::size_t second = split; second <= body.size(); ++second) {
            imap::PieceSearch search("nEEdle");
            search.Feed(std::string_view(body).substr(0, split));
            search.Feed(std::string_view(body).substr(split, second - split));
            EXPECT_TRUE(search.Feed(std::string_view(body).substr(second)))
                << split << " " << second;
        }
    }
    // The body matches all of "needles" but its last letter, so a partial match must not be
    // reported.
    imap::PieceSearch missing("needles");
    for (const char c : body) EXPECT_FALSE(missing.Feed(std::string_view(&c, 1)));
}

// Encoded text read in pieces of every small size is found as read whole: the decoders keep a
// quoted-printable escape, a base64 quantum or an ISO-2022-JP shift that a piece cuts through.
struct EncodedPart {
    const char* name;
    std::string message;
    std::string text;  // UTF-8, in the decoded part
};

void PrintTo(const EncodedPart& part, std::ostream* out)
{
    *out << part.name;
}

std::vector<EncodedPart> EncodedParts()
{
    // Holds everything up to the first part's own header; a row that uses it closes the multipart
    // with "--p--" itself.
    const std::string multipart = "Content-Type: multipart/mixed; boundary=p\r\n\r\n--p\r\n";
    return {
        {"QuotedPrintable",
         multipart +
             "Content-Type: text/plain; charset=iso-8859-1\r\n"
             "Content-Transfer-Encoding: quoted-printable\r\n\r\nna=EFve caf=\r\n=E9\r\n--p--\r\n",
         "na\xc3\xafve caf\xc3\xa9"},
        {"Base64",
         multipart + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                     "base64\r\n\r\nTWVl\r\ndGluZyBub3RlcyBmcm9tIFpvw6sNCg==\r\n--p--\r\n",
         "notes from Zo\xc3\xab"},
        {"Iso2022Jp",
         "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1b$B$3$s$K$A$O@$3&\x1b(B\r\n",
         "\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\xe4\xb8\x96\xe7\x95\x8c"},
        {"AttachedMessageHeader",
         multipart + "Content-Type: message/rfc822\r\n\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
                     "\r\nbody\r\n--p--\r\n",
         "Subject: Gr\xc3\xbc\xc3\x9f"
         "e"},
    };
}

class EncodedPartSearch : public testing::TestWithParam<EncodedPart> {};

TEST_P(EncodedPartSearch, FoundInPiecesOfAnySize)
{
    const std::string& message = GetParam().message;
    const imap::MessageStructure structure(message);
    for (std::size_t piece = 1; piece <= 9; ++piece) {
        // Plays the part of a file reader: it hands the requested range to the sink in order, the
        // last piece cut short so that nothing beyond the range is delivered.
        const auto read = [&](std::uint64_t start, std::uint64_t size,
                              const imap::PieceSink& sink) {
            for (std::uint64_t at = start; at < start + size; at += piece)
                sink(std::string_view(message).substr(
                    at, std::min<std::uint64_t>(piece, start + size - at)));
        };
        EXPECT_TRUE(imap::BodyTextContains(structure, GetParam().text, read)) << piece;
        // One letter more than the part holds must not match, which guards against a search that
        // reports too early.
        EXPECT_FALSE(imap::BodyTextContains(structure, GetParam().text + "x", read)) << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, EncodedPartSearch, testing::ValuesIn(EncodedParts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
