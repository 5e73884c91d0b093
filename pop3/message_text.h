#pragma once
// The text that RETR and TOP send for a message file, built straight from the file's bytes.
// Any thread; an encoder serves one thread at a time.
//
// Steps, in order: EMLX framing; byte-order mark (UTF-8 mark dropped, UTF-16 LE/BE decoded to UTF-8
// with an unpaired surrogate as U+FFFD, no mark: bytes as they stand); everything from the first
// NUL on dropped; lines cut at CR LF, lone CR and lone LF; every line followed by CR LF, with one
// more "." in front of a line that begins with ".".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pop3 {

// Where the message lies in its file.
struct MessageSpan {
    std::size_t Offset = 0;
    std::optional<std::size_t> Length;  // nothing: up to the end of the file
};

// For a file whose name ends in ".emlx" (any case) whose first line is a decimal byte count N ended
// by LF or CR LF, with N no more than the bytes after that line: those N bytes. Otherwise the whole
// file. firstBytes is the whole file or a beginning of it that holds the count line; fileSize is
// the file's size.
MessageSpan MessageSpanOf(std::string_view fileName, std::string_view firstBytes, std::size_t fileSize);

// The message's bytes within the whole file's bytes, by MessageSpanOf.
std::string_view MessageBytes(std::string_view fileName, std::string_view fileBytes);

// Turns a message file, fed in pieces of any size, into its wire lines, so that a large message
// can go out piece by piece without ever being held whole.
class MessageLineEncoder {
public:
    // bodyLineLimit: for TOP, the body lines wanted after the header's closing empty line; nothing
    // for every line.
    explicit MessageLineEncoder(MessageSpan span = {},
                                std::optional<std::int32_t> bodyLineLimit = std::nullopt);
    ~MessageLineEncoder();
    MessageLineEncoder(const MessageLineEncoder&) = delete;
    MessageLineEncoder& operator=(const MessageLineEncoder&) = delete;

    // Appends to out the wire lines that the next bytes of the file complete.
    void Feed(std::string_view fileBytes, std::string& out);
    // True once the rest of the file cannot change the text.
    bool Done() const;
    // Appends what the end of the file completes: a last line without a break among them.
    void Finish(std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What follows a RETR's message lines: one empty line, then ".".
inline constexpr std::string_view kRetrEnd = "\r\n.\r\n";

// The lines after "+OK n octets": every message line, one empty line, then ".". They are appended
// to head (the reply's status line), so a large message is built once, in place.
std::string RetrText(std::string_view messageBytes, std::string head = {});

// The lines after "+OK": the header lines, the empty line that ends them, at most bodyLines body
// lines, then "." (no added empty line). A message without an empty line is all header. Appended
// to head like RetrText.
std::string TopText(std::string_view messageBytes, std::int32_t bodyLines, std::string head = {});

}  // namespace pop3
