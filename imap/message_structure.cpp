#include "imap/message_structure.h"

#include <algorithm>

#include "base/ascii.h"

namespace imap {
namespace {

// Deeper nesting is read as a leaf: a hostile message cannot exhaust the stack.
constexpr int kMaxDepth = 64;

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<HeaderField> HeaderFieldsOf(std::string_view header)
{
    std::vector<HeaderField> fields;
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = at;
        do {
            const std::size_t lineEnd = header.find("\r\n", end);
            end = lineEnd == std::string_view::npos ? header.size() : lineEnd + 2;
        } while (end < header.size() && (header[end] == ' ' || header[end] == '\t'));
        const std::string_view text = header.substr(at, end - at);
        const std::size_t colon = text.find(':');
        if (text != "\r\n") {
            fields.push_back(
                {colon == std::string_view::npos ? std::string_view() : Trim(text.substr(0, colon)),
                 text});
        }
        at = end;
    }
    return fields;
}

std::optional<std::string> HeaderValue(std::string_view header, std::string_view name)
{
    for (const HeaderField& field : HeaderFieldsOf(header)) {
        if (!base::EqualsIgnoringAsciiCase(field.Name, name)) continue;
        std::string value;
        for (const char c : field.Text.substr(field.Text.find(':') + 1)) {
            if (c != '\r' && c != '\n') value += c;
        }
        return std::string(Trim(value));
    }
    return std::nullopt;
}

// Reads the parts line by line as the text arrives. The open parts form a chain from the top to
// the innermost; a line that begins with the delimiter of an open multipart ends every part inside
// it (the outermost multipart's delimiter wins), and the CR LF before a delimiter line belongs to
// the delimiter.
class MessageStructure::Reader {
public:
    explicit Reader(MimePart& top) { Open(top, 0, false, 0); }

    void Feed(std::string_view piece)
    {
        while (!piece.empty()) {
            if (lineLength_ == 0) StartLine();
            const std::size_t lf = piece.find('\n');
            const std::size_t take = lf == std::string_view::npos ? piece.size() : lf + 1;
            const std::string_view chunk = piece.substr(0, take);
            if (line_.size() < lineKeep_) line_.append(chunk.substr(0, lineKeep_ - line_.size()));
            const std::size_t text = chunk.find_last_not_of(" \t\r\n");
            if (text != std::string_view::npos) lineTextEnd_ = lineLength_ + text + 1;
            lineLength_ += take;
            pos_ += take;
            Remember(chunk);
            piece.remove_prefix(take);
            if (lf != std::string_view::npos) EndLine(true);
        }
    }

    void Finish()
    {
        if (lineLength_ > 0) EndLine(false);
        const char last = tail_.empty() ? '\n' : tail_.back();
        while (!frames_.empty()) CloseInnermost(pos_, lfCount_, last);
    }

    bool HeaderRead() const { return frames_.empty() || !frames_.front().inHeader; }
    std::uint64_t Size() const { return pos_; }

private:
    struct Frame {
        MimePart* part = nullptr;
        int depth = 0;
        bool digestChild = false;
        bool inHeader = true;
        std::uint64_t lfAtBodyStart = 0;
        std::string delimiter;  // a multipart's, while its parts are read
        bool digest = false;    // its parts are messages unless they say otherwise
    };

    void Open(MimePart& part, std::uint64_t start, bool digestChild, int depth)
    {
        part.Start = part.BodyStart = part.End = start;
        if (digestChild) {
            part.Type = "message";
            part.Subtype = "rfc822";
            part.TypeParameters.clear();
        }
        frames_.push_back({&part, depth, digestChild, true, 0, {}, false});
        ++parts_;
    }

    void StartLine()
    {
        line_.clear();
        lineTextEnd_ = 0;
        lineStart_ = pos_;
        tailAtLineStart_ = tail_;
        lineAfterCrlf_ = tail_.ends_with("\r\n");
        std::size_t keep = 2;
        for (const Frame& frame : frames_) keep = std::max(keep, frame.delimiter.size() + 2);
        const Frame& innermost = frames_.back();
        if (innermost.inHeader && innermost.part->HeaderKept) {
            keep = std::max(keep, MaxKeptHeader - innermost.part->Header.size() + 1);
        }
        lineKeep_ = keep;
    }

    // The last bytes read, for what precedes a delimiter line.
    void Remember(std::string_view chunk)
    {
        tail_.append(chunk.substr(chunk.size() > 3 ? chunk.size() - 3 : 0));
        if (tail_.size() > 3) tail_.erase(0, tail_.size() - 3);
    }

