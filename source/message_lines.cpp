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

using Bytes = signed char __attribute__((vector_size(16)));
using Counts = unsigned char __attribute__((vector_size(16)));  // wrap around, as bytes count
constexpr std::ptrdiff_t kWidth = sizeof(Bytes);

// How many of the bytes in [from, end) the test holds for, sixteen at a time (the compiler's
// vector extension: SSE2 or NEON). test(here, next) gives -1 in each lane that counts, from the
// bytes at a place and those one after it; the last byte's next is taken as 0.
template <typename Test>
std::uint64_t CountWhere(const char* from, const char* end, const Test& test)
{
    std::uint64_t total = 0;
    const char* p = from;
    // The lanes count up to 255 blocks before they are added up.
    constexpr std::ptrdiff_t kBlocksPerSum = 255;
    while (end - p > kWidth) {
        const std::ptrdiff_t blocks = std::min((end - p - 1) / kWidth, kBlocksPerSum);
        Counts counts = {};
        for (const char* stop = p + blocks * kWidth; p < stop; p += kWidth) {
            Bytes here, next;
            std::memcpy(&here, p, kWidth);
            std::memcpy(&next, p + 1, kWidth);
            counts -= reinterpret_cast<Counts>(test(here, next));
        }
        unsigned char lanes[kWidth];
        std::memcpy(lanes, &counts, kWidth);
        for (const unsigned char lane : lanes) total += lane;
    }
    for (; p < end; ++p) {
        Bytes here = {}, next = {};
        here[0] = static_cast<signed char>(*p);
        next[0] = p + 1 < end ? static_cast<signed char>(p[1]) : 0;
        total += test(here, next)[0] != 0;
    }
    return total;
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
        if (OnlyOctetsWanted(out)) {
            CountBreaks(p, end);
            return;
        }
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
                if (OnlyOctetsWanted(out)) {
                    CountBreaks(p, end);
                    return;
                }
            }
        }
    }

    bool OnlyOctetsWanted(const std::string* out) const
    {
        return !out && !bodyLineLimit && !(unchanged && unchanged->Unchanged);
    }

    // Where only the octets are wanted: each break counts as the CR LF it goes out as, every other
    // byte as it stands. Much faster than finding line by line.
    void CountBreaks(const char* p, const char* end)
    {
        if (p == end) return;
        const std::uint64_t lineFeeds =
            CountWhere(p, end, [](Bytes here, Bytes) { return here == '\n'; });
        std::uint64_t carriageReturns = 0;
        std::uint64_t pairs = 0;  // CR LF
        if (std::memchr(p, '\r', static_cast<std::size_t>(end - p))) {
            carriageReturns = CountWhere(p, end, [](Bytes here, Bytes) { return here == '\r'; });
            pairs = CountWhere(
                p, end, [](Bytes here, Bytes next) { return (here == '\r') & (next == '\n'); });
        }
        octets += static_cast<std::uint64_t>(end - p) + lineFeeds + carriageReturns - 2 * pairs;
        afterCr = end[-1] == '\r';
        lineOpen = !afterCr && end[-1] != '\n';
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
