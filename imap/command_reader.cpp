#include "imap/command_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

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

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads the tokens of one line (or of the rest of a line after a literal) into open. Returns the
// failure, "" when the line was read; literal is set when the line ends with a literal's size.
class LineTokeniser {
public:
    LineTokeniser(std::string_view line, std::vector<std::vector<Token>>& open)
        : line_(line), open_(open)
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
                ++at_;
                open_.emplace_back();
            } else if (c == ')') {
                failure = CloseList();
            } else if (c == '"') {
                failure = ReadQuoted();
            } else if (c == '{') {
                return ReadLiteralSize(literal);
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
                open_.back().push_back({Token::Kind::Quoted, std::move(text), {}});
                return {};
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

    // "{n}" or "{n+}", which must end the line.
    std::string ReadLiteralSize(std::optional<Literal>& literal)
    {
        const std::string_view rest = line_.substr(at_ + 1);
        std::size_t digits = 0;
        std::uint64_t size = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
            size = size * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
            if (++digits > 10) return "Invalid literal size";
        }
        const std::string_view close = rest.substr(digits);
        const bool synchronising = close == "}";
        if (digits == 0 || (!synchronising && close != "+}") || size > UINT32_MAX) {
            return "Invalid literal";
        }
        literal = Literal{static_cast<std::size_t>(size), synchronising};
        at_ = line_.size();
        return {};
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
        open_.back().push_back(
            {Token::Kind::Atom, std::string(line_.substr(start, at_ - start)), {}});
        return {};
    }

    std::string_view line_;
    std::vector<std::vector<Token>>& open_;
    std::size_t at_ = 0;
};

}  // namespace

CommandReader::CommandReader(std::size_t maxLine, std::size_t maxLiteral)
    : maxLine_(maxLine), maxLiteral_(maxLiteral)
{
    Reset();
}

void CommandReader::Append(std::string_view bytes)
{
    if (consumed_ > 0 && consumed_ >= input_.size() / 2) {
        input_.erase(0, consumed_);
        consumed_ = 0;
    }
    input_.append(bytes);
}

void CommandReader::Reset()
{
    open_.assign(1, {});
    literalWanted_.reset();
}

void CommandReader::SkipInput()
{
    input_.clear();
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

std::optional<ReaderEvent> CommandReader::Next()
{
    for (;;) {
        const std::string_view available = std::string_view(input_).substr(consumed_);
        if (bytesToSkip_ > 0) {
            const std::size_t skipped = std::min(bytesToSkip_, available.size());
            consumed_ += skipped;
            bytesToSkip_ -= skipped;
            if (bytesToSkip_ > 0) return std::nullopt;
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
            SkipInput();
            if (skipToLineEnd_) return std::nullopt;
            skipToLineEnd_ = true;
            return Fail("Command line too long");
        }
        std::string_view line = available.substr(0, lf);
        if (line.ends_with('\r')) line.remove_suffix(1);
        consumed_ += lf + 1;
        if (skipToLineEnd_) {
            skipToLineEnd_ = false;
            if (afterSkipping_) return std::exchange(afterSkipping_, std::nullopt);
            continue;
        }
        if (line.size() > maxLine_) return Fail("Command line too long");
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
    const std::string failure = LineTokeniser(line, open_).Run(literal);
    if (!failure.empty()) return Fail(failure);
    if (!literal) return Finish();
    if (literal->size > maxLiteral_) {
        if (literal->synchronising) return Fail("Literal too large");
        // The client sends it anyway: it goes unread, with the rest of its command line.
        afterSkipping_ = Fail("Literal too large");
        bytesToSkip_ = literal->size;
        skipToLineEnd_ = true;
        return std::nullopt;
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
    Command command{tag, Upper(tokens[1].text), {}};
    command.Arguments.assign(std::make_move_iterator(tokens.begin() + 2),
                             std::make_move_iterator(tokens.end()));
    return ReaderEvent{ReaderEvent::Kind::Command, std::move(command), {}, {}};
}

std::optional<std::vector<Token>> TokensOf(std::string_view text)
{
    std::vector<std::vector<Token>> open(1);
    std::optional<Literal> literal;
    if (!LineTokeniser(text, open).Run(literal).empty() || literal || open.size() != 1) {
        return std::nullopt;
    }
    return std::move(open.front());
}

}  // namespace imap
