#pragma once
// The wire lines of a message (POP3 RETR and TOP, IMAP message text), built from its bytes fed in
// pieces of any size.
// Any thread; an encoder serves one thread at a time.
//
// Lines are cut at CR LF, lone CR and lone LF; every line goes out followed by CR LF, with one
// more "." in front of a line that begins with "."; every other byte (NUL included) goes out as
// it stands.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace source {

// How a message's wire lines stand to its bytes, learned while they are encoded: whether every
// break came in as CR LF, so that the lines are the bytes as they stand but for the dots that
// dot-stuffing adds and a break added after a last line that has none.
struct UnchangedLines {
    // A message with more added dots than one for every this many bytes, beyond the first few, is
    // taken as changed: a file of "." lines would otherwise be recorded dot by dot.
    static constexpr std::uint64_t kBytesPerDot = 1024;
    static constexpr std::size_t kFewDots = 1024;

    bool Unchanged = true;
    std::vector<std::uint64_t> DotsAt;  // offsets in the message of the lines that got a "."
    bool BreakAdded = false;
};

// Turns a message, fed in pieces, into its wire lines, so that a large message can go out piece by
// piece without ever being held whole.
class MessageLineEncoder {
public:
    // bodyLineLimit: for TOP, the body lines wanted after the header's closing empty line; nothing
    // for every line. Without dotStuffing the lines go out as they are (IMAP's message text).
    // unchanged, where given, is filled in as the message is fed and finished.
    explicit MessageLineEncoder(std::optional<std::int32_t> bodyLineLimit = std::nullopt,
                                bool dotStuffing = true, UnchangedLines* unchanged = nullptr);
    ~MessageLineEncoder();
    MessageLineEncoder(const MessageLineEncoder&) = delete;
    MessageLineEncoder& operator=(const MessageLineEncoder&) = delete;

    // Appends to out the wire lines that the next bytes of the message complete.
    void Feed(std::string_view messageBytes, std::string& out);
    // As Feed, for a caller that wants only the octets and the unchanged record: no line is
    // written. One encoder either feeds or measures.
    void Measure(std::string_view messageBytes);
    // True once the rest of the message cannot change the text (TOP's lines are all out).
    bool Done() const;
    // Appends what the end of the message completes: a last line without a break among them.
    void Finish(std::string& out);
    // As Finish, after Measure.
    void FinishMeasure();
    // The octets written so far, less the dots that dot-stuffing added: what a client counts.
    std::uint64_t UnstuffedOctets() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace source
