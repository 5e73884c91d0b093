#include "source/mbox_index.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "source/folder_scan.h"
#include "source/mbox_separator.h"

namespace source {

static_assert(sizeof(off_t) == 8, "offsets beyond 2 GiB need a 64-bit off_t");

namespace {

// The file is read in pieces of kPieceBytes from multiples of it, each with kOverlapBytes of the
// next beyond, so that the head of a line is always whole in the piece its start lies in.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
constexpr std::size_t kOverlapBytes = 4096;
// Pieces start at page boundaries of the file, in a page-aligned buffer: the kernel copies from
// its page cache several times faster when both sides share their alignment.
constexpr std::size_t kPageBytes = 4096;
// How much of a line's beginning is looked at: enough for any Content-Length line worth reading.
constexpr std::size_t kHeadBytes = 256;
static_assert(kHeadBytes + 2 <= kOverlapBytes && kOverlapBytes < kPieceBytes &&
              kPieceBytes % kPageBytes == 0);
constexpr std::string_view kSeparator = "From ";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How the file's lines end: at LF (CR LF included), or at a lone CR as old Mac writers did.
struct LineEnds {
    char Break = '\n';

    bool IsEmptyLine(std::string_view head) const
    {
        return head.size() == 1 ? head[0] == Break : Break == '\n' && head == "\r\n";
    }

    // True when an empty line starts at p.
    bool StartsEmptyLine(const char* p, const char* end) const
    {
        if (p >= end) return false;
        if (*p == Break) return true;
        return Break == '\n' && *p == '\r' && end - p > 1 && p[1] == '\n';
    }

    // What may lie between a message and the separator after it.
    std::span<const std::string_view> Gaps() const
    {
        static constexpr std::string_view kLineFeedGaps[] = {"", "\n", "\r\n"};
        static constexpr std::string_view kCarriageReturnGaps[] = {"", "\r"};
        if (Break == '\r') return kCarriageReturnGaps;
        return kLineFeedGaps;
    }
};

// The line ends of a file by its first line break: a CR not followed by LF makes it CR-only.
LineEnds LineEndsOf(std::string_view start)
{
    const std::size_t at = start.find_first_of("\r\n");
    if (at == std::string_view::npos || start[at] == '\n') return {};
    if (at + 1 < start.size() && start[at + 1] == '\n') return {};
    return at + 1 < start.size() ? LineEnds{'\r'} : LineEnds{};
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithAnyCase(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (LowerAscii(text[i]) != lowerPrefix[i]) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The byte count of a whole "Content-Length: N" line; nothing for any other line.
std::optional<std::uint64_t> ContentLengthOf(std::string_view line)
{
    constexpr std::string_view kName = "content-length:";
    if (!StartsWithAnyCase(line, kName)) return std::nullopt;
    line.remove_prefix(kName.size());
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view digits = TrimBlanks(line);
    constexpr std::size_t kMaxDigits = 18;  // stays below 2^63
    if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

[[noreturn]] void ThrowSystemError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Reads exactly size bytes at offset, fewer only where the file ends.
std::size_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowSystemError("cannot read the mbox file");
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// True when the line starting at p may start a message or end a body's paragraph: an empty line,
// or one that starts with the separator's "F".
bool StartsLineOfInterest(const LineEnds& ends, const char* p, const char* end)
{
    return p < end && (*p == kSeparator[0] || ends.StartsEmptyLine(p, end));
}

// The first line of interest that starts after a line break at [from, to), its bytes all before
// end.
const char* LineOfInterestAfterBreak(const LineEnds& ends, const char* from, const char* to,
                                     const char* end)
{
    for (const char* p = from; p < to; ++p) {
        if (*p == ends.Break && StartsLineOfInterest(ends, p + 1, end)) return p + 1;
    }
    return nullptr;
}

// Where the first line of interest after a line break in [begin, end) starts; nullptr when there
// is none. Body text has many lines and few such, so each sixteen bytes are tested at once for a
// break followed by a break, a CR or an "F" (the compiler's vector extension: SSE2 or NEON), four
// such at a time, and only a hit is looked at closely.
const char* FindLineOfInterest(const LineEnds& ends, const char* begin, const char* end)
{
    using Bytes = char __attribute__((vector_size(16)));
    constexpr std::ptrdiff_t kWidth = sizeof(Bytes);
    constexpr std::ptrdiff_t kBlock = 4 * kWidth;
    const char lineBreak = ends.Break;
    const auto hitsAt = [lineBreak](const char* at) {
        Bytes here, next;
        std::memcpy(&here, at, kWidth);
        std::memcpy(&next, at + 1, kWidth);
        return (here == lineBreak) &
               ((next == lineBreak) | (next == '\r') | (next == kSeparator[0]));
    };
    const char* p = begin;
    for (; end - p > kBlock; p += kBlock) {
        const auto hits =
            hitsAt(p) | hitsAt(p + kWidth) | hitsAt(p + 2 * kWidth) | hitsAt(p + 3 * kWidth);
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, kWidth);
        if ((halves[0] | halves[1]) == 0) continue;
        if (const char* found = LineOfInterestAfterBreak(ends, p, p + kBlock, end)) return found;
    }
    return LineOfInterestAfterBreak(ends, p, end, end);
}

struct AlignedDelete {
    void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kPageBytes}); }
};
using PieceBuffer = std::unique_ptr<char[], AlignedDelete>;

PieceBuffer NewPieceBuffer()
{
    return PieceBuffer(static_cast<char*>(
        ::operator new[](kPieceBytes + kOverlapBytes, std::align_val_t{kPageBytes})));
}

// One piece of the file as read: piece number N holds the bytes from N * kPieceBytes on.
struct Piece {
    std::uint64_t Number = 0;
    PieceBuffer Bytes;
    std::size_t Size = 0;
    std::exception_ptr Failure;  // what reading it threw
};

std::uint64_t PieceStart(std::uint64_t number)
{
    return number * kPieceBytes;
}

// Reads piece number into piece.Bytes: kPieceBytes and the overlap, fewer only where the file
// ends. Throws as ReadAt does, std::runtime_error when the file is shorter than it was.
void ReadPiece(int fd, std::uint64_t fileSize, std::uint64_t number, Piece& piece)
{
    const std::uint64_t start = PieceStart(number);
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(kPieceBytes + kOverlapBytes, fileSize - start));
    piece.Number = number;
    piece.Size = ReadAt(fd, piece.Bytes.get(), wanted, start);
    if (piece.Size < wanted)
        throw std::runtime_error("the mbox file got shorter while it was read");
}

