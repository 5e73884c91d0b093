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
    // Each kind keeps its own delimiters, so a row can tell "joe" sent quoted from {joe} sent as a
    // literal. The text inside is not escaped again: a quoted string holding a quote shows it
    // bare.
    switch (token.kind) {
        case Token::Kind::Atom:
            return token.text;
        case Token::Kind::Quoted:
            return "\"" + token.text + "\"";
        case Token::Kind::Literal:
            return "{" + token.text + "}";
        case Token::Kind::List: {
            std::string list = "(";
            // A space goes in only once something follows the opening parenthesis, so the tokens a
            // and (b) give "(a (b))" and an empty list gives "()".
            for (const Token& item : token.items)
                list += (list.size() > 1 ? " " : "") + Picture(item);
            return list + ")";
        }
    }
    return {};
}

// Only a command leaves the switch and reaches the code below it; the other kinds return at once.
// Where a row expects no usable tag, the tag shows as "*", as in "BAD * Invalid tag".
std::string Picture(const ReaderEvent& event)
{
    switch (event.kind) {
        case ReaderEvent::Kind::LiteralWanted:
            return "+";
        case ReaderEvent::Kind::Bad:
            return "BAD " + event.tag + " " + event.text;
        case ReaderEvent::Kind::Line:
            return "LINE " + event.text;
        case ReaderEvent::Kind::Close:
            return "BYE " + event.text;
        case ReaderEvent::Kind::Command:
            break;
    }
    std::string text = event.command.Tag + " " + event.command.Name;
    for (const Token& argument : event.command.Arguments) text += " " + Picture(argument);
    return text;
}

// Hands over the bytes, then drains the reader until Next gives nothing, which means it needs more
// input and not that the input was bad. Unfinished commands stay in the reader, so calling this
// again with the same reader continues where the last call stopped.
std::vector<std::string> Feed(CommandReader& reader, std::string_view bytes)
{
    std::vector<std::string> events;
    reader.Append(bytes);
    while (auto event = reader.Next()) events.push_back(Picture(*event));
    return events;
}

// The input is a std::string, not a C string, so that a row can hold a NUL byte.
struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<std::string> events;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by it instead of
// dumping the struct.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// A "+" appears only where the reader wants a synchronising literal, so {3} gives one and {3+}
// none. The count covers raw octets: {4} takes p, CR, LF and w, and that line break does not end
// the command. Rows with a second command after a bad one prove that the reader drops the failed
// line and recovers. The NUL row passes explicit lengths because the plain constructor would stop
// at the NUL.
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
    // Both parts are non-empty: "a1 NOOP\r\n" has 9 bytes and is split after 1 to 8, including
    // between CR and LF. Each split needs a new reader so that nothing carries over from the one
    // before.
    for (std::size_t split = 1; split < input.size(); ++split) {
        CommandReader reader;
        std::vector<std::string> events = Feed(reader, std::string_view(input).substr(0, split));
        // The second part goes to the same reader, and its events follow the first part's, so the
        // joined list must equal that of an unsplit run.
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
        // The view covers only the loop variable, so the reader must keep its own copy of whatever
        // it still needs after the call.
        for (std::string& event : Feed(reader, std::string_view(&c, 1))) events.push_back(event);
    }
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandReaderTable, testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "non-synchronising literal" becomes non_synchronising_literal. Row
                             // names must still differ after this, or registration fails.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             // The cast above matters because std::isalnum is undefined for
                             // negative char values.
                             return name;
                         });

TEST(CommandReader, LineTooLongIsRefusedAndTheNextCommandRead)
{
    // The line has 204 characters against a limit of 64. The refusal carries "*" although the line
    // began with a tag, and it must come once, not again for the rest of the line.
    CommandReader reader(64, 4096);
    const std::string longLine = "a X " + std::string(200, 'y') + "\r\nb NOOP\r\n";
    EXPECT_EQ(Feed(reader, longLine),
              (std::vector<std::string>{"BAD * Command line too long", "b NOOP"}));
}

