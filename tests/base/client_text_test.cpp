/*
 * Checks how long client text is shortened for display, with one test for each row of a table of
 * texts and expected results.
 */
#include "base/client_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

struct CutCase {
    const char* name;
    std::string text;
    std::string shown;
};

// A text of 257 letters keeps 256 and gains its full size in bytes. Stray continuation bytes never
// complete a character, so there the cut falls at 1024 bytes, four for each of 256 characters.
const CutCase kCuts[] = {
    {"short", "joe", "joe"},
    {"empty", "", ""},
    {"at the limit", std::string(256, 'a'), std::string(256, 'a')},
    {"one beyond", std::string(257, 'a'), std::string(256, 'a') + "\u2026 (257 bytes)"},
    {"a megabyte", std::string(1 << 20, 'a'), std::string(256, 'a') + "\u2026 (1048576 bytes)"},
    // Characters, not bytes, are counted, and none is cut in two.
    {"two-byte characters", Repeated("\u00e9", 300),
     Repeated("\u00e9", 256) + "\u2026 (600 bytes)"},
    {"four-byte characters at the limit", Repeated("\U0001F600", 256), Repeated("\U0001F600", 256)},
    {"a megabyte of continuation bytes", std::string(1 << 20, '\x80'),
     std::string(1024, '\x80') + "\u2026 (1048576 bytes)"},
};

class ClientTextCut : public testing::TestWithParam<CutCase> {};

TEST_P(ClientTextCut, ShowsAtMost256CharactersAndTheSize)
{
    EXPECT_EQ(base::ShortenedClientText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, ClientTextCut, testing::ValuesIn(kCuts), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest names take only letters, digits and underscores, so "at the limit" becomes
    // "at_the_limit".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
