// A sequence of operations on one TIdReplyPOP3, chosen by the input. A rejected code or enhanced
// code must leave the reply as it was, and every state must format into clean reply lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "pop3/errors.h"
#include "pop3/reply.h"
#include "tests/fuzz/fuzz_require.h"

namespace {

using fuzz::Require;

// Holds its own copies, so a snapshot taken before an operation stays as it was while the reply
// changes.
struct Snapshot {
    std::string code;
    std::vector<std::string> text;
    std::string enhancedCode;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const pop3::TIdReplyPOP3& reply) {
    return {reply.Code(), reply.Text(), reply.EnhancedCode()};
}

// Mostly codes and enhanced codes near the valid ones, so the checks get past the first byte.
std::string Code(FuzzedDataProvider& input) {
    static const char* const known[] = {"+OK", "-ERR", "+", "", " ", "+ok", "-Err", "OK", "+OK "};
    // Both ends of the range are included, so 8 picks the last of the nine entries; a longer or
    // shorter table needs this bound changed with it.
    if (input.ConsumeBool()) return known[input.ConsumeIntegralInRange<std::size_t>(0, 8)];
    return input.ConsumeRandomLengthString(16);
}

std::string EnhancedCode(FuzzedDataProvider& input) {
    static const char* const known[] = {"IN-USE", "[LOGIN-DELAY]", "sys/perm", "[SYS/TEMP",
                                        "AUTH]", "", "[]", "[AUTH] x"};
    if (input.ConsumeBool()) return known[input.ConsumeIntegralInRange<std::size_t>(0, 7)];
    return input.ConsumeRandomLengthString(24);
}

void CheckLines(const pop3::TIdReplyPOP3& reply) {
    // The set of forbidden characters is given its length, 3, because a plain literal would end at
    // its NUL and that byte would go unchecked.
    for (const auto& line : reply.Text())
        Require(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                "text lines hold no CR, LF or NUL");
    const auto formatted = reply.FormattedReply();
    if (reply.Code().empty()) {
        Require(formatted == reply.Text(), "no code: the lines exactly");
        return;
    }
    // A code without text still makes one line: no text lines give max(1, 0) = 1, three give 3.
    Require(formatted.size() == std::max<std::size_t>(1, reply.Text().size()), "one line per text line");
    for (const auto& line : formatted) Require(line.starts_with(reply.Code()), "every line carries the code");
}

// Runs one operation; a rejected value must change nothing.
void Apply(FuzzedDataProvider& input, pop3::TIdReplyPOP3& reply) {
    // Taken before the input picks an operation, since both handlers below and the Assign case
    // compare against it.
    const Snapshot before = Take(reply);
    try {
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0: {
            // Drawn in a statement of its own: the order in which call arguments are evaluated is
            // unspecified, and the same input must always decode to the same code and text.
            const std::string code = Code(input);
            reply.SetReply(code, input.ConsumeRandomLengthString(128));
            break;
        }
        case 1: reply.SetCode(Code(input)); break;
        case 2: reply.SetEnhancedCode(EnhancedCode(input)); break;
        case 3: reply.SetText(input.ConsumeRandomLengthString(128)); break;
        case 4: reply.Clear(); break;
        case 5: {
            pop3::TIdReplyPOP3 copy;
            copy.Assign(reply);
            Require(Take(copy) == before, "Assign copies the whole reply");
            break;
        }
        }
    } catch (const pop3::EIdReplyInvalidCode&) {
        Require(Take(reply) == before, "a rejected code changes nothing");
    } catch (const pop3::EIdPOP3ReplyInvalidEnhancedCode&) {
        Require(Take(reply) == before, "a rejected enhanced code changes nothing");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    pop3::TIdReplyPOP3 reply;
    // One reply lives through the whole input, so later operations meet the state earlier ones
    // left. Choosing an operation consumes input, which ends the loop.
    while (input.remaining_bytes() > 0) {
        Apply(input, reply);
        CheckLines(reply);
    }
    return 0;
}
