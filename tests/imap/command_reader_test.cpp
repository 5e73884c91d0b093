// The command reader as a table of command lines, each fed whole and split at every byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imap/command_reader.h"

namespace {

using imap::CommandReader;
using imap::ReaderEvent;
using imap::Token;

// A compact picture of what the reader gave: "+" for a literal wanted, "BAD tag text", or the
// command as "tag NAME" and its arguments (atoms bare, strings in quotes, lists in parentheses).
std::string Picture(const Token& token)
{
    switch (token.kind) {
        case Token::Kind::Atom:
            return token.text;
        case Token::Kind::Quoted:
            return "\"" + token.text + "\"";
        case Token::Kind::Literal:
            return "{" + token.text + "}";
        case Token::Kind::List: {
            std::string list = "(";
            for (const Token& item : token.items)
                list += (list.size() > 1 ? " " : "") + Picture(item);
            return list + ")";
        }
    }
    return {};
}

std::string Picture(const ReaderEvent& event)
{
    switch (event.kind) {
        case ReaderEvent::Kind::LiteralWanted:
            return "+";
        case ReaderEvent::Kind::Bad:
            return "BAD " + event.tag + " " + event.text;
        case ReaderEvent::Kind::Line:
            return "LINE " + event.text;
        case ReaderEvent::Kind::Command:
            break;
    }
    std::string text = event.command.Tag + " " + event.command.Name;
    for (const Token& argument : event.command.Arguments) text += " " + Picture(argument);
    return text;
}

std::vector<std::string> Feed(CommandReader& reader, std::string_view bytes)
{
    std::vector<std::string> events;
    reader.Append(bytes);
    while (auto event = reader.Next()) events.push_back(Picture(*event));
    return events;
}

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<std::string> events;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReaderCase kCases[] = {
    {"plain", "a1 NOOP\r\n", {"a1 NOOP"}},
    {"lower case name", "a1 noop\r\n", {"a1 NOOP"}},
    {"bare LF", "a1 CAPABILITY\n", {"a1 CAPABILITY"}},
    {"two commands", "a CHECK\r\nb NOOP\r\n", {"a CHECK", "b NOOP"}},
    {"empty lines skipped", "\r\n\r\na NOOP\r\n", {"a NOOP"}},
    {"quoted strings", "a LOGIN \"joe\" \"p a\\\"s\\\\s\"\r\n", {"a LOGIN \"joe\" \"p a\"s\\s\""}},
    {"empty quoted", "a LIST \"\" \"*\"\r\n", {"a LIST \"\" \"*\""}},
    {"synchronising literal",
     "a LOGIN {3}\r\njoe {4}\r\np\r\nw\r\n",
     {"+", "+", "a LOGIN {joe} {p\r\nw}"}},
    {"non-synchronising literal", "a LOGIN {3+}\r\njoe secret\r\n", {"a LOGIN {joe} secret"}},
    {"empty literal", "a LOGIN joe {0}\r\n\r\n", {"+", "a LOGIN joe {}"}},
    {"literal holding NUL",
     std::string("a X {3+}\r\na\0b\r\n", 16),
     {std::string("a X {a\0b}", 9)}},
    {"sequence set atom", "a FETCH 1:3,5,7:* (FLAGS UID)\r\n", {"a FETCH 1:3,5,7:* (FLAGS UID)"}},
    {"nested lists", "a X (a (b (c \"d\")) ()) e\r\n", {"a X (a (b (c \"d\")) ()) e"}},
    {"section with list",
     "a FETCH 1 (BODY.PEEK[HEADER.FIELDS (From To)]<0.100>)\r\n",
     {"a FETCH 1 (BODY.PEEK[HEADER.FIELDS (From To)]<0.100>)"}},
    {"flags", "a STORE 1 +FLAGS (\\Seen \\Flagged)\r\n", {"a STORE 1 +FLAGS (\\Seen \\Flagged)"}},
    {"literal inside a list", "a X (a {2+}\r\nbc d)\r\n", {"a X (a {bc} d)"}},
    {"no name", "a\r\n", {"BAD a Command name expected"}},
    {"tag with plus", "a+ NOOP\r\n", {"BAD * Invalid tag"}},
    {"list as tag", "(a) NOOP\r\n", {"BAD * Invalid tag"}},
    {"unclosed quote", "a LOGIN \"joe\r\nb NOOP\r\n", {"BAD a Missing closing quote", "b NOOP"}},
    {"bad escape", "a LOGIN \"j\\oe\" x\r\n", {"BAD a Invalid escape in quoted string"}},
    {"unbalanced open", "a X (b\r\nc NOOP\r\n", {"BAD a Missing ) in command", "c NOOP"}},
    {"unbalanced close", "a X b)\r\n", {"BAD a Unexpected )"}},
    {"literal not at end", "a X {3} y\r\n", {"BAD a Invalid literal"}},
    {"literal without digits", "a X {}\r\n", {"BAD a Invalid literal"}},
    {"literal too large", "a X {99999999}\r\nb NOOP\r\n", {"BAD a Literal too large", "b NOOP"}},
    {"control character", "a X \x01\r\n", {"BAD a Invalid character in command"}},
    {"missing bracket", "a FETCH 1 BODY[HEADER\r\n", {"BAD a Missing ] in command"}},
};

class CommandReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(CommandReaderTable, FedWhole)
{
    CommandReader reader;
    EXPECT_EQ(Feed(reader, GetParam().input), GetParam().events);
}

TEST_P(CommandReaderTable, FedSplitAtEveryByte)
{
    const std::string& input = GetParam().input;
    for (std::size_t split = 1; split < input.size(); ++split) {
        CommandReader reader;
        std::vector<std::string> events = Feed(reader, std::string_view(input).substr(0, split));
        for (std::string& event : Feed(reader, std::string_view(input).substr(split))) {
            events.push_back(std::move(event));
        }
        EXPECT_EQ(events, GetParam().events) << "split at " << split;
    }
}

TEST_P(CommandReaderTable, FedByteByByte)
{
    CommandReader reader;
    std::vector<std::string> events;
    for (const char c : GetParam().input) {
        for (std::string& event : Feed(reader, std::string_view(&c, 1))) events.push_back(event);
    }
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandReaderTable, testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(CommandReader, LineTooLongIsRefusedAndTheNextCommandRead)
{
    CommandReader reader(64, 64);
    const std::string longLine = "a X " + std::string(200, 'y') + "\r\nb NOOP\r\n";
    EXPECT_EQ(Feed(reader, longLine),
              (std::vector<std::string>{"BAD * Command line too long", "b NOOP"}));
}

// A line of exactly the longest length is read, wherever its CR LF is split.
TEST(CommandReader, LongestLineIsReadWhereverItsBreakIsSplit)
{
    const std::string line = "a X " + std::string(60, 'y');
    const std::string input = line + "\r\nb NOOP\r\n";
    const std::vector<std::string> expected = {line, "b NOOP"};
    for (std::size_t split = 1; split < input.size(); ++split) {
        CommandReader reader(64, 64);
        std::vector<std::string> events = Feed(reader, std::string_view(input).substr(0, split));
        for (std::string& event : Feed(reader, std::string_view(input).substr(split)))
            events.push_back(std::move(event));
        EXPECT_EQ(events, expected) << "split at " << split;
    }
}

TEST(CommandReader, OversizedNonSynchronisingLiteralIsSkippedWithItsLine)
{
    CommandReader reader(1000, 4);
    EXPECT_EQ(Feed(reader, "a APPEND x {10+}\r\n0123456789 more\r\nb NOOP\r\n"),
              (std::vector<std::string>{"BAD a Literal too large", "b NOOP"}));
}

TEST(CommandReader, WholeLineForIdleAndAuthenticate)
{
    CommandReader reader;
    EXPECT_EQ(Feed(reader, "a IDLE\r\n"), (std::vector<std::string>{"a IDLE"}));
    reader.ReadNextLineWhole();
    EXPECT_EQ(Feed(reader, "DONE\r\nb NOOP\r\n"),
              (std::vector<std::string>{"LINE DONE", "b NOOP"}));
}

}  // namespace