// A line of exactly the longest length is read, wherever its CR LF is split.
TEST(CommandReader, LongestLineIsReadWhereverItsBreakIsSplit)
{
    // 4 + 60 characters make exactly 64, so the line break must not count towards the limit. A
    // split after 65 bytes leaves the line and its CR waiting without the LF, which must not be
    // refused as too long.
    const std::string line = "a X " + std::string(60, 'y');
    const std::string input = line + "\r\nb NOOP\r\n";
    const std::vector<std::string> expected = {line, "b NOOP"};
    for (std::size_t split = 1; split < input.size(); ++split) {
        CommandReader reader(64, 4096);
        std::vector<std::string> events = Feed(reader, std::string_view(input).substr(0, split));
        for (std::string& event : Feed(reader, std::string_view(input).substr(split)))
            events.push_back(std::move(event));
        EXPECT_EQ(events, expected) << "split at " << split;
    }
}

TEST(CommandReader, OversizedNonSynchronisingLiteralIsSkippedWithItsLine)
{
    // A literal as large as the whole command limit leaves no room for the command around it. The
    // client sends it without waiting for "+", so its 1,000 octets and the " more" after them must
    // be skipped, or they would be read as the next command.
    CommandReader reader(1000, 1000);
    EXPECT_EQ(
        Feed(reader, "a APPEND x {1000+}\r\n" + std::string(1000, 'y') + " more\r\nb NOOP\r\n"),
        (std::vector<std::string>{"BAD a Literal too large", "b NOOP"}));
}

// What a hostile client can make a reader with small limits (a line of 400, a command of 8,000)
// hold: each case ends with the next command read, or with the connection to close.
std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Lists may nest 64 deep. In the row with empty literals, 23 pieces open 69 lists, so depth must
// carry over from one line to the next. The 130 tokens make a line of only 263 characters, under
// the limit of 400, yet pass 8,000, so a token must count for more than its text. A refused
// synchronising literal gets no "+", so its octets never come; a non-synchronising one is skipped
// up to 4,096 octets, and beyond that the connection closes and "b NOOP" is not read.
const ReaderCase kLimitCases[] = {
    {"nesting at the limit",
     "a X " + std::string(64, '(') + std::string(64, ')') + "\r\n",
     {"a X " + std::string(64, '(') + std::string(64, ')')}},
    {"nesting beyond the limit",
     "a X " + std::string(65, '(') + "\r\nb NOOP\r\n",
     {"BAD a Lists nested too deeply", "b NOOP"}},
    {"nesting kept on by empty literals",
     "a X " + Repeated("((({0+}\r\n", 23) + ")\r\nb NOOP\r\n",
     {"BAD a Lists nested too deeply", "b NOOP"}},
    {"literals beyond the command's size",
     "a LOGIN {4000+}\r\n" + std::string(4000, 'x') + " {4000+}\r\n" + std::string(4000, 'y') +
         "\r\nb NOOP\r\n",
     {"BAD a Literal too large", "b NOOP"}},
    {"synchronising literal beyond the command's size",
     "a LOGIN {4000}\r\n" + std::string(4000, 'x') + " {4000}\r\nb NOOP\r\n",
     {"+", "BAD a Literal too large", "b NOOP"}},
    {"tokens beyond the command's size",
     "a X" + Repeated(" t", 130) + "\r\nb NOOP\r\n",
     {"BAD a Command too large", "b NOOP"}},
    {"non-synchronising literal beyond what can be skipped",
     "a LOGIN {5000+}\r\n0123456789\r\nb NOOP\r\n",
     {"BAD a Non-synchronising literal larger than 4096 octets", "BYE Literal too large to skip"}},
    {"failed line sending a literal on",
     "a X b) {3+}\r\nabc {2+}\r\nde rest\r\nb NOOP\r\n",
     {"BAD a Unexpected )", "b NOOP"}},
    {"long line sending a literal on",
     "a X " + std::string(500, 'y') + " {5+}\r\n12345 z\r\nb NOOP\r\n",
     {"BAD * Command line too long", "b NOOP"}},
    {"long line sending a literal too large to skip",
     "a X " + std::string(500, 'y') + " {4097+}\r\nb NOOP\r\n",
     {"BAD * Command line too long", "BYE Literal too large to skip"}},
};

