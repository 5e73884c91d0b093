// The IMAP command reader fed the input in pieces of changing sizes, then every command it yields
// read as FETCH items, a sequence set and SEARCH criteria, and every mailbox name decoded and
// encoded back. Whole-input feeding must give the same events as piecewise. The input is also
// read as a message, whose structure, ENVELOPE and BODYSTRUCTURE must stay inside its bytes, and
// whose structure read in pieces must be the one read whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imap/command_reader.h"
#include "imap/fetch_items.h"
#include "imap/mailbox_name.h"
#include "imap/message_structure.h"
#include "imap/response_format.h"
#include "imap/search.h"
#include "imap/search_text.h"
#include "imap/sequence_set.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

// Every argument is tried with the parsers whatever the command's name is. Most results are
// dropped, because there the only demand is that parsing returns without a fault.
void Exercise(const imap::Command& command)
{
    for (const imap::Token& argument : command.Arguments) {
        (void)imap::ParseFetchItems(argument);
        if (argument.kind == imap::Token::Kind::Atom) (void)imap::SequenceSet::Parse(argument.text);
        if (!argument.IsAString()) continue;
        // The comparison is between decoded names, not with the raw argument, so an argument
        // spelled differently from what the encoder writes still passes if it decodes to the same
        // name.
        if (const auto name = imap::DecodeMailboxName(argument.text)) {
            Require(imap::DecodeMailboxName(imap::EncodeMailboxName(*name)) == name,
                    "a decoded name encodes back to itself");
        }
    }
    std::string failure;
    (void)imap::SearchCriteria::Parse(command.Arguments, failure);
}

// Walks both trees in step and stops at the first difference. Child counts are compared before the
// loop, which lets one index serve both lists.
bool Same(const imap::MimePart& a, const imap::MimePart& b)
{
    if (a.Start != b.Start || a.BodyStart != b.BodyStart || a.End != b.End ||
        a.BodyLines != b.BodyLines || a.Header != b.Header || a.Type != b.Type ||
        a.Children.size() != b.Children.size() || a.IsMessage() != b.IsMessage()) {
        return false;
    }
    for (std::size_t i = 0; i < a.Children.size(); ++i) {
        if (!Same(a.Children[i], b.Children[i])) return false;
    }
    // Both sides agree on IsMessage by now, so testing one is enough before following both Message
    // pointers.
    return !a.IsMessage() || Same(*a.Message, *b.Message);
}

// Drains the reader until it has no further event, and exercises each command on the way. Only the
// kinds are kept, so comparing two results covers the number and order of events, not the
// commands' contents.
std::vector<int> Kinds(imap::CommandReader& reader)
{
    std::vector<int> kinds;
    while (auto event = reader.Next()) {
        kinds.push_back(static_cast<int>(event->kind));
        if (event->kind == imap::ReaderEvent::Kind::Command) Exercise(event->command);
    }
    return kinds;
}

// Every section a client can name lies inside the message, from the whole message down to
// three levels of parts.
void RequireSectionsInside(const imap::MessageStructure& structure, std::uint64_t size)
{
    // A null part passes, since many of the number lists tried name nothing in a given message.
    const auto inside = [size](const imap::MimePart* part) {
        Require(!part || (part->Start <= part->BodyStart && part->BodyStart <= part->End &&
                          part->End <= size),
                "a section lies inside the message");
    };
    // A zero ends the list: 0,2,1 gives the empty list, 2,0,1 gives just 2, and 3,1,2 gives all
    // three levels. Some lists therefore come up more than once.
    for (std::uint32_t a = 0; a <= 3; ++a) {
        for (std::uint32_t b = 0; b <= 3; ++b) {
            for (std::uint32_t c = 0; c <= 2; ++c) {
                std::vector<std::uint32_t> numbers;
                for (const std::uint32_t number : {a, b, c}) {
                    if (number == 0) break;
                    numbers.push_back(number);
                }
                inside(structure.PartAt(numbers));
                inside(structure.MessageAt(numbers));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Both readers get the same two limits, since a difference between them could change the
    // events.
    imap::CommandReader whole(256, 4096);
    whole.Append(input);
    const std::vector<int> wholeKinds = Kinds(whole);

    imap::CommandReader pieces(256, 4096);
    std::vector<int> pieceKinds;
    std::size_t at = 0;
    // Piece sizes run 1 to 7 and start again, so cuts fall at varied places. Ten bytes are fed as
    // 1, 2, 3 and 4. With empty input the loop does not run, so the whole reader must give no
    // events either.
    for (std::size_t step = 1; at < input.size(); step = step % 7 + 1) {
        const std::size_t take = std::min(step, input.size() - at);
        pieces.Append(std::string_view(input).substr(at, take));
        at += take;
        // The reader is drained after every piece, so it must also stop and resume correctly in
        // the middle of a command.
        for (const int kind : Kinds(pieces)) pieceKinds.push_back(kind);
    }
    Require(pieceKinds == wholeKinds, "pieces give the events the whole input gives");

    const imap::MessageStructure structure(input);
    Require(structure.Top().End == input.size(), "the message is its whole text");
    imap::MessageStructure piecewise;
    // The position advances by the old step before the next step is worked out, so no byte is
    // skipped or fed twice. substr cuts the last piece at the end of the input.
    for (std::size_t at = 0, step = 1; at < input.size(); at += step, step = step % 5 + 1)
        piecewise.Feed(std::string_view(input).substr(at, step));
    // The end of the input is known only here, so this must come before the trees are compared.
    piecewise.Finish();
    Require(Same(structure.Top(), piecewise.Top()),
            "pieces give the structure the whole text gives");
    RequireSectionsInside(structure, input.size());
    const auto readWhole = [&input](std::uint64_t start, std::uint64_t size,
                                    const imap::PieceSink& sink) {
        sink(input.substr(start, size));
    };
    const auto readInPieces = [&input](std::uint64_t start, std::uint64_t size,
                                       const imap::PieceSink& sink) {
        // The pieces are 1 to 3 bytes and the last is trimmed to the range. For start 10 and size
        // 5 they are 1 byte at 10, 2 at 11 and 2 at 13.
        for (std::uint64_t at = start, step = 1; at < start + size; at += step, step = step % 3 + 1)
            sink(std::string_view(input).substr(at, std::min(step, start + size - at)));
    };
    // The second text is one character of two UTF-8 bytes, which the small pieces can split. The
    // answer itself is not checked, only that both ways of reading agree.
    for (const std::string_view text : {"a", "\xc3\xa9", "text"}) {
        Require(imap::BodyTextContains(structure, text, readWhole) ==
                    imap::BodyTextContains(structure, text, readInPieces),
                "decoded text read in pieces is the text read whole");
    }
    // The formatted text is not examined; these calls only have to finish without a fault.
    std::string out;
    imap::AppendEnvelope(out, structure.Header(structure.Top()));
    imap::AppendBodyStructure(out, structure, structure.Top(), true);
    return 0;
}
