#include "imap/command_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "base/ascii.h"

namespace imap {
namespace {

struct Literal {
    std::size_t size = 0;
    bool synchronising = true;
};

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

bool EndsAtom(char c)
{
    return c == ' ' || c == '(' || c == ')' || c == '{' || c == '"' || IsControl(c);
}

// "n}" or "n+}" after a literal's "{", which must end the line; nothing when malformed.
std::optional<Literal> LiteralSizeOf(std::string_view rest)
{
    std::size_t digits = 0;
    std::uint64_t size = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
        size = size * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
        if (++digits > 10) return std::nullopt;
    }
    const std::string_view close = rest.substr(digits);
    const bool synchronising = close == "}";
    if (digits == 0 || (!synchronising && close != "+}") || size > UINT32_MAX) return std::nullopt;
    return Literal{static_cast<std::size_t>(size), synchronising};
}

// The literal a line announces at its end, valid or not as the rest of the line may be.
std::optional<Literal> TrailingLiteral(std::string_view line)
{
    const std::size_t open = line.rfind('{');
    return open == std::string_view::npos ? std::nullopt : LiteralSizeOf(line.substr(open + 1));
}

// What a command holds, as it grows token by token.
struct CommandSize {
    std::size_t& used;
    std::size_t limit;

    // Whether a token of this text still fits.
    bool Add(std::size_t textSize)
    {
        used += sizeof(Token) + textSize;
        return used <= limit;
    }
};

constexpr const char* kTooLarge = "Command too large";

// Reads the tokens of one line (or of the rest of a line after a literal) into open. Returns the
// failure, "" when the line was read; literal is set when the line ends with a literal's size.
class LineTokeniser {
public:
    LineTokeniser(std::string_view line, std::vector<std::vector<Token>>& open, CommandSize size)
        : line_(line), open_(open), size_(size)
    {
    }

    std::string Run(std::optional<Literal>& literal)
    {
        while (at_ < line_.size()) {
            const char c = line_[at_];
            std::string failure;
            if (c == ' ') {
                ++at_;
            } else if (c == '(') {
                failure = OpenList();
            } else if (c == ')') {
                failure = CloseList();
            } else if (c == '"') {
                failure = ReadQuoted();
            } else if (c == '{') {
                literal = LiteralSizeOf(line_.substr(at_ + 1));
                return literal ? "" : "Invalid literal";
            } else if (IsControl(c)) {
                return "Invalid character in command";
            } else {
                failure = ReadAtom();
            }
            if (!failure.empty()) return failure;
        }
        return {};
    }

private:
    std::string Push(Token token)
    {
        if (!size_.Add(token.text.size())) return kTooLarge;
        open_.back().push_back(std::move(token));
        return {};
    }

    std::string OpenList()
    {
        ++at_;
        if (open_.size() > CommandReader::MaxNesting) return "Lists nested too deeply";
        if (!size_.Add(0)) return kTooLarge;
        open_.emplace_back();
        return {};
    }

    std::string CloseList()
    {
        ++at_;
        if (open_.size() < 2) return "Unexpected )";
        Token list{Token::Kind::List, {}, std::move(open_.back())};
        open_.pop_back();
        open_.back().push_back(std::move(list));
        return {};
    }

    std::string ReadQuoted()
    {
        std::string text;
        for (++at_; at_ < line_.size(); ++at_) {
            const char c = line_[at_];
            if (c == '"') {
                ++at_;
                return Push({Token::Kind::Quoted, std::move(text), {}});
            }
            if (c == '\0') return "Invalid character in quoted string";
            if (c == '\\') {
                if (++at_ == line_.size()) break;
                if (line_[at_] != '"' && line_[at_] != '\\')
                    return "Invalid escape in quoted string";
            }
            text += line_[at_];
        }
        return "Missing closing quote";
    }

    // An atom, with any bracketed part it holds read as it stands up to its "]".
    std::string ReadAtom()
    {
        const std::size_t start = at_;
        while (at_ < line_.size() && !EndsAtom(line_[at_])) {
            if (line_[at_++] != '[') continue;
            const std::size_t close = line_.find(']', at_);
            if (close == std::string_view::npos) return "Missing ] in command";
            const std::string_view inside = line_.substr(at_, close - at_);
            if (std::any_of(inside.begin(), inside.end(), [](char c) { return c == '\0'; })) {
                return "Invalid character in command";
            }
            at_ = close + 1;
        }
        return Push({Token::Kind::Atom, std::string(line_.substr(start, at_ - start)), {}});
    }

    std::string_view line_;
    std::vector<std::vector<Token>>& open_;
    CommandSize size_;
    std::size_t at_ = 0;
};

}  // namespace

CommandReader::CommandReader(std::size_t maxLine, std::size_t maxCommand)
    : maxLine_(maxLine), maxCommand_(maxCommand)
{
    Reset();
}

void CommandReader::Append(std::string_view bytes)
{
    if (closeReason_) return;
    if (consumed_ > 0 && consumed_ >= input_.size() / 2) {
        input_.erase(0, consumed_);
        consumed_ = 0;
    }
    input_.append(bytes);
}

void CommandReader::Reset()
{
    open_.assign(1, {});
    commandSize_ = 0;
    literalWanted_.reset();
}

// Drops a line too long to keep, but for its last bytes, where a literal's size may yet end it.
void CommandReader::DropLongLine()
{
    constexpr std::size_t kKept = 16;  // "{4294967295+}" CR and more
    input_.erase(0, input_.size() - std::min(input_.size() - consumed_, kKept));
    consumed_ = 0;
}

std::string CommandReader::OpenTag() const
{
    const std::vector<Token>& top = open_.front();
    if (!top.empty() && top.front().kind == Token::Kind::Atom) return top.front().text;
    return "*";
}

