#include "bridge/search_job.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "delivery/entry_kinds.h"
#include "base/join.h"
#include "source/folder_scan.h"

namespace app {
namespace {

// Progress reaches the window at most this often, so a fast check does not flood its event loop.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// Entries are checked on this many threads at once: one thread turns large files into wire lines
// several times slower than the cache gives their bytes.
constexpr std::size_t kCheckThreads = 4;

std::size_t CheckThreadCount(std::size_t entries)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({kCheckThreads, cores, entries}));
}

// The check of every path, in list order, made on a few threads; nothing once stop is requested.
// progress(checked) runs on the calling thread at most every kProgressInterval.
std::optional<std::vector<delivery::CheckedEntry>> CheckInOrder(
    const Sources& paths, const std::string& folder, std::size_t builtBudget, std::stop_token stop,
    const std::function<void(int)>& progress)
{
    // Each slot is written by the one thread that took its index, and read after the join.
    std::vector<delivery::CheckedEntry> checked(paths.size());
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
    const auto markDone = [&](delivery::CheckedEntry& entry) {
        const std::lock_guard lock(mutex);
        if (entry.Built.Message) {
            const std::uint64_t size = entry.Built.Message->Text.Size();
            if (entry.Built.Message->Text.InMemory() && builtBytes + size <= builtBudget) {
                builtBytes += size;
            } else {
                entry.Built = {};
            }
        }
        if (++doneCount == paths.size()) allChecked.notify_all();
    };
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < CheckThreadCount(paths.size()); ++t) {
        workers.emplace_back([&] {
            while (const std::optional<std::size_t> i = takeIndex()) {
                checked[*i] = delivery::CheckEntry(paths[*i], folder, stop);
                markDone(checked[*i]);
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
    Sources sources;
    try {
        sources = delivery::ListEntries(request_.Folder, request_.FileType, request_.Recursive, stop);
    } catch (const std::exception& error) {
        Deliver([failed = callbacks_.Failed, message = std::string(error.what())] { failed(message); });
        return;
    }
    if (stop.stop_requested()) return;
    Deliver([listed = callbacks_.Listed, sources] { listed(sources); });
    Check(sources, stop);
}

void SearchJob::Check(const Sources& sources, std::stop_token stop)
{
    const int total = static_cast<int>(sources.size());
    std::optional<std::vector<delivery::CheckedEntry>> checked =
        CheckInOrder(sources, request_.Folder, request_.BuiltBudget, stop, [&](int done) {
            Deliver([checking = callbacks_.Checking, done, total] { checking(done, total); });
        });
    if (!checked) return;
    SearchOutcome outcome;
    ProblemCounter problems(outcome);
    // What each entry holds is let go as it is taken, so that millions of entries are not held
    // twice over.
    outcome.Served.reserve(checked->size());
    for (delivery::CheckedEntry& entry : *checked) {
        const std::vector<std::string> found = std::move(entry.Problems);
        if (!found.empty())
            problems.Add({entry.Entry.Path(), base::Joined(found, "; "), !entry.Readable, entry.Found});
        if (!entry.Readable) continue;
        if (entry.Built.Message) outcome.Built.push_back(std::move(entry.Built));
        outcome.Served.push_back(std::move(entry.Entry));
    }
    checked.reset();
    problems.Finish();
    delivery::MakeUniqueIdsUnique(outcome.Served);
    Deliver([finished = callbacks_.Finished, outcome = std::move(outcome)]() mutable {
        finished(std::move(outcome));
    });
}

}  // namespace app