// The pieces of a file read ahead in order by two threads of their own, a few at most, so that the
// kernel's copy of the next pieces overlaps the scan of this one: for a file in the page cache,
// the copy takes one thread longer than the scan, two threads less.
class PieceReadAhead {
public:
    // Reading starts at piece 0.
    PieceReadAhead(int fd, std::uint64_t fileSize)
        : fd_(fd), fileSize_(fileSize), pieceCount_((fileSize + kPieceBytes - 1) / kPieceBytes)
    {
        for (std::size_t i = 0; i < kBuffers; ++i) free_.push_back(NewPieceBuffer());
        try {
            for (std::thread& reader : readers_) reader = std::thread([this] { ReadAhead(); });
        } catch (...) {
            Stop();
            throw;
        }
    }

    ~PieceReadAhead() { Stop(); }

    PieceReadAhead(const PieceReadAhead&) = delete;
    PieceReadAhead& operator=(const PieceReadAhead&) = delete;

    // The piece of that number, which lies in the file; the one taken before goes back to be
    // read into. Reading goes on after it. Throws what reading it threw.
    const Piece& Take(std::uint64_t number)
    {
        std::unique_lock lock(mutex_);
        const std::size_t freeBefore = free_.size();
        if (taken_.Bytes) free_.push_back(std::move(taken_.Bytes));
        const bool jumped = number < firstWanted_ || number > nextToRead_;
        if (jumped) {
            // A jump: nothing read or being read is of use.
            ++generation_;
            nextToRead_ = number;
            for (Piece& piece : ready_) free_.push_back(std::move(piece.Bytes));
            ready_.clear();
        }
        firstWanted_ = number;
        while (!ready_.empty() && ready_.front().Number < number) {
            free_.push_back(std::move(ready_.front().Bytes));
            ready_.pop_front();
        }
        // A reader goes on for each buffer freed; after a jump, each reader reads anew.
        if (jumped || free_.size() > freeBefore + 1) {
            bufferFree_.notify_all();
        } else if (free_.size() > freeBefore) {
            bufferFree_.notify_one();
        }
        pieceReady_.wait(lock, [&] { return !ready_.empty() && ready_.front().Number == number; });
        taken_ = std::move(ready_.front());
        ready_.pop_front();
        if (taken_.Failure) std::rethrow_exception(taken_.Failure);
        return taken_;
    }

private:
    static constexpr std::size_t kReaders = 2;

