#include "source/message_lines.h"

#include <algorithm>
#include <cstring>

namespace source {
namespace {

const char* Find(const char* from, const char* end, char c)
{
    const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

// A line ends at CR LF, lone CR or lone LF (a CR LF split across two pieces is still one break).
// With a body limit, writing stops once the header's closing empty line and that many body lines
// are out.
struct MessageLineEncoder::State {
    State(std::optional<std::int32_t> limit, bool stuffing, UnchangedLines* record)
        : bodyLineLimit(limit), dotStuffing(stuffing), unchanged(record)
    {
    }

    // out: where the lines go; null when only their sizes and the record are wanted.
    void Write(std::string_view piece, std::string* out)
    {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        pieceStart = p;
        pieceOffset = nextPieceOffset;
        nextPieceOffset += piece.size();
        if (p == end) return;
        if (afterCr && *p == '\n') {
            ++p;
        } else if (afterCr) {
            MarkChanged();  // the CR that ended the previous piece stood alone
        }
        afterCr = false;
        const char* cr = Find(p, end, '\r');
        const char* lf = Find(p, end, '\n');
        while (p < end && !Done()) {
            if (cr < p) cr = Find(p, end, '\r');
            if (lf < p) lf = Find(p, end, '\n');
            const char* const brk = std::min(cr, lf);
            AppendContent(std::string_view(p, static_cast<std::size_t>(brk - p)), out);
            if (brk == end) return;
            EndLine(out);
            p = brk + 1;
            if (*brk == '\r' && p == end) {
                afterCr = true;
            } else if (*brk == '\r' && *p == '\n') {
                ++p;
            } else {
                MarkChanged();  // a lone CR or LF
            }
        }
    }

    void Finish(std::string* out)
    {
        if (afterCr) MarkChanged();
        if (!lineOpen) return;
        if (unchanged) unchanged->BreakAdded = true;
        EndLine(out);
    }

    // A break went out otherwise than it came in.
    void MarkChanged()
    {
        if (!unchanged || !unchanged->Unchanged) return;
        unchanged->Unchanged = false;
        unchanged->DotsAt = {};
    }

    bool Done() const { return inBody && bodyLinesLeft == 0; }

    void AppendContent(std::string_view content, std::string* out)
    {
        if (content.empty()) return;
        if (dotStuffing && !lineOpen && content.front() == '.') {
            if (out) *out += '.';
            if (unchanged && unchanged->Unchanged)
                RecordDot(pieceOffset + static_cast<std::uint64_t>(content.data() - pieceStart));
        }
        if (out) out->append(content);
        octets += content.size();
        lineOpen = true;
    }

    void EndLine(std::string* out)
    {
        const bool emptyLine = !lineOpen;
        if (out) out->append("\r\n");
        octets += 2;
        lineOpen = false;
        if (!bodyLineLimit) return;
        if (inBody) {
            --bodyLinesLeft;
        } else if (emptyLine) {
            inBody = true;
            bodyLinesLeft = *bodyLineLimit;
        }
    }

    void RecordDot(std::uint64_t at)
    {
        const std::size_t most = UnchangedLines::kFewDots + at / UnchangedLines::kBytesPerDot;
        if (unchanged->DotsAt.size() >= most) {
            MarkChanged();
        } else {
            unchanged->DotsAt.push_back(at);
        }
    }

    const std::optional<std::int32_t> bodyLineLimit;
    const bool dotStuffing;
    UnchangedLines* const unchanged;   // may be null
    const char* pieceStart = nullptr;  // of the piece being written
    std::uint64_t pieceOffset = 0;     // where that piece begins in the message
    std::uint64_t nextPieceOffset = 0;
    bool lineOpen = false;  // content of the current line has been written
    bool afterCr = false;   // the previous piece ended with a CR, so a leading LF belongs to it
    bool inBody = false;
    std::int64_t bodyLinesLeft = 0;
    std::uint64_t octets = 0;
};

MessageLineEncoder::MessageLineEncoder(std::optional<std::int32_t> bodyLineLimit, bool dotStuffing,
                                       UnchangedLines* unchanged)
    : state_(std::make_unique<State>(bodyLineLimit, dotStuffing, unchanged))
{
}

MessageLineEncoder::~MessageLineEncoder() = default;

void MessageLineEncoder::Feed(std::string_view messageBytes, std::string& out)
{
    state_->Write(messageBytes, &out);
}

void MessageLineEncoder::Measure(std::string_view messageBytes)
{
    state_->Write(messageBytes, nullptr);
}

bool MessageLineEncoder::Done() const { return state_->Done(); }

void MessageLineEncoder::Finish(std::string& out)
{
    state_->Finish(&out);
}

void MessageLineEncoder::FinishMeasure()
{
    state_->Finish(nullptr);
}

std::uint64_t MessageLineEncoder::UnstuffedOctets() const { return state_->octets; }

}  // namespace source
