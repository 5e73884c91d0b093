/*
 * Writes mbox files, indexes them and compares the messages that come out byte for byte. In
 * ServedMessages, the path of the table, round-trip and piece-edge tests, the index reads an open
 * descriptor and gives the offset and length of each message, and a reader opened for each span
 * then takes off one level of quoting and turns lone CRs into LF. The tests with huge, shrinking
 * and unreadable files look at the index alone, as spans or errors. The last ones check how
 * separator lines, file names and first bytes are recognised, without a file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "base/unique_fd.h"
#include "source/mbox_index.h"
#include "source/mbox_message.h"
#include "source/mbox_separator.h"
#include "tests/source/crlf_text.h"
#include "tests/support/temp_dir.h"

namespace source {

// Lies in the namespace of MboxMessage because GoogleTest finds it by the argument's type;
// elsewhere a failure would not print the two numbers.
void PrintTo(const MboxMessage& message, std::ostream* out)
{
    *out << "{" << message.Offset << ", " << message.Length << "}";
}

}  // namespace source

namespace {

using source::MboxMessage;
using namespace std::string_literals;

// A descriptor for a UniqueFd to own.
int OpenForReading(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    return fd;
}

std::string ReadSpan(int fd, const MboxMessage& message)
{
    std::string bytes(message.Length, '\0');
    // Reads the raw bytes of the span, quoting and line ends as they are in the file. pread leaves
    // the descriptor's offset alone, and fewer bytes than asked for is an error here.
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(message.Offset));
    if (got != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("short read");
    return bytes;
}

// Each message of the file as its entry reads it.
std::vector<std::string> ServedMessages(const std::filesystem::path& path)
{
    const base::UniqueFd file(OpenForReading(path));
    const source::MboxIndex index = source::IndexMbox(file.Get());
    // Moving by 0 from the current position only reports the offset, so the check itself changes
    // nothing.
    EXPECT_EQ(::lseek(file.Get(), 0, SEEK_CUR), 0) << "the index moved the descriptor's offset";
    // All entries share this one description of the file. CrLineEnds has to travel from the index
    // to the reader, as the spans alone do not tell that CR must be served as LF.
    const auto shared =
        std::make_shared<const source::MboxFile>(source::MboxFile{
            path.string(), source::FilePlace::Alone(path.string()), index.CrLineEnds});
    std::vector<std::string> served;
    for (std::size_t i = 0; i < index.Messages.size(); ++i) {
        const source::MboxMessageSource entry(shared, index.Messages[i], static_cast<int>(i) + 1);
        const std::unique_ptr<source::MessageReader> reader = entry.Open();
        std::string message;
        // The pieces gather in message, which is not cleared between calls; the loop body is empty
        // because the call in the condition does the work.
        while (reader->ReadPiece(message)) {
        }
        served.push_back(std::move(message));
    }
    return served;
}

using sourcetest::WithCrLf;

struct MboxCase {
    std::string name;
    std::string file;
    std::vector<std::string> served;
};

void PrintTo(const MboxCase& c, std::ostream* out)
{
    *out << testing::PrintToString(c.file);
}

// Of the empty lines before a separator only the last is left out, so a body that ends in more
// keeps the rest. A "From " line with a full date starts a message even right after text; one like
// "From b" does so only after an empty line, which is why it stays text inside a header.
std::vector<MboxCase> MboxCases()
{
    // Content-Length is used only when the body it measures ends where a message can end. In the
    // row that agrees with the end, "x\n\nFrom y\nz\n" is 12 bytes and only an empty line follows,
    // so "From y" stays text. A count of 10 over "hello\n\nFrom inside body" ends after "Fro" and
    // is passed over, and the separators decide.
    std::vector<MboxCase> cases = {
        {"EmptyFile", "", {}},
        {"OneMessage",
         "From a@b Mon Jan  1 00:00:00 2024\nSubject: one\n\nBody\n",
         {"Subject: one\n\nBody\n"}},
        {"TwoMessagesWithTheWritersEmptyLine",
         "From a\nSubject: 1\n\nBody 1\n\nFrom b\nSubject: 2\n\nBody 2\n\n",
         {"Subject: 1\n\nBody 1\n", "Subject: 2\n\nBody 2\n"}},
        {"OnlyOneEmptyLineIsTheSeparation",
         "From a\nSubject: 1\n\nBody 1\n\n\n\nFrom b\nSubject: 2\n\nBody 2\n\n\n",
         {"Subject: 1\n\nBody 1\n\n\n", "Subject: 2\n\nBody 2\n\n"}},
        {"FromAfterANonEmptyLineIsBody",
         "From a\nS: 1\n\nline\nFrom here on\nmore\n\nFrom b\nS: 2\n\nx\n",
         {"S: 1\n\nline\nFrom here on\nmore\n", "S: 2\n\nx\n"}},
        {"FromInTheHeaderIsNoSeparator", "From a\nS: 1\nFrom b\n\nx\n", {"S: 1\nFrom b\n\nx\n"}},
        {"QuotedFromLinesLoseOneLevel",
         "From a\nS: 1\n\n>From me\n>>From you\n>>>From x\n> From no\n>Fromage\n\n",
         {"S: 1\n\nFrom me\n>From you\n>>From x\n> From no\n>Fromage\n"}},
        {"LastMessageWithoutFinalBreak",
         "From a\nS: 1\n\nBody\n\nFrom b\nS: 2\n\nlast",
         {"S: 1\n\nBody\n", "S: 2\n\nlast"}},
        {"SeparatorLineWithoutBreakAtTheEnd",
         "From a\nS: 1\n\nBody\n\nFrom b",
         {"S: 1\n\nBody\n", ""}},
        {"HeaderOnlyMessages", "From a\nS: 1\n\nFrom b\nS: 2\n", {"S: 1\n", "S: 2\n"}},
        {"ContentLengthThatAgreesBeforeAnEmptyLine",
         "From a\nS: 1\nContent-Length: 24\n\nhello\n\nFrom inside body\n\nFrom b\nS: 2\n\nx\n",
         {"S: 1\nContent-Length: 24\n\nhello\n\nFrom inside body\n", "S: 2\n\nx\n"}},
        {"ContentLengthThatAgreesRightBeforeFrom",
         "From a\nS: 1\ncontent-length:  25 \n\nhello\n\nFrom inside body\n\nFrom b Mon Jan  1 "
         "00:00:00 2024\nS: 2\n\nx\n",
         {"S: 1\ncontent-length:  25 \n\nhello\n\nFrom inside body\n\n", "S: 2\n\nx\n"}},
        {"ContentLengthThatAgreesWithTheEnd",
         "From a\nContent-Length: 12\n\nx\n\nFrom y\nz\n\n",
         {"Content-Length: 12\n\nx\n\nFrom y\nz\n"}},
        {"ContentLengthThatDoesNotAgree",
         "From a\nS: 1\nContent-Length: 10\n\nhello\n\nFrom inside body\nmore\n\nFrom b\nS: "
         "2\n\nx\n",
         {"S: 1\nContent-Length: 10\n\nhello\n\nFrom inside body\nmore\n", "S: 2\n\nx\n"}},
        {"ContentLengthOnABodyFromLineIsNoSeparator",
         "From a\nContent-Length: 6\n\nhello\nFrom inside body\n\nFrom b\nS: 2\n\nx\n",
         {"Content-Length: 6\n\nhello\nFrom inside body\n", "S: 2\n\nx\n"}},
        {"ContentLengthTooShortBeforeAFullSeparator",
         "From a Mon Jan  1 00:00:00 2024\nContent-Length: 3\n\nhello\n"
         "From b Mon Jan  1 00:00:01 2024\nS: 2\n\nx\n",
         {"Content-Length: 3\n\nhello\n", "S: 2\n\nx\n"}},
        {"SeparatorsWithoutEmptyLines",
         "From - Mon Jan 01 00:00:00 2001\nS: 1\n\nbody 1\nFrom - Tue Jan 02 10:20:30 2001\nS: "
         "2\n\n"
         "body 2\nFrom - Wed Jan 03 10:20:30 2001\nS: 3\n",
         {"S: 1\n\nbody 1\n", "S: 2\n\nbody 2\n", "S: 3\n"}},
        {"SeparatorsWithZonesAndTrailingFields",
         "From 1658367123456789012@xxx Thu Jul 21 01:23:45 +0000 2022\nX-GM-THRID: 1\n\na\n"
         "From uucp!joe Sat Jan  3 01:05 PST 1996 remote from moe\nS: 2\n\nb\n"
         "From \"Joe Doe\"@x.org Fri Feb 29 23:59:59 2008 -0800\nS: 3\n\nc\n",
         {"X-GM-THRID: 1\n\na\n", "S: 2\n\nb\n", "S: 3\n\nc\n"}},
        {"BodyFromLinesWithoutADateAreText",
         "From a Mon Jan  1 00:00:00 2024\nS: 1\n\nHi,\n\nFrom Russia with love\nFrom 9 to 5, Mon "
         "to Fri\n"
         "\nFrom x on Jan 1 2024, said\n\n",
         {"S: 1\n\nHi,\n\nFrom Russia with love\nFrom 9 to 5, Mon to Fri\n\nFrom x on Jan 1 2024, "
          "said\n"}},
        {"LooseDateAfterAnEmptyLine",
         "From a\nS: 1\n\nx\n\nFrom b@c Mon, 1 Jan 2024 10:00:00 +0000\nS: 2\n\ny\n",
         {"S: 1\n\nx\n", "S: 2\n\ny\n"}},
        {"ByteOrderMarkBeforeTheFirstSeparator",
         "\xEF\xBB\xBF"
         "From a Mon Jan  1 00:00:00 2024\nS: 1\n\nFrom Russia with love\n\n"
         "From b Mon Jan  1 00:00:00 2024\nS: 2\n\nx\n",
         {"S: 1\n\nFrom Russia with love\n", "S: 2\n\nx\n"}},
        {"ContentLengthBeyondTheEnd",
         "From a\nContent-Length: 999\n\nx\n\nFrom b\ny\n",
         {"Content-Length: 999\n\nx\n", "y\n"}},
        {"ContentLengthNotANumber",
         "From a\nContent-Length: 1x\n\nx\n\nFrom b\ny\n",
         {"Content-Length: 1x\n\nx\n", "y\n"}},
        {"BytesBeforeTheFirstSeparator",
         "stray\n\nFrom a\nS: 1\n\nx\n",
         {"stray\n", "S: 1\n\nx\n"}},
        {"EmptyLinesBeforeTheFirstSeparator", "\n\n\nFrom a\nS: 1\n\nx\n", {"S: 1\n\nx\n"}},
        {"NoSeparatorAtAll",
         "Subject: x\n\nbody\nFrom is no separator here\n",
         {"Subject: x\n\nbody\nFrom is no separator here\n"}},
    };
    // The same files with CR LF line breaks serve the same messages with CR LF; a byte count
    // counts the CRs too, so those files are written out apart.
    const std::size_t lfCases = cases.size();
    // Runs to the size taken before the loop, as the loop itself appends to cases and would
    // otherwise go on to its own additions.
    for (std::size_t i = 0; i < lfCases; ++i) {
        // With CR LF the 24 bytes of "hello\n\nFrom inside body\n" become 27, so the count in such
        // a row would no longer agree.
        if (cases[i].name.starts_with("ContentLengthThatAgrees")) continue;
        // The new row is built whole before push_back, which may move the elements of cases and
        // leave references into them dangling.
        MboxCase crlf{cases[i].name + "CrLf", WithCrLf(cases[i].file), {}};
        for (const std::string& message : cases[i].served) crlf.served.push_back(WithCrLf(message));
        cases.push_back(std::move(crlf));
    }
    // This body opens with a fully dated "From " line, which would start a message even without an
    // empty line before it. The count of its 37 bytes ends right before "From b", so it outweighs
    // that line. It is appended after the loop, as its count fits LF only.
    const std::string trusted = "From c Tue Feb  6 10:00:00 2024\nkept\n";
    cases.push_back(
        {"ContentLengthThatAgreesHoldsAFullSeparator",
         "From a Mon Jan  1 00:00:00 2024\nContent-Length: " + std::to_string(trusted.size()) +
             "\n\n" + trusted + "From b Mon Jan  1 00:00:00 2024\nS: 2\n\nx\n",
         {"Content-Length: " + std::to_string(trusted.size()) + "\n\n" + trusted, "S: 2\n\nx\n"}});
    // Old Mac files end their lines at CR alone; their messages are served with LF.
    cases.push_back(
        {"CrOnlyLineEnds",
         "From a Mon Jan  1 00:00:00 2024\rS: 1\r\rBody 1\r>From me\r\rFrom b\rS: 2\r\rBody\n2\r",
         {"S: 1\n\nBody 1\nFrom me\n", "S: 2\n\nBody\n2\n"}});
    cases.push_back(
        {"CrOnlyWithoutEmptyLines",
         "From a Mon Jan  1 00:00:00 2024\rS: 1\r\rx\rFrom b Mon Jan  1 00:00:00 2024\rS: 2\r\ry\r",
         {"S: 1\n\nx\n", "S: 2\n\ny\n"}});
    // The body "x\r\rFrom y\r" is 10 bytes. CR and LF are both one byte, so the count still fits
    // the message as served.
    cases.push_back({"CrOnlyContentLength",
                     "From a\rContent-Length: 10\r\rx\r\rFrom y\r\rFrom b\rS: 2\r",
                     {"Content-Length: 10\n\nx\n\nFrom y\n", "S: 2\n"}});
    // The body is 7 + 2 + 18 + 2 = 29 bytes, its last empty line included, so the count ends right
    // before "From b".
    cases.push_back(
        {"ContentLengthThatAgreesCrLf",
         "From a\r\nContent-Length: 29\r\n\r\nhello\r\n\r\nFrom inside body\r\n\r\n\r\n"
         "From b\r\nS: 2\r\n\r\nx\r\n",
         {"Content-Length: 29\r\n\r\nhello\r\n\r\nFrom inside body\r\n\r\n", "S: 2\r\n\r\nx\r\n"}});
    return cases;
}

class MboxFileTest : public testing::TestWithParam<MboxCase> {
protected:
    testsupport::TempDir temp_;
};

TEST_P(MboxFileTest, ServesEachMessageExactly)
{
    const std::filesystem::path file = temp_.Write("Inbox", GetParam().file);
    EXPECT_EQ(ServedMessages(file), GetParam().served);
}

const std::vector<MboxCase> kMboxCases = MboxCases();

INSTANTIATE_TEST_SUITE_P(Files, MboxFileTest, testing::ValuesIn(kMboxCases),
                         [](const testing::TestParamInfo<MboxCase>& info) {
                             return info.param.name;
                         });

// Messages as a writer stores them (separator line, ">From " quoting, an empty line after each),
// with sizes that put line and piece boundaries everywhere, come back exactly.
std::string Quoted(const std::string& message)
{
    // The reverse of what the reader does: each line made of any number of ">", none included, and
    // then "From " gets one more, so ">>From z" is stored as ">>>From z" and comes back unchanged.
    // "From" without the space after it is left alone.
    std::string out;
    std::size_t lineStart = 0;
    while (lineStart < message.size()) {
        // The search cannot run into the next line, as the LF itself is not a ">". It gives npos
        // only when nothing but ">" is left.
        const std::size_t quotes = message.find_first_not_of('>', lineStart);
        if (quotes != std::string::npos && message.compare(quotes, 5, "From ") == 0) out += '>';
        const std::size_t lf = message.find('\n', lineStart);
        const std::size_t end = lf == std::string::npos ? message.size() : lf + 1;
        out.append(message, lineStart, end - lineStart);
        lineStart = end;
    }
    return out;
}

std::string RandomMessage(std::mt19937& random, std::string_view lineEnd)
{
    std::string message = "Subject: test";
    message += lineEnd;
    message += lineEnd;
    const int lines = std::uniform_int_distribution<int>(0, 400)(random);
    // Covers lines with no, one and two levels of quoting, lines that only resemble them, and
    // empty ones. The number of "a"s added can be 0, so a "From " line may also follow an empty
    // line.
    const char* const starts[] = {"From x", ">From y", ">>From z", "text", "", "From"};
    for (int i = 0; i < lines; ++i) {
        message +=
            starts[std::uniform_int_distribution<std::size_t>(0, std::size(starts) - 1)(random)];
        message.append(std::uniform_int_distribution<std::size_t>(0, 300)(random), 'a');
        message += lineEnd;
    }
    // Now and then a line far longer than any piece the index reads.
    if (std::uniform_int_distribution<int>(0, 20)(random) == 0) {
        message.append(std::size_t{3} << 20, 'L');
        message += lineEnd;
    }
    return message;
}

class MboxRoundTripTest : public testing::TestWithParam<std::string_view> {
protected:
    testsupport::TempDir temp_;
};

TEST_P(MboxRoundTripTest, WrittenMessagesComeBack)
{
    const std::string_view lineEnd = GetParam();
    std::mt19937 random(12345);
    std::vector<std::string> messages;
    std::string file;
    // Each message ends in a line break, so the line end written after it makes an empty line of
    // its own, which the index must leave out again. The fixed seed repeats the same messages on
    // each run.
    while (file.size() < (std::size_t{24} << 20)) {
        messages.push_back(RandomMessage(random, lineEnd));
        file += "From sender@example.org Tue Feb  6 10:00:00 2024";
        file += lineEnd;
        file += Quoted(messages.back());
        file += lineEnd;
    }
    EXPECT_EQ(ServedMessages(temp_.Write("big.mbox", file)), messages);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, MboxRoundTripTest, testing::Values("\n", "\r\n"),
                         [](const testing::TestParamInfo<std::string_view>& info) {
                             // The parameter itself cannot serve as a name, since test names may
                             // not hold line breaks.
                             return std::string(info.param == "\n" ? "Lf" : "CrLf");
                         });

// A separation that falls where the index's pieces meet: the empty line starts a few bytes
// before, at or after 1 MiB (where a piece starts, pieces being a power of two, 1 MiB at most) or
// 4 KiB after it (where the piece before ends, as pieces hold a page of the next beyond them).
class MboxPieceEdgeTest : public testing::TestWithParam<std::tuple<std::string_view, int, int>> {
protected:
    testsupport::TempDir temp_;
};

TEST_P(MboxPieceEdgeTest, SeparationAcrossTheEdge)
{
    const auto [lineEnd, edge, shift] = GetParam();
    const std::string head =
        "From a" + std::string(lineEnd) + "S: 1" + std::string(lineEnd) + std::string(lineEnd);
    // Offset at which the line end forming the empty line must start; the text before it is filled
    // up to exactly this length.
    const auto emptyLineAt = static_cast<std::size_t>(edge + shift);
    std::string file = head;
    // Whole lines are added while more than two still fit. More than one line's length is left
    // then, so the subtraction below, which is unsigned, cannot go under 0 and the "z" line takes
    // up the rest.
    const std::string filler = std::string(78, 'y') + std::string(lineEnd);
    while (emptyLineAt - file.size() > 2 * filler.size()) file += filler;
    file += std::string(emptyLineAt - file.size() - lineEnd.size(), 'z') + std::string(lineEnd);
    const std::string first = file.substr(std::string_view("From a").size() + lineEnd.size());
    const std::string second =
        "S: 2" + std::string(lineEnd) + std::string(lineEnd) + "x" + std::string(lineEnd);
    // The separation starts at emptyLineAt. With LF and a shift of -4, the "\nFro" of "\nFrom b"
    // lies before the edge and the "m" after it; with a shift of 4, the whole separation lies
    // behind it.
    file += std::string(lineEnd) + "From b" + std::string(lineEnd) + second;
    EXPECT_EQ(ServedMessages(temp_.Write("edge.mbox", file)),
              (std::vector<std::string>{first, second}));
}

// Range leaves out its end, so the shifts are -4 to 4; with two line ends and two edges that makes
// 36 tests.
INSTANTIATE_TEST_SUITE_P(Shifts, MboxPieceEdgeTest,
                         testing::Combine(testing::Values("\n", "\r\n"),
                                          testing::Values(1 << 20, (1 << 20) + 4096),
                                          testing::Range(-4, 5)));

void WriteAt(int fd, std::string_view bytes, std::uint64_t offset)
{
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write the sparse file");
    }
}

// Offsets above 2^31 and 2^32 must not wrap: a sparse file with a message at each end and one far
// in between.
TEST(MboxIndex, OffsetsBeyondFourGibibytes)
{
    const testsupport::TempDir temp;
    const std::filesystem::path path = temp.Path() / "sparse.mbox";
    const std::string first = "From a\nS: 1\n\nfirst\n";
    const std::string second = "\n\nFrom b\nS: 2\n\nsecond\n";
    const std::string third = "\n\nFrom c\nS: 3\n\nthird\n\n";
    // 2^31 + 3 is too large for a signed 32-bit offset. 9 << 29 is 4.5 GiB, too large for an
    // unsigned one as well. The gaps are never written and read as zero bytes.
    const std::uint64_t secondAt = (std::uint64_t{1} << 31) + 3;
    const std::uint64_t thirdAt = (std::uint64_t{9} << 29) + 5;
    {
        const base::UniqueFd file(
            ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.IsOpen());
        WriteAt(file.Get(), first, 0);
        ASSERT_EQ(::ftruncate(file.Get(), static_cast<off_t>(thirdAt)), 0);
        WriteAt(file.Get(), second, secondAt);
        WriteAt(file.Get(), third, thirdAt);
    }
    const base::UniqueFd file(OpenForReading(path));
    const std::vector<MboxMessage> index = source::IndexMbox(file.Get()).Messages;
    const std::uint64_t secondBody = secondAt + 9;  // after "\n\nFrom b\n"
    const std::uint64_t thirdBody = thirdAt + 9;
    // The first message starts after "From a\n", 7 bytes, and runs through the gap up to and
    // including the first "\n" of second; the "\n" after that is the empty line and is left out.
    // The third is "S: 3\n\nthird\n", 5 + 1 + 6 = 12 bytes, without its last empty line.
    ASSERT_EQ(index,
              (std::vector<MboxMessage>{
                  {7, secondAt + 1 - 7}, {secondBody, thirdAt + 1 - secondBody}, {thirdBody, 12}}));
    EXPECT_EQ(ReadSpan(file.Get(), {7, 12}), "S: 1\n\nfirst\n");
    // 13 bytes of text and the first 2 zero bytes of the gap; without the s suffix the expected
    // text would end before them.
    EXPECT_EQ(ReadSpan(file.Get(), {secondBody, 15}), "S: 2\n\nsecond\n\0\0"s);
    EXPECT_EQ(ReadSpan(file.Get(), index[2]), "S: 3\n\nthird\n");
}

// A file cut short while it is indexed: the messages found before the cut are handed on, each as
// it lies in the whole file, and then the reading fails with the reason. The cut comes at the
// first message, far beyond what is read ahead of it.
TEST(MboxIndex, FileCutShortWhileReadKeepsTheMessagesBefore)
{
    const testsupport::TempDir temp;
    std::string file;
    const std::string body = std::string(1000, 'b') + "\n";
    while (file.size() < (std::size_t{12} << 20))
        file += "From a@example.org Tue Feb  6 10:00:00 2024\nS: x\n\n" + body + "\n";
    const std::filesystem::path path = temp.Write("cut.mbox", file);
    const base::UniqueFd whole(OpenForReading(path));
    // Indexed before the cut, so it holds the spans of the whole file to compare with.
    const std::vector<MboxMessage> all = source::IndexMbox(whole.Get()).Messages;
    constexpr std::uint64_t kCutAt = std::uint64_t{6} << 20;

    const base::UniqueFd read(OpenForReading(path));
    std::vector<MboxMessage> found;
    try {
        source::IndexMboxInOrder(read.Get(), [&](const MboxMessage& message, bool) {
            // Shortens the file behind the open descriptor, once only, as found is empty just for
            // the first message.
            if (found.empty()) std::filesystem::resize_file(path, kCutAt);
            found.push_back(message);
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("shorter"), std::string::npos) << error.what();
    }
    ASSERT_LT(found.size(), all.size());
    EXPECT_TRUE(std::equal(found.begin(), found.end(), all.begin()));
    // Every message that ends well before the cut was found.
    const MboxMessage& last = found.back();
    // The last message must end within 1 MiB before the cut, so reading did not give up much too
    // early, and not beyond the cut, so no half message was handed on.
    EXPECT_GT(last.Offset + last.Length, kCutAt - (std::uint64_t{1} << 20));
    EXPECT_LE(last.Offset + last.Length, kCutAt);
}

TEST(MboxIndex, UnreadableDescriptorGivesTheSystemsReason)
{
    const testsupport::TempDir temp;
    // A folder can be opened for reading, but reading from it fails with EISDIR, so the error
    // comes from the read and not from a bad descriptor, as it does for -1.
    const base::UniqueFd folder(
        ::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    const struct {
        int fd;
        int error;
    } cases[] = {{-1, EBADF}, {folder.Get(), EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fd);
        try {
            source::IndexMbox(c.fd);
            ADD_FAILURE() << "no exception";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.error);
            EXPECT_NE(std::string(error.what()).find(std::strerror(c.error)), std::string::npos)
                << error.what();
        }
    }
}

TEST(MboxSeparator, FormOfFromLines)
{
    using source::SeparatorForm;
    // Full takes a sender, weekday, month, day, time and four-digit year; case, seconds, a zone
    // and text after the date may vary. Loose takes a sender alone or a line with something like a
    // date that does not fit this order. The rest is None, such as "From Russia with love". The
    // form matters to the index, as only Full can do without an empty line before it.
    const struct {
        std::string_view line;
        SeparatorForm form;
    } cases[] = {
        {"From a@b Sat Jan  3 01:05:34 1996\n", SeparatorForm::Full},
        {"From a@b Sat Jan 03 01:05:34 1996\r\n", SeparatorForm::Full},
        {"From - Sat Jan  3 01:05 1996", SeparatorForm::Full},
        {"From a Sat Jan  3 01:05:34 PST 1996", SeparatorForm::Full},
        {"From a Sat Jan  3 01:05:34 +0100 1996", SeparatorForm::Full},
        {"From a Sat Jan  3 01:05:34 1996 -0800", SeparatorForm::Full},
        {"From a sat jan  3 1:05:34 1996 remote from b", SeparatorForm::Full},
        {"From a\tSat Jan\t3 01:05:34 1996", SeparatorForm::Full},
        {"From a", SeparatorForm::Loose},
        {"From MAILER-DAEMON\n", SeparatorForm::Loose},
        {"From a Sat, 3 Jan 1996 01:05:34 +0000", SeparatorForm::Loose},
        {"From a 1996-01-03 01:05", SeparatorForm::None},
        {"From Sat Jan  3 01:05:34 1996", SeparatorForm::Loose},  // no sender before the date
        {"From Russia with love", SeparatorForm::None},
        {"From 9 to 5, Mon to Fri", SeparatorForm::None},
        {"From a Sat Jan  3 1996", SeparatorForm::None},
        {"From a Sat Jan 32x 01:05:34 1996", SeparatorForm::Loose},
        {"From a Sat Jan  3 01:5:34 1996", SeparatorForm::None},
        {"From a Sat Jan  3 01:05:34 96", SeparatorForm::None},
        {"From ", SeparatorForm::None},
        {"From  ", SeparatorForm::None},
        {"from a Sat Jan  3 01:05:34 1996", SeparatorForm::None},
        {">From a Sat Jan  3 01:05:34 1996", SeparatorForm::None},
        {"Fromage", SeparatorForm::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(source::SeparatorFormOf(c.line), c.form);
    }
}

TEST(MboxDetection, NamesEndingInMboxOrMbx)
{
    // The ending must include its dot, in any case of letters, so "mbox" alone and "a_mbox" do not
    // count.
    const struct {
        std::string_view name;
        bool mbox;
    } cases[] = {
        {"Archive.mbox", true}, {"old.MBX", true},     {"x.MbOx", true}, {".mbox", true},
        {"Inbox", false},       {"a.mbox.bak", false}, {"mbox", false},  {"a.eml", false},
        {"a.mbo", false},       {"a_mbox", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source::IsMboxName(c.name), c.mbox);
    }
}

TEST(MboxDetection, FromLineFollowedByAHeaderField)
{
    // The "From " line alone is not enough: the very next line must have a field name and its
    // colon, so "From a\nSubject" fails while "Subject:" with nothing after it passes. A
    // byte-order mark before "From " is skipped, and CR alone ends a line too.
    const struct {
        std::string_view firstBytes;
        bool mbox;
    } cases[] = {
        {"From a@b Sat Jan  1 00:00:00 2000\nReturn-Path: <a@b>\n", true},
        {"From a@b Sat Jan  1 00:00:00 2000\r\nX-Mozilla-Status: 0001\r\n", true},
        {"From - Sat Jan  1 00:00:00 2000\nSubject:", true},
        {"From a\n\nSubject: x\n", false},
        {"From a\nnot a header\n", false},
        {"From a\n: no name\n", false},
        {"\xEF\xBB\xBF"
         "From a\nSubject: x\n",
         true},
        {"From a@b Sat Jan  1 00:00:00 2000\rSubject: x\r", true},
        {"From a\nSubject", false},
        {"From a", false},
        {"from a\nSubject: x\n", false},
        {"Subject: x\n\nbody\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstBytes);
        EXPECT_EQ(source::LooksLikeMbox(c.firstBytes), c.mbox);
    }
}

}  // namespace