    void EndLine(bool endedByLf)
    {
        if (!frames_.empty()) ReadLine(endedByLf);
        if (endedByLf) ++lfCount_;
        lineLength_ = 0;
    }

    void ReadLine(bool endedByLf)
    {
        std::string_view content = line_;
        if (content.ends_with('\n')) content.remove_suffix(1);
        if (content.ends_with('\r')) content.remove_suffix(1);
        if (lineAfterCrlf_) {
            for (std::size_t i = 0; i < frames_.size(); ++i) {
                if (ReadDelimiter(i, content, endedByLf)) return;
            }
        }
        Frame& innermost = frames_.back();
        if (innermost.inHeader) ReadHeaderLine(innermost);
    }

    // Whether the line is a delimiter of the multipart frames_[index], which it then follows. Only
    // white space may follow a delimiter, so an inner boundary that extends an outer one ("X" and
    // "X-alt") stays the inner one's.
    bool ReadDelimiter(std::size_t index, std::string_view content, bool endedByLf)
    {
        Frame& frame = frames_[index];
        if (frame.delimiter.empty() || !content.starts_with(frame.delimiter)) return false;
        const bool close = content.substr(frame.delimiter.size()).starts_with("--");
        if (lineTextEnd_ > frame.delimiter.size() + (close ? 2 : 0)) return false;
        if (!close && endedByLf && parts_ >= MaxParts) return false;
        const std::uint64_t end = lineStart_ >= 2 ? lineStart_ - 2 : 0;
        const char last = tailAtLineStart_.size() == 3 ? tailAtLineStart_[0] : '\n';
        while (frames_.size() > index + 1) {
            const std::uint64_t childStart = frames_.back().part->Start;
            CloseInnermost(std::max(end, frames_.size() == index + 2 ? childStart : end),
                           lfCount_ - 1, last);
        }
        if (close || !endedByLf) {
            frame.delimiter.clear();  // the rest is its epilogue
            return true;
        }
        MimePart& part = *frame.part;
        Open(part.Children.emplace_back(), pos_, frame.digest, frame.depth + 1);
        return true;
    }

    // A header line, kept while the header is small; the empty line ends the header.
    void ReadHeaderLine(Frame& frame)
    {
        MimePart& part = *frame.part;
        const bool blank =
            line_ == "\r\n" && lineLength_ == 2 &&
            (lineStart_ == part.Start || (lineAfterCrlf_ && lineStart_ >= part.Start + 2));
        if (part.HeaderKept) {
            const bool whole = line_.size() == lineLength_;
            if (whole && part.Header.size() + line_.size() <= MaxKeptHeader &&
                keptHeaders_ + line_.size() <= MaxKeptHeaders) {
                part.Header += line_;
                keptHeaders_ += line_.size();
            } else {
                part.HeaderKept = false;
            }
        }
        if (!blank) return;
        frame.inHeader = false;
        part.BodyStart = pos_;
        frame.lfAtBodyStart = lfCount_ + 1;
        ApplyHeader(frame);
        OpenBody(frame);
    }

    void ApplyHeader(Frame& frame)
    {
        MimePart& part = *frame.part;
        if (const auto value = HeaderValue(part.Header, "Content-Type")) {
            if (const auto type = ParseContentType(*value)) {
                part.Type = type->Type;
                part.Subtype = type->Subtype;
                part.TypeParameters = type->TypeParameters;
            }
        } else if (!frame.digestChild) {
            part.TypeParameters = {{"charset", "us-ascii"}};
        }
    }

    bool IsMessageType(const MimePart& part) const
    {
        return base::EqualsIgnoringAsciiCase(part.Type, "message") && base::EqualsIgnoringAsciiCase(part.Subtype, "rfc822");
    }

    // A multipart's parts are read from here on; a message/rfc822 part's message starts here.
    void OpenBody(Frame& frame)
    {
        MimePart& part = *frame.part;
        if (frame.depth >= kMaxDepth) return;
        if (base::EqualsIgnoringAsciiCase(part.Type, "multipart")) {
            const auto boundary = std::find_if(
                part.TypeParameters.begin(), part.TypeParameters.end(),
                [](const auto& parameter) { return base::EqualsIgnoringAsciiCase(parameter.first, "boundary"); });
            if (boundary != part.TypeParameters.end() && !boundary->second.empty()) {
                frame.delimiter = "--" + boundary->second;
                frame.digest = base::EqualsIgnoringAsciiCase(part.Subtype, "digest");
            }
        } else if (IsMessageType(part) && parts_ < MaxParts) {
            const int depth = frame.depth;
            part.Message = std::make_unique<MimePart>();
            Open(*part.Message, part.BodyStart, false, depth + 1);  // frame may move
        }
    }