    // Ends the readers that run.
    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        bufferFree_.notify_all();
        for (std::thread& reader : readers_) {
            if (reader.joinable()) reader.join();
        }
    }
    // Pieces held at most: the one scanned, those read ahead and those being read.
    static constexpr std::size_t kBuffers = 8;

    void ReadAhead()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            bufferFree_.wait(
                lock, [&] { return stopping_ || (!free_.empty() && nextToRead_ < pieceCount_); });
            if (stopping_) return;
            Piece piece;
            piece.Bytes = std::move(free_.back());
            free_.pop_back();
            const std::uint64_t number = nextToRead_++;
            const std::uint64_t generation = generation_;
            lock.unlock();
            try {
                ReadPiece(fd_, fileSize_, number, piece);
            } catch (...) {
                piece.Failure = std::current_exception();
            }
            lock.lock();
            if (generation != generation_ || number < firstWanted_) {
                free_.push_back(std::move(piece.Bytes));
            } else {
                // Nothing after a failure is read: the scan ends there.
                if (piece.Failure) nextToRead_ = pieceCount_;
                const auto later = std::ranges::find_if(
                    ready_, [&](const Piece& other) { return other.Number > number; });
                ready_.insert(later, std::move(piece));
            }
            pieceReady_.notify_one();
        }
    }

    const int fd_;
    const std::uint64_t fileSize_;
    const std::uint64_t pieceCount_;
    std::mutex mutex_;
    std::condition_variable pieceReady_;  // the scan waits on it
    std::condition_variable bufferFree_;  // the readers wait on it
    // All guarded by mutex_. The pieces from firstWanted_ up to nextToRead_ are read or being
    // read.
    std::vector<PieceBuffer> free_;
    std::deque<Piece> ready_;  // in number order
    Piece taken_;              // the piece the scan reads
    std::uint64_t firstWanted_ = 0;
    std::uint64_t nextToRead_ = 0;
    std::uint64_t generation_ = 0;  // a piece read in an earlier one is not wanted
    bool stopping_ = false;
    std::thread readers_[kReaders];  // last: they start once everything else is made
};

struct Line {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;  // after its LF, or the end of the file
    std::string_view Head;  // the line's first bytes, at most kHeadBytes; valid until the next line
};

// The file's lines in order, found with memchr over pieces read with pread; a body's lines can be
// skipped to its next empty line at once.
class LineReader {
public:
    // A file of one piece is read here; a longer one ahead on a thread of its own.
    LineReader(int fd, std::uint64_t fileSize) : fd_(fd), fileSize_(fileSize)
    {
        if (fileSize > kPieceBytes) {
            ahead_.emplace(fd, fileSize);
        } else {
            onePiece_.Bytes = NewPieceBuffer();
        }
    }

    // The next line; false at the end of the file.
    bool Next(Line& line)
    {
        if (next_ >= fileSize_) return false;
        line.Start = next_;
        if (next_ < pieceStart_ ||
            next_ + std::min<std::uint64_t>(kHeadBytes, fileSize_ - next_) > PieceEnd()) {
            Load(next_);
        }
        const std::size_t at = static_cast<std::size_t>(next_ - pieceStart_);
        line.Head = std::string_view(piece_ + at, std::min(kHeadBytes, pieceSize_ - at));
        const void* lf = std::memchr(piece_ + at, ends_.Break, pieceSize_ - at);
        if (!lf && PieceEnd() < fileSize_) {
            longLineHead_.assign(line.Head);
            line.Head = longLineHead_;
            lf = FindLineFeedInLaterPieces();
        }
        line.End = lf ? OffsetOf(lf) + 1 : fileSize_;
        line.Head = line.Head.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                                            kHeadBytes, line.End - line.Start)));
        next_ = line.End;
        return true;
    }

    // The next line starts at offset.
    void MoveTo(std::uint64_t offset) { next_ = offset; }

    // Lines end at breaks of this kind from now on.
    void UseLineEnds(LineEnds ends) { ends_ = ends; }

    // Skips the lines before the next line of interest (empty, or starting with "F"): the next
    // line is one, or there is none.
    void SkipToLineOfInterest()
    {
        while (next_ < fileSize_) {
            if (next_ < pieceStart_ ||
                next_ + std::min<std::uint64_t>(2, fileSize_ - next_) > PieceEnd()) {
                Load(next_);
            }
            const char* begin = piece_ + (next_ - pieceStart_);
            const char* end = piece_ + pieceSize_;
            if (StartsLineOfInterest(ends_, begin, end)) return;
            if (const char* found = FindLineOfInterest(ends_, begin, end)) {
                next_ = OffsetOf(found);
                return;
            }
            // Go on from the last line start of the piece, as a break ending it may begin a line
            // of interest.
            if (const void* lf =
                    ::memrchr(begin, ends_.Break, static_cast<std::size_t>(end - begin))) {
                next_ = OffsetOf(lf) + 1;
            } else {
                const void* later = FindLineFeedInLaterPieces();
                next_ = later ? OffsetOf(later) + 1 : fileSize_;
            }
        }
    }

    // The bytes at offset, at most size of them (fewer where the file ends).
    std::string_view Peek(std::uint64_t offset, std::size_t size)
    {
        if (offset < pieceStart_ || offset + size > PieceEnd()) {
            peeked_.resize(size);
            peeked_.resize(ReadAt(fd_, peeked_.data(), size, offset));
            return peeked_;
        }
        return std::string_view(piece_ + (offset - pieceStart_), size);
    }

