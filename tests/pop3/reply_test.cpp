/*
 * Checks a POP3 reply from its setters to the lines that FormattedReply builds out of code,
 * enhanced code and text. A setter that refuses a value must throw and leave the reply as it was,
 * so those tests first store something that could be lost. Code and text are tied together, since
 * a changed code empties the text. The last test covers the cutting of a text into lines.
 */
#include "pop3/reply.h"

#include <gtest/gtest.h>

#include "pop3/errors.h"

namespace pop3 {
namespace {

using Lines = std::vector<std::string>;

// The parts of one reply and the lines expected from them, without line ends.
struct FormatCase {
    std::string code;
    Lines text;
    std::string enhancedCode;
    Lines expected;
};

TEST(FormattedReply, FollowsTheLineRules)
{
    // All lines but the last join code and text with a hyphen, the last with a space: "a", "b"
    // under -ERR give "-ERR-a" and "-ERR b". The enhanced code is repeated on each line, but a
    // reply without text does not show it.
    const FormatCase cases[] = {
        {"+OK", {}, "", {"+OK"}},
        {"+OK", {"Login OK"}, "", {"+OK Login OK"}},
        {"-ERR", {"a", "b"}, "", {"-ERR-a", "-ERR b"}},
        {"-ERR", {"a", "b", "c"}, "", {"-ERR-a", "-ERR-b", "-ERR c"}},
        {"-ERR", {}, "", {"-ERR"}},
        {"+", {"x"}, "", {"+ x"}},
        {"-ERR", {"mailbox busy"}, "[IN-USE]", {"-ERR [IN-USE] mailbox busy"}},
        {"-ERR", {"a", "b"}, "[AUTH]", {"-ERR-[AUTH] a", "-ERR [AUTH] b"}},
        {"-ERR", {}, "[AUTH]", {"-ERR"}},
        // The enhanced code shows only under exactly "-ERR".
        {"+OK", {"fine"}, "[AUTH]", {"+OK fine"}},
        {"-err", {"low"}, "[AUTH]", {"-err low"}},
        // The empty code sends the text exactly as it stands.
        {"", {"+OK 2 5", "1 2", "2 3", "."}, "", {"+OK 2 5", "1 2", "2 3", "."}},
        {"", {".hidden", ""}, "[AUTH]", {".hidden", ""}},
        {"", {}, "", {}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE("code '" + c.code + "', " + std::to_string(c.text.size()) + " lines");
        TIdReplyPOP3 reply;
        // The code goes in first: setting a different one after the text would empty the text.
        reply.SetCode(c.code);
        reply.Text() = c.text;
        reply.SetEnhancedCode(c.enhancedCode);
        EXPECT_EQ(reply.FormattedReply(), c.expected);
    }
}

TEST(ReplyCode, AcceptsTheStatusWordsInAnyCaseAndBlank)
{
    for (const std::string code : {"+OK", "+ok", "+Ok", "-ERR", "-err", "+", "", " ", "\t "}) {
        SCOPED_TRACE("'" + code + "'");
        // "-Err" equals none of the codes tried, letter for letter, so each SetCode is a change
        // and has to empty the old text.
        TIdReplyPOP3 reply("-Err", "old");
        EXPECT_NO_THROW(reply.SetCode(code));
        EXPECT_EQ(reply.Code(), code);
        EXPECT_TRUE(reply.Text().empty());
    }
}

TEST(ReplyCode, RefusesAnythingElseAndLeavesTheReplyUnchanged)
{
    // The whole word must match, with no trimming: " +OK" is refused although a code of blanks
    // alone is accepted, and "-" is refused although "+" is accepted.
    for (const std::string code : {"OK", "+OKAY", "ERR", "-", "250", " +OK"}) {
        SCOPED_TRACE("'" + code + "'");
        TIdReplyPOP3 reply("+OK", "kept");
        try {
            reply.SetCode(code);
            ADD_FAILURE() << "no error";
        } catch (const EIdReplyInvalidCode& error) {
            EXPECT_EQ(std::string(error.what()), "Reply Code is not valid: " + code);
        }
        EXPECT_EQ(reply.Code(), "+OK");
        EXPECT_EQ(reply.Text(), Lines{"kept"});
    }
}

TEST(ReplyCode, SameCodeKeepsTheTextOtherCaseEmptiesIt)
{
    TIdReplyPOP3 reply("+OK", "kept");
    reply.SetCode("+OK");
    EXPECT_EQ(reply.Text(), Lines{"kept"});
    // Codes are compared with their case, so "+ok" counts as a new code here although it is the
    // same status word.
    reply.SetCode("+ok");
    EXPECT_TRUE(reply.Text().empty());
}

TEST(ReplyCode, SetReplyReplacesTheLinesEvenWithTheSameCode)
{
    // Setting the same code keeps the text, so SetReply has to drop "one" and "two" by itself.
    TIdReplyPOP3 reply("+OK", "one\r\ntwo");
    reply.SetReply("+OK", "three");
    EXPECT_EQ(reply.FormattedReply(), Lines{"+OK three"});
}

TEST(ReplyCode, ClearAndAssign)
{
    TIdReplyPOP3 source("-ERR", "a\nb");
    source.SetEnhancedCode("auth");
    TIdReplyPOP3 copy;
    copy.Assign(source);
    // Both lines carry [AUTH], which shows that the enhanced code was copied along with code and
    // text.
    EXPECT_EQ(copy.FormattedReply(), (Lines{"-ERR-[AUTH] a", "-ERR [AUTH] b"}));

    copy.Clear();
    EXPECT_FALSE(copy.ReplyExists());
    EXPECT_TRUE(copy.FormattedReply().empty());
}

TEST(EnhancedCode, NormalisesKnownNames)
{
    // Case does not matter, and either bracket may be left out: "[sys/perm" and "auth]" both come
    // back complete.
    const std::pair<std::string, std::string> cases[] = {
        {"sys/temp", "[SYS/TEMP]"},   {"in-use", "[IN-USE]"},     {"[LOGIN-DELAY]", "[LOGIN-DELAY]"},
        {"[sys/perm", "[SYS/PERM]"},  {"auth]", "[AUTH]"},        {"", ""},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        TIdReplyPOP3 reply;
        // Stored first so that the empty value has something to clear; otherwise that case would
        // pass even if it were ignored.
        reply.SetEnhancedCode("[AUTH]");
        reply.SetEnhancedCode(value);
        EXPECT_EQ(reply.EnhancedCode(), expected);
    }
}

TEST(EnhancedCode, RefusesUnknownNamesAndKeepsTheOldValue)
{
    // Half a name such as "SYS" is not enough, a blank before the missing bracket is not trimmed,
    // and "[]" is refused although the empty string is accepted.
    for (const std::string value : {"[BOGUS]", "bogus", "SYS", "IN USE", "[]", "[AUTH "}) {
        SCOPED_TRACE(value);
        TIdReplyPOP3 reply;
        reply.SetEnhancedCode("in-use");
        try {
            reply.SetEnhancedCode(value);
            ADD_FAILURE() << "no error";
        } catch (const EIdPOP3ReplyInvalidEnhancedCode& error) {
            // The message repeats the value as given, not in its upper-case, bracketed form.
            EXPECT_EQ(std::string(error.what()), "Invalid Enhanced Code: " + value);
        }
        EXPECT_EQ(reply.EnhancedCode(), "[IN-USE]");
    }
}

TEST(SplitTextLines, CutsAtEveryKindOfBreak)
{
    // CR LF is one break but LF CR is two, so "a\n\rb" has an empty line in the middle. A break at
    // the end closes the last line without adding another. The text ends at the first NUL:
    // "ab\0cd\ne" gives "ab" alone.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\n", {"a", ""}},
        {"\na", {"", "a"}},
        {"a\r", {"a"}},
        {std::string("ab\0cd\ne", 7), {"ab"}},
        {std::string("\0a", 2), {}},
        {" a \t", {" a \t"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(SplitTextLines(text), expected);
    }
}

}  // namespace
}  // namespace pop3