    // The innermost part ends at end: lfBeforeEnd LFs precede end, last is the byte before it.
    void CloseInnermost(std::uint64_t end, std::uint64_t lfBeforeEnd, char last)
    {
        Frame frame = frames_.back();
        frames_.pop_back();
        MimePart& part = *frame.part;
        if (part.Start > end) {
            // A part whose delimiter line ends where its multipart does is no part.
            if (!frames_.empty() && frames_.back().part->IsMultipart() &&
                &frames_.back().part->Children.back() == &part) {
                --parts_;
                frames_.back().part->Children.pop_back();
                return;
            }
            part.Start = end;
        }
        if (frame.inHeader || part.BodyStart > end) {
            // No empty line ends the header inside the part: it is header to its end.
            part.BodyStart = end;
            if (part.Header.size() > end - part.Start) part.Header.resize(end - part.Start);
            if (frame.inHeader) {
                frame.inHeader = false;
                ApplyHeader(frame);
            }
            if (frame.depth < kMaxDepth && IsMessageType(part) && !part.Message) {
                part.Message = std::make_unique<MimePart>();
                part.Message->Start = part.Message->BodyStart = part.Message->End = end;
                part.Message->TypeParameters = {{"charset", "us-ascii"}};
            }
        }
        part.End = end;
        const std::uint64_t bodySize = end - part.BodyStart;
        part.BodyLines =
            bodySize == 0 ? 0 : lfBeforeEnd - frame.lfAtBodyStart + (last != '\n' ? 1 : 0);
        if (frame.depth < kMaxDepth && base::EqualsIgnoringAsciiCase(part.Type, "multipart") &&
            part.Children.empty()) {
            part.Type = "text";
            part.Subtype = "plain";
        }
    }

    std::vector<Frame> frames_;
    std::uint64_t pos_ = 0;
    std::uint64_t lfCount_ = 0;  // LFs before pos_
    std::string tail_;           // the last three bytes before pos_
    std::string tailAtLineStart_;
    std::string line_;  // the current line's first bytes
    std::uint64_t lineStart_ = 0;
    std::uint64_t lineLength_ = 0;
    std::uint64_t lineTextEnd_ = 0;  // the line's length without its trailing blanks and line end
    std::size_t lineKeep_ = 0;
    bool lineAfterCrlf_ = false;
    std::size_t keptHeaders_ = 0;
    std::size_t parts_ = 0;
};

MessageStructure::MessageStructure() : reader_(std::make_unique<Reader>(top_)) {}

MessageStructure::MessageStructure(std::string_view text) : MessageStructure()
{
    Feed(text);
    Finish();
}

MessageStructure::~MessageStructure() = default;
MessageStructure::MessageStructure(MessageStructure&&) noexcept = default;
MessageStructure& MessageStructure::operator=(MessageStructure&&) noexcept = default;

void MessageStructure::Feed(std::string_view piece)
{
    reader_->Feed(piece);
}

void MessageStructure::Finish()
{
    reader_->Finish();
    size_ = reader_->Size();
    reader_.reset();
}

bool MessageStructure::HeaderRead() const
{
    return !reader_ || reader_->HeaderRead();
}

// A message's parts are its multipart body's parts, or else its body alone as part 1. A part's
// parts are a multipart's parts or an attached message's; other parts have none.
const MimePart* MessageStructure::PartAt(const std::vector<std::uint32_t>& numbers) const
{
    const MimePart* message = &top_;
    const MimePart* part = nullptr;
    for (const std::uint32_t number : numbers) {
        if (part) {
            if (part->IsMessage()) {
                message = part->Message.get();
            } else if (part->IsMultipart()) {
                message = nullptr;
            } else {
                return nullptr;
            }
        }
        const MimePart& parent = message ? *message : *part;
        if (parent.IsMultipart()) {
            if (number == 0 || number > parent.Children.size()) return nullptr;
            part = &parent.Children[number - 1];
        } else if (number == 1) {
            part = &parent;
        } else {
            return nullptr;
        }
    }
    return part ? part : &top_;
}

const MimePart* MessageStructure::MessageAt(const std::vector<std::uint32_t>& numbers) const
{
    if (numbers.empty()) return &top_;
    const MimePart* part = PartAt(numbers);
    return part && part->IsMessage() ? part->Message.get() : nullptr;
}

}  // namespace imap
