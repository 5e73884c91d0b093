#include "bridge/search_job.h"

#include <QMetaObject>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "delivery/entry_kinds.h"
#include "base/join.h"
#include "source/folder_scan.h"

namespace app {
namespace {

// Progress reaches the window at most this often, so a fast check does not flood its event loop.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// Entries are checked on this many threads at once: one thread turns large files into wire lines
// several times slower than the cache gives their bytes.
constexpr std::size_t kCheckThreads = 8;

std::size_t CheckThreadCount()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kCheckThreads);
}

// What the check of every listed entry found, in list order: the entries, and apart from them what
// the few that were left out, had problems or were built hold besides, so that a million entries
// are held once, not once checked and again served.
struct CheckedList {
    std::vector<source::MessageEntry> Entries;
    std::vector<std::uint8_t> Readable;  // of each entry: 0 where it is left out
    std::vector<std::pair<std::size_t, delivery::CheckedEntry>> Remarks;  // by index, in no order
};

// Memory straight from the system for each allocation, given back to it when freed: the heap would
// keep freed chunks resident for later, beside the vector built from them.
template <typename T>
struct MappedAllocator {
    using value_type = T;

    MappedAllocator() = default;
    template <typename U>
    explicit MappedAllocator(const MappedAllocator<U>&)
    {
    }

    T* allocate(std::size_t count)
    {
        void* memory = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t count) { ::munmap(memory, count * sizeof(T)); }

    bool operator==(const MappedAllocator&) const = default;
};

// The checked entries while the list grows, in chunks allocated apart, so that growing never moves
// them and putting them in one vector at the end frees each chunk as it goes: no more than one
// chunk is ever held twice.
class EntryChunks {
public:
    // Makes room for the entries up to size.
    void Grow(std::size_t size)
    {
        while (size_ < size) {
            if (chunks_.empty() || chunks_.back().size() == kChunkEntries) {
                chunks_.emplace_back();
                chunks_.back().reserve(kChunkEntries);
            }
            chunks_.back().emplace_back();
            ++size_;
        }
    }

    source::MessageEntry& operator[](std::size_t index)
    {
        return chunks_[index / kChunkEntries][index % kChunkEntries];
    }

    std::vector<source::MessageEntry> TakeAll()
    {
        std::vector<source::MessageEntry> all;
        all.reserve(size_);
        for (Chunk& chunk : chunks_) {
            std::move(chunk.begin(), chunk.end(), std::back_inserter(all));
            Chunk().swap(chunk);
        }
        chunks_.clear();
        size_ = 0;
        return all;
    }

private:
    static constexpr std::size_t kChunkEntries = std::size_t{1} << 14;
    using Chunk = std::vector<source::MessageEntry, MappedAllocator<source::MessageEntry>>;
    std::vector<Chunk> chunks_;
    std::size_t size_ = 0;
};

// Lists the request's entries and checks them in list order on a few threads while the listing
// goes on: an mbox's messages are read as the index has just read their pages, so a file larger
// than the cache is read once. listed(entries) runs once the listing ends; progress(checked,
// total) at most every kProgressInterval after that; both on the calling thread. Nothing once stop
// is requested; throws what the listing throws.
std::optional<CheckedList> ListAndCheck(
    const SearchRequest& request, std::stop_token stop,
    const std::function<void(std::shared_ptr<const Sources>)>& listed,
    const std::function<void(int, int)>& progress)
{
    std::mutex mutex;
    std::condition_variable_any workToTake;
    std::condition_variable_any allChecked;
    // All guarded by mutex. The slots grow as the listing hands entries over.
    const auto paths = std::make_shared<Sources>();
    EntryChunks entries;
    std::vector<std::uint8_t> readable;
    std::vector<std::pair<std::size_t, delivery::CheckedEntry>> remarks;
    std::size_t nextIndex = 0;
    std::size_t doneCount = 0;
    bool listingEnded = false;
    bool listingFailed = false;
    std::uint64_t builtBytes = 0;  // of the built messages kept so far
    const delivery::HandOver handOver = [&](Sources& found) {
        if (found.empty()) return;
        {
            const std::lock_guard lock(mutex);
            for (auto& source : found) paths->push_back(std::move(source));
            entries.Grow(paths->size());
            readable.resize(paths->size());
        }
        found.clear();
        workToTake.notify_all();
    };
    const auto take = [&]() -> std::optional<std::pair<std::size_t, Sources::value_type>> {
        std::unique_lock lock(mutex);
        workToTake.wait(lock, stop, [&] { return nextIndex < paths->size() || listingEnded; });
        if (stop.stop_requested() || listingFailed || nextIndex == paths->size())
            return std::nullopt;
        const std::size_t index = nextIndex++;
        return std::pair{index, (*paths)[index]};
    };
    // What the check built is kept only within the budget, so that a large folder is not held
    // in memory whole.
    const auto markDone = [&](std::size_t index, delivery::CheckedEntry& entry) {
        const std::lock_guard lock(mutex);
        if (entry.Built.Message) {
            const std::uint64_t size = entry.Built.Message->Text.Size();
            if (entry.Built.Message->Text.InMemory() && builtBytes + size <= request.BuiltBudget) {
                builtBytes += size;
            } else {
                entry.Built = {};
            }
        }
        entries[index] = std::move(entry.Entry);
        readable[index] = entry.Readable;
        if (!entry.Readable || !entry.Problems.empty() || entry.Built.Message)
            remarks.emplace_back(index, std::move(entry));
        if (++doneCount == paths->size() && listingEnded) allChecked.notify_all();
    };
    const auto endListing = [&](bool failed) {
        {
            const std::lock_guard lock(mutex);
            listingEnded = true;
            listingFailed = failed;
        }
        workToTake.notify_all();
    };
    // Last, so that the workers end before what they use.
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < CheckThreadCount(); ++t) {
        workers.emplace_back([&] {
            while (auto next = take()) {
                delivery::CheckedEntry entry =
                    delivery::CheckEntry(next->second, request.Folder, stop);
                markDone(next->first, entry);
            }
        });
    }
    try {
        Sources rest = delivery::ListEntries(request.Folder, request.FileType, request.Recursive,
                                             stop, handOver);
        handOver(rest);
    } catch (...) {
        endListing(true);
        throw;
    }
    endListing(false);
    if (stop.stop_requested()) return std::nullopt;
    listed(paths);
    const auto allDone = [&] { return doneCount == paths->size(); };
    std::unique_lock lock(mutex);
    while (!allChecked.wait_for(lock, stop, kProgressInterval, allDone)) {
        if (stop.stop_requested()) return std::nullopt;  // the workers end after their entry
        progress(static_cast<int>(doneCount), static_cast<int>(paths->size()));
    }
    return CheckedList{entries.TakeAll(), std::move(readable), std::move(remarks)};
}