private:
    std::uint64_t PieceEnd() const { return pieceStart_ + pieceSize_; }

    std::uint64_t OffsetOf(const void* inPiece) const
    {
        return pieceStart_ + static_cast<std::uint64_t>(static_cast<const char*>(inPiece) - piece_);
    }

    // Makes the piece that offset (in the file) lies in the one read: then at least the head of
    // a line starting there is in it.
    void Load(std::uint64_t offset)
    {
        const std::uint64_t number = offset / kPieceBytes;
        if (ahead_) {
            const Piece& piece = ahead_->Take(number);
            piece_ = piece.Bytes.get();
            pieceSize_ = piece.Size;
        } else {
            ReadPiece(fd_, fileSize_, number, onePiece_);
            piece_ = onePiece_.Bytes.get();
            pieceSize_ = onePiece_.Size;
        }
        pieceStart_ = PieceStart(number);
    }

    // The first line break after the piece read.
    const void* FindLineFeedInLaterPieces()
    {
        while (PieceEnd() < fileSize_) {
            const std::uint64_t from = PieceEnd();
            Load(from);
            const auto at = static_cast<std::size_t>(from - pieceStart_);
            if (const void* lf = std::memchr(piece_ + at, ends_.Break, pieceSize_ - at)) return lf;
        }
        return nullptr;
    }

    int fd_;
    std::uint64_t fileSize_;
    LineEnds ends_;
    std::optional<PieceReadAhead> ahead_;
    Piece onePiece_;               // without ahead_
    const char* piece_ = nullptr;  // the bytes of the piece read
    std::uint64_t pieceStart_ = 0;
    std::size_t pieceSize_ = 0;
    std::uint64_t next_ = 0;
    std::string longLineHead_;
    std::string peeked_;
};

class MboxIndexer {
public:
    using Found = std::function<void(const MboxMessage&, bool crLineEnds)>;

    MboxIndexer(int fd, std::uint64_t fileSize, const Found& found)
        : lines_(fd, fileSize), fileSize_(fileSize), found_(found)
    {
    }

    void Run()
    {
        const std::string_view start = lines_.Peek(0, kHeadBytes);
        const std::uint64_t markLength =
            StartsWith(start, kByteOrderMark) ? kByteOrderMark.size() : 0;
        ends_ = LineEndsOf(start.substr(markLength));
        lines_.UseLineEnds(ends_);
        lines_.MoveTo(markLength);
        start_ = markLength;
        emptyLineStart_ = markLength;
        for (Line line; lines_.Next(line);) {
            const bool empty = ends_.IsEmptyLine(line.Head);
            if (IsSeparator(line.Head, line.Start == markLength)) {
                StartMessage(line);
                continue;
            }
            if (inHeader_ && HeaderLine(line, empty)) continue;
            afterEmptyLine_ = empty;
            emptyLineStart_ = line.Start;
            hasContent_ = hasContent_ || !empty;
            // In a body only an empty line or a "From " line can lead to a separator.
            if (!empty && !inHeader_) lines_.SkipToLineOfInterest();
        }
        EndMessage(afterEmptyLine_ ? emptyLineStart_ : fileSize_);
    }

private:
    // A "From " line at the file's start always separates; after an empty line it needs a sender
    // and a date of some form, elsewhere the whole asctime form, so that body text is not split.
    bool IsSeparator(std::string_view head, bool atFileStart) const
    {
        if (!StartsWith(head, kSeparator)) return false;
        if (atFileStart) return true;
        const SeparatorForm form = SeparatorFormOf(head);
        return form == SeparatorForm::Full || (afterEmptyLine_ && form == SeparatorForm::Loose);
    }

