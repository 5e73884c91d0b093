// SEARCH criteria as hostile clients write them, and text found in a body read in pieces.
#include "imap/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<imap::Token> Atoms(const std::string& words)
{
    std::vector<imap::Token> tokens;
    std::size_t at = 0;
    while (at < words.size()) {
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

void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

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
        EXPECT_EQ(failure, "Search criteria nested too deeply");
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, SearchNesting, testing::ValuesIn(kNesting), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(PieceSearch, FindsTextSplitAnywhereIgnoringCase)
{
    const std::string body = "a body whose Needle lies in the middle";
    for (std::size_t split = 0; split <= body.size(); ++split) {
        for (std::size_t second = split; second <= body.size(); ++second) {
            imap::PieceSearch search("nEEdle");
            search.Feed(std::string_view(body).substr(0, split));
            search.Feed(std::string_view(body).substr(split, second - split));
            EXPECT_TRUE(search.Feed(std::string_view(body).substr(second)))
                << split << " " << second;
        }
    }
    imap::PieceSearch missing("needles");
    for (const char c : body) EXPECT_FALSE(missing.Feed(std::string_view(&c, 1)));
}

}  // namespace