// Lists the first few entries of each problem in an outcome and counts the others.
class ProblemCounter {
public:
    explicit ProblemCounter(SearchOutcome& outcome) : outcome_(outcome) {}

    void Add(EntryProblem problem)
    {
        const std::int64_t seen = ++totals_[{problem.Reason, problem.LeftOut, problem.Found}];
        if (seen <= SearchOutcome::kListedPerProblem)
            outcome_.Problems.push_back(std::move(problem));
    }

    void Finish()
    {
        for (const auto& [problem, total] : totals_) {
            const auto& [reason, leftOut, found] = problem;
            if (total > SearchOutcome::kListedPerProblem)
                outcome_.Unlisted.push_back({reason, leftOut, found, total});
        }
    }

private:
    SearchOutcome& outcome_;
    std::map<std::tuple<std::string, bool, delivery::Finding>, std::int64_t> totals_;
};

// What the search found, from the check of its entries; checked is let go before the unique-ids
// are made unique, so that the entries are not held twice.
SearchOutcome OutcomeOf(std::optional<CheckedList> checked)
{
    SearchOutcome outcome;
    ProblemCounter problems(outcome);
    std::ranges::sort(checked->Remarks, {}, [](const auto& remark) { return remark.first; });
    auto remark = checked->Remarks.begin();
    // The entries left out are taken away in place: the served ones are never copied.
    std::vector<source::MessageEntry>& entries = checked->Entries;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool readable = checked->Readable[i] != 0;
        if (remark != checked->Remarks.end() && remark->first == i) {
            delivery::CheckedEntry& entry = remark->second;
            if (!entry.Problems.empty())
                problems.Add({entries[i].Path(), base::Joined(entry.Problems, "; "), !readable,
                              entry.Found});
            if (readable && entry.Built.Message) outcome.Built.push_back(std::move(entry.Built));
            ++remark;
        }
        if (!readable) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    outcome.Served = std::move(entries);
    checked.reset();
    problems.Finish();
    delivery::MakeUniqueIdsUnique(outcome.Served);
    return outcome;
}

}  // namespace

SearchJob::SearchJob(EffectQueue& deliveries, SearchRequest request, SearchCallbacks callbacks)
    : deliveries_(deliveries),
      request_(std::move(request)),
      callbacks_(std::move(callbacks)),
      thread_([this](std::stop_token stop) { Run(stop); })
{
}

SearchJob::~SearchJob()
{
    thread_.request_stop();
    thread_.join();
}

void SearchJob::Deliver(std::function<void()> call)
{
    const std::stop_token stop = thread_.get_stop_token();
    // The stop is asked for on the window's thread, which is also where the call runs, so a call
    // that finds no stop requested belongs to the job the window still has. Each call holds its
    // own copy of its callback, so it may end the job.
    deliveries_.Post([stop, call = std::move(call)] {
        if (!stop.stop_requested()) call();
    });
}

void SearchJob::Run(std::stop_token stop)
{
    std::optional<CheckedList> checked;
    try {
        checked = ListAndCheck(
            request_, stop,
            [&](std::shared_ptr<const Sources> sources) {
                Deliver([listed = callbacks_.Listed, sources] { listed(sources); });
            },
            [&](int done, int total) {
                Deliver([checking = callbacks_.Checking, done, total] { checking(done, total); });
            });
    } catch (const std::exception& error) {
        Deliver([failed = callbacks_.Failed, message = std::string(error.what())] { failed(message); });
        return;
    }
    if (!checked) return;
    Deliver([finished = callbacks_.Finished, outcome = OutcomeOf(std::move(checked))]() mutable {
        finished(std::move(outcome));
    });
}

}  // namespace app