ReaderEvent CommandReader::Fail(const std::string& text)
{
    ReaderEvent event{ReaderEvent::Kind::Bad, {}, OpenTag(), text};
    Reset();
    return event;
}

// After a failure on this line: a literal it announces without waiting is on its way, and is
// skipped with the lines that go on after it; one too large to skip closes the connection.
void CommandReader::DiscardRestOf(std::string_view line)
{
    const auto literal = TrailingLiteral(line);
    if (!literal || literal->synchronising) return;
    if (literal->size > MaxNonSynchronisingLiteral) {
        closeReason_ = "Literal too large to skip";
        return;
    }
    bytesToSkip_ = literal->size;
    discarding_ = true;
}

// Drops the next line of a failed command; false until its line end has arrived.
bool CommandReader::Discard(std::string_view available)
{
    const std::size_t lf = available.find('\n');
    if (lf == std::string_view::npos) {
        if (available.size() > maxLine_) DropLongLine();
        return false;
    }
    std::string_view line = available.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    consumed_ += lf + 1;
    discarding_ = false;
    DiscardRestOf(line);
    return true;
}

std::optional<ReaderEvent> CommandReader::Next()
{
    for (;;) {
        if (closeReason_) {
            if (std::exchange(closeGiven_, true)) return std::nullopt;
            input_.clear();
            consumed_ = 0;
            return ReaderEvent{ReaderEvent::Kind::Close, {}, "*", *closeReason_};
        }
        const std::string_view available = std::string_view(input_).substr(consumed_);
        if (bytesToSkip_ > 0) {
            const std::size_t skipped = std::min(bytesToSkip_, available.size());
            consumed_ += skipped;
            bytesToSkip_ -= skipped;
            if (bytesToSkip_ > 0) return std::nullopt;
            continue;
        }
        if (discarding_) {
            if (!Discard(available)) return std::nullopt;
            continue;
        }
        if (literalWanted_) {
            if (available.size() < *literalWanted_) return std::nullopt;
            open_.back().push_back(
                {Token::Kind::Literal, std::string(available.substr(0, *literalWanted_)), {}});
            consumed_ += *literalWanted_;
            literalWanted_.reset();
            continue;
        }
        const std::size_t lf = available.find('\n');
        if (lf == std::string_view::npos) {
            // A CR at the end may be the first half of the line's CR LF, which is not counted.
            const std::size_t lineSoFar = available.size() - (available.ends_with('\r') ? 1 : 0);
            if (lineSoFar <= maxLine_) return std::nullopt;
            DropLongLine();
            discarding_ = true;
            return Fail("Command line too long");
        }
        std::string_view line = available.substr(0, lf);
        if (line.ends_with('\r')) line.remove_suffix(1);
        consumed_ += lf + 1;
        if (line.size() > maxLine_) {
            DiscardRestOf(line);
            return Fail("Command line too long");
        }
        if (wholeLine_) {
            wholeLine_ = false;
            return ReaderEvent{ReaderEvent::Kind::Line, {}, {}, std::string(line)};
        }
        if (auto event = NextFromLine(line)) return event;
    }
}

std::optional<ReaderEvent> CommandReader::NextFromLine(std::string_view line)
{
    std::optional<Literal> literal;
    const std::string failure =
        LineTokeniser(line, open_, {commandSize_, maxCommand_}).Run(literal);
    if (!failure.empty()) {
        DiscardRestOf(line);
        return Fail(failure);
    }
    if (!literal) return Finish();
    if (!literal->synchronising && literal->size > MaxNonSynchronisingLiteral) {
        closeReason_ = "Literal too large to skip";
        return Fail("Non-synchronising literal larger than " +
                    std::to_string(MaxNonSynchronisingLiteral) + " octets");
    }
    if (!CommandSize{commandSize_, maxCommand_}.Add(literal->size)) {
        DiscardRestOf(line);
        return Fail("Literal too large");
    }
    literalWanted_ = literal->size;
    if (!literal->synchronising) return std::nullopt;
    return ReaderEvent{ReaderEvent::Kind::LiteralWanted, {}, OpenTag(), {}};
}

std::optional<ReaderEvent> CommandReader::Finish()
{
    if (open_.size() > 1) return Fail("Missing ) in command");
    std::vector<Token> tokens = std::move(open_.front());
    Reset();
    if (tokens.empty()) return std::nullopt;  // an empty line
    const std::string tag = tokens.front().kind == Token::Kind::Atom ? tokens.front().text : "*";
    const bool tagValid = tag != "*" && tag.find_first_of("+[]%*\\") == std::string::npos;
    if (!tagValid) return ReaderEvent{ReaderEvent::Kind::Bad, {}, "*", "Invalid tag"};
    if (tokens.size() < 2 || tokens[1].kind != Token::Kind::Atom) {
        return ReaderEvent{ReaderEvent::Kind::Bad, {}, tag, "Command name expected"};
    }
    Command command{tag, base::AsciiUpperCase(tokens[1].text), {}};
    command.Arguments.assign(std::make_move_iterator(tokens.begin() + 2),
                             std::make_move_iterator(tokens.end()));
    return ReaderEvent{ReaderEvent::Kind::Command, std::move(command), {}, {}};
}

std::optional<std::vector<Token>> TokensOf(std::string_view text)
{
    std::vector<std::vector<Token>> open(1);
    std::optional<Literal> literal;
    std::size_t used = 0;
    const CommandSize size{used, CommandReader::DefaultMaxCommand};
    if (!LineTokeniser(text, open, size).Run(literal).empty() || literal || open.size() != 1) {
        return std::nullopt;
    }
    return std::move(open.front());
}

}  // namespace imap
