#pragma once
// The command reader: turns the bytes a client sends into commands, a pure unit with no socket.
// Bytes go in as they arrive, in pieces of any size; commands come out one at a time, so that the
// session can change how the next line is read (IDLE's DONE, an AUTHENTICATE response) before it
// is parsed. One thread at a time.
//
// A command is a tag, a name and arguments: atoms, quoted strings, literals ({n} and the
// non-synchronising {n+}) and parenthesised lists. An atom may hold a bracketed part with spaces
// and lists, as BODY[HEADER.FIELDS (From To)]<0.100> does.
//
// What one client can make the reader hold is bounded: a line, the lists' nesting, and one
// command's size (its strings, each token counted with what it costs to keep). A non-synchronising
// literal is at most MaxNonSynchronisingLiteral octets; a larger one is already on its way and
// cannot be skipped safely, so the command is refused and the connection must close.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace imap {

struct Token {
    enum class Kind { Atom, Quoted, Literal, List };
    Kind kind = Kind::Atom;
    std::string text;          // the atom, or the string's content (quoted: unescaped)
    std::vector<Token> items;  // a list's members

    bool IsString() const { return kind == Kind::Quoted || kind == Kind::Literal; }
    // An astring: an atom or either kind of string.
    bool IsAString() const { return kind != Kind::List; }
};

struct Command {
    std::string Tag;
    std::string Name;  // in upper case
    std::vector<Token> Arguments;
};

struct ReaderEvent {
    enum class Kind {
        Command,        // command holds a whole command
        LiteralWanted,  // a synchronising literal follows: the client waits for "+"
        Bad,            // a malformed command: tag ("*" when it had none) and text say why
        Line,           // text holds a line read whole, as ReadNextLineWhole asked
        Close,          // the input cannot be followed any further: text says why (for a BYE)
    };
    Kind kind = Kind::Command;
    Command command;
    std::string tag;
    std::string text;
};

class CommandReader {
public:
    static constexpr std::size_t DefaultMaxLine = 64 * 1024;
    static constexpr std::size_t DefaultMaxCommand = 64 * 1024;
    static constexpr std::size_t MaxNesting = 64;
    static constexpr std::size_t MaxNonSynchronisingLiteral = 4096;

    explicit CommandReader(std::size_t maxLine = DefaultMaxLine,
                           std::size_t maxCommand = DefaultMaxCommand);

    // The size one command may have from its next command on (a logged-in client's is larger).
    void SetMaxCommand(std::size_t bytes) { maxCommand_ = bytes; }
    void Append(std::string_view bytes);
    // The next event that the bytes so far complete, or nothing until more arrive.
    std::optional<ReaderEvent> Next();
    // The next line (without its line end) comes as a Line event, not parsed.
    void ReadNextLineWhole() { wholeLine_ = true; }

private:
    std::optional<ReaderEvent> NextFromLine(std::string_view line);
    std::optional<ReaderEvent> Finish();
    bool Discard(std::string_view available);
    void DiscardRestOf(std::string_view line);
    ReaderEvent Fail(const std::string& text);
    std::string OpenTag() const;
    void DropLongLine();
    void Reset();

    std::size_t maxLine_;
    std::size_t maxCommand_;
    std::string input_;
    std::size_t consumed_ = 0;  // of input_
    bool wholeLine_ = false;

    // The command being read: its open lists (the first is the top level) and what it holds.
    std::vector<std::vector<Token>> open_;
    std::size_t commandSize_ = 0;
    std::optional<std::size_t> literalWanted_;  // bytes of a literal still to come

    // A failed command's remaining input: its line, and literals of at most
    // MaxNonSynchronisingLiteral sent without waiting, each with the line that follows it.
    bool discarding_ = false;
    std::size_t bytesToSkip_ = 0;
    std::optional<std::string> closeReason_;  // nothing more is read
    bool closeGiven_ = false;
};

// The tokens of text that holds no literal (a section's field list); nothing when malformed or
// nested deeper than a command may be.
std::optional<std::vector<Token>> TokensOf(std::string_view text);

}  // namespace imap