    void StartMessage(const Line& separator)
    {
        EndMessage(afterEmptyLine_ ? emptyLineStart_ : separator.Start);
        open_ = true;
        start_ = separator.End;
        hasContent_ = true;
        inHeader_ = true;
        contentLength_.reset();
        afterEmptyLine_ = false;
    }

    // Ends the open message at end. Bytes before the first separator that are only empty lines
    // are no message.
    void EndMessage(std::uint64_t end)
    {
        if (!open_) return;
        open_ = false;
        if (hasContent_) found_({start_, end - start_}, ends_.Break == '\r');
    }

    // Handles a line of the open message's header; true when the line moved the reading on.
    bool HeaderLine(const Line& line, bool empty)
    {
        if (!empty) {
            if (!contentLength_) contentLength_ = ContentLengthOf(WholeLine(line));
            return false;
        }
        inHeader_ = false;
        if (!contentLength_) return false;
        const std::optional<std::uint64_t> next = SeparatorAfterBody(line.End, *contentLength_);
        if (!next) return false;
        EndMessage(line.End + *contentLength_);
        lines_.MoveTo(*next);
        // The separator found is taken as it is read next, as its form was checked as if it came
        // after an empty line.
        afterEmptyLine_ = true;
        return true;
    }

    // The line's bytes when the head holds all of them; else only what a Content-Length can never
    // match.
    static std::string_view WholeLine(const Line& line)
    {
        return line.End - line.Start == line.Head.size() ? line.Head : std::string_view();
    }

    // Where the next separator line (or the end of the file) lies when a body of bodyLength
    // bytes starting at bodyStart ends exactly before one (at once or after one empty line);
    // nothing when it does not.
    std::optional<std::uint64_t> SeparatorAfterBody(std::uint64_t bodyStart,
                                                    std::uint64_t bodyLength)
    {
        if (bodyLength > fileSize_ - bodyStart) return std::nullopt;
        const std::uint64_t end = bodyStart + bodyLength;
        const std::string_view after = lines_.Peek(end, 2 + kHeadBytes);
        for (const std::string_view gap : ends_.Gaps()) {
            if (!StartsWith(after, gap)) continue;
            const std::uint64_t next = end + gap.size();
            if (next == fileSize_) return next;
            const std::string_view head = after.substr(gap.size());
            const SeparatorForm form = SeparatorFormOf(head.substr(0, head.find(ends_.Break)));
            if (form == SeparatorForm::Full || (!gap.empty() && form == SeparatorForm::Loose))
                return next;
        }
        return std::nullopt;
    }

    LineReader lines_;
    std::uint64_t fileSize_;
    LineEnds ends_;
    const Found& found_;
    // The open message: bytes before a first separator count as one until proven only empty lines.
    bool open_ = true;
    std::uint64_t start_ = 0;
    bool hasContent_ = false;
    bool inHeader_ = true;
    std::optional<std::uint64_t> contentLength_;
    // The start of the file counts as following an empty line that ends where the file begins.
    bool afterEmptyLine_ = true;
    std::uint64_t emptyLineStart_ = 0;
};

}  // namespace

bool IsMboxName(std::string_view fileName)
{
    return MatchesFileMask(fileName, "*.mbox") || MatchesFileMask(fileName, "*.mbx");
}

bool LooksLikeMbox(std::string_view firstBytes)
{
    if (StartsWith(firstBytes, kByteOrderMark)) firstBytes.remove_prefix(kByteOrderMark.size());
    if (!StartsWith(firstBytes, kSeparator)) return false;
    const std::size_t lineEnd = firstBytes.find(LineEndsOf(firstBytes).Break);
    if (lineEnd == std::string_view::npos) return false;
    const std::string_view second = firstBytes.substr(lineEnd + 1);
    std::size_t nameLength = 0;
    // A field name: printable ASCII other than ":", then ":".
    while (nameLength < second.size() && second[nameLength] > ' ' && second[nameLength] < 127 &&
           second[nameLength] != ':') {
        ++nameLength;
    }
    return nameLength > 0 && nameLength < second.size() && second[nameLength] == ':';
}

void IndexMboxInOrder(int fd,
                      const std::function<void(const MboxMessage& message, bool crLineEnds)>& found)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) ThrowSystemError("cannot read the mbox file");
    MboxIndexer(fd, static_cast<std::uint64_t>(status.st_size), found).Run();
}

MboxIndex IndexMbox(int fd)
{
    MboxIndex index;
    IndexMboxInOrder(fd, [&](const MboxMessage& message, bool crLineEnds) {
        index.Messages.push_back(message);
        index.CrLineEnds = crLineEnds;
    });
    return index;
}

}  // namespace source