class CommandReaderLimits : public testing::TestWithParam<ReaderCase> {
protected:
    // The limits here are the ones the rows' numbers are built on; changing either means working
    // out the rows again.
    static CommandReader Reader() { return CommandReader(400, 8000); }
};

TEST_P(CommandReaderLimits, FedWhole)
{
    CommandReader reader = Reader();
    EXPECT_EQ(Feed(reader, GetParam().input), GetParam().events);
}

TEST_P(CommandReaderLimits, FedSplitAtEveryByte)
{
    const std::string& input = GetParam().input;
    // Time grows with the square of the input: the row with two literals of 4,000 has 8,037 bytes,
    // so it is fed 8,036 times. Larger limits would soon make this slow.
    for (std::size_t split = 1; split < input.size(); ++split) {
        CommandReader reader = Reader();
        // Many splits fall inside a literal being skipped, so the count of octets left to skip
        // must survive between calls.
        std::vector<std::string> events = Feed(reader, std::string_view(input).substr(0, split));
        for (std::string& event : Feed(reader, std::string_view(input).substr(split)))
            events.push_back(std::move(event));
        EXPECT_EQ(events, GetParam().events) << "split at " << split;
    }
}

TEST_P(CommandReaderLimits, FedByteByByte)
{
    CommandReader reader = Reader();
    std::vector<std::string> events;
    for (const char c : GetParam().input) {
        // Next is asked after every byte, so a refusal must be given once and not repeated while
        // the rest of the line trickles in.
        for (std::string& event : Feed(reader, std::string_view(&c, 1))) events.push_back(event);
    }
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Hostile, CommandReaderLimits, testing::ValuesIn(kLimitCases),
                         [](const auto& info) {
                             // As above, other characters become underscores: the apostrophe in
                             // "command's size" gives command_s_size.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A command's size is counted afresh for each command, and a logged-in client's may be larger.
TEST(CommandReader, LargerCommandsOnceAllowed)
{
    CommandReader reader(200, 2000);
    // Two literals of 1,500 make 3,000 octets. Under 2,000 the first is asked for and the second
    // refused; under 4,000 both fit.
    const std::string command = "a LOGIN {1500}\r\n" + std::string(1500, 'x') + " {1500}\r\n";
    EXPECT_EQ(Feed(reader, command), (std::vector<std::string>{"+", "BAD a Literal too large"}));
    // The refused command has ended by now, so the new limit meets an empty count. Were the first
    // 1,500 octets still counted, the next command would pass 4,000 and fail.
    reader.SetMaxCommand(4000);
    // Both "+" events come although the octets are already there: the reader asks for each
    // synchronising literal whether or not the client waited.
    EXPECT_EQ(Feed(reader, command + std::string(1500, 'y') + "\r\n"),
              (std::vector<std::string>{
                  "+", "+",
                  "a LOGIN {" + std::string(1500, 'x') + "} {" + std::string(1500, 'y') + "}"}));
}

TEST(CommandReader, WholeLineForIdleAndAuthenticate)
{
    CommandReader reader;
    EXPECT_EQ(Feed(reader, "a IDLE\r\n"), (std::vector<std::string>{"a IDLE"}));
    // Must come after the IDLE command is read and before the next line is fed. Otherwise DONE
    // would be taken for a tag with no command name. It holds for one line only, so "b NOOP" is
    // parsed as a command again.
    reader.ReadNextLineWhole();
    EXPECT_EQ(Feed(reader, "DONE\r\nb NOOP\r\n"),
              (std::vector<std::string>{"LINE DONE", "b NOOP"}));
}

}  // namespace
