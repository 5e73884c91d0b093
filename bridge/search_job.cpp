#include "bridge/search_job.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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

std::size_t CheckThreadCount(std::size_t entries)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({kCheckThreads, cores, entries}));
}

// What the check of every listed entry found, in list order: the entries, and apart from them what
// the few that were left out, had problems or were built hold besides, so that a million entries
// are held once, not once checked and again served.
struct CheckedList {
    std::vector<source::MessageEntry> Entries;
    std::vector<std::uint8_t> Readable;  // of each entry: 0 where it is left out
    std::vector<std::pair<std::size_t, delivery::CheckedEntry>> Remarks;  // by index, in no order
};

// The check of every path, in list order, made on a few threads; nothing once stop is requested.
// progress(checked) runs on the calling thread at most every kProgressInterval.
std::optional<CheckedList> CheckInOrder(const Sources& paths, const std::string& folder,
                                        std::size_t builtBudget, std::stop_token stop,
                                        const std::function<void(int)>& progress)
{
    // Each slot is written by the one thread that took its index, and read after the join.
    CheckedList checked{std::vector<source::MessageEntry>(paths.size()),
                        std::vector<std::uint8_t>(paths.size()),
                        {}};
    std::mutex mutex;
    std::condition_variable_any allChecked;
    std::size_t nextIndex = 0;  // guarded by mutex
    std::size_t doneCount = 0;  // guarded by mutex
    std::uint64_t builtBytes = 0;  // guarded by mutex: of the built messages kept so far
    const auto takeIndex = [&]() -> std::optional<std::size_t> {
        const std::lock_guard lock(mutex);
        if (stop.stop_requested() || nextIndex == paths.size()) return std::nullopt;
        return nextIndex++;
    };
    // What the check built is kept only within the budget, so that a large folder is not held
    // in memory whole.
    const auto markDone = [&](std::size_t index, delivery::CheckedEntry& entry) {
        const std::lock_guard lock(mutex);
        if (entry.Built.Message) {
            const std::uint64_t size = entry.Built.Message->Text.Size();
            if (entry.Built.Message->Text.InMemory() && builtBytes + size <= builtBudget) {
                builtBytes += size;
            } else {
                entry.Built = {};
            }
        }
        if (!entry.Readable || !entry.Problems.empty() || entry.Built.Message)
            checked.Remarks.emplace_back(index, std::move(entry));
        if (++doneCount == paths.size()) allChecked.notify_all();
    };
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < CheckThreadCount(paths.size()); ++t) {
        workers.emplace_back([&] {
            while (const std::optional<std::size_t> i = takeIndex()) {
                delivery::CheckedEntry entry = delivery::CheckEntry(paths[*i], folder, stop);
                checked.Entries[*i] = std::move(entry.Entry);
                checked.Readable[*i] = entry.Readable;
                markDone(*i, entry);
            }
        });
    }
    const auto allDone = [&] { return doneCount == paths.size(); };
    std::unique_lock lock(mutex);
    while (!allChecked.wait_for(lock, stop, kProgressInterval, allDone)) {
        if (stop.stop_requested()) return std::nullopt;  // the workers end after their entry
        progress(static_cast<int>(doneCount));
    }
    return checked;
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
    std::shared_ptr<const Sources> sources;
    try {
        sources = std::make_shared<const Sources>(
            delivery::ListEntries(request_.Folder, request_.FileType, request_.Recursive, stop));
    } catch (const std::exception& error) {
        Deliver([failed = callbacks_.Failed, message = std::string(error.what())] { failed(message); });
        return;
    }
    if (stop.stop_requested()) return;
    Deliver([listed = callbacks_.Listed, sources] { listed(sources); });
    Check(*sources, stop);
}

void SearchJob::Check(const Sources& sources, std::stop_token stop)
{
    const int total = static_cast<int>(sources.size());
    std::optional<CheckedList> checked =
        CheckInOrder(sources, request_.Folder, request_.BuiltBudget, stop, [&](int done) {
            Deliver([checking = callbacks_.Checking, done, total] { checking(done, total); });
        });
    if (!checked) return;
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
                problems.Add({entries[i].Path(), base::Joined(entry.Problems, "; "), !readable, entry.Found});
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
    Deliver([finished = callbacks_.Finished, outcome = std::move(outcome)]() mutable {
        finished(std::move(outcome));
    });
}

}  // namespace app
