#pragma once
// A search on its own thread: the folder's listing, then the check of every listed entry. The
// window stays responsive and can abort at any moment; what the job finds reaches the window's
// thread through an effect queue that outlives the job.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "delivery/built_messages.h"
#include "bridge/effect_queue.h"
#include "delivery/entry_check.h"

namespace app {

struct SearchRequest {
    std::string Folder;
    std::string FileType;  // a key of delivery::FileTypes
    bool Recursive = false;
    // The most the check keeps of what it built, for the bridge to serve: the bridge's budget
    // of built messages (delivery::Delivery::BuiltBudget).
    std::size_t BuiltBudget = 0;
};

// One entry that the check found something wrong with.
struct EntryProblem {
    std::string Path;
    std::string Reason;
    bool LeftOut = false;
    delivery::Finding Found = delivery::Finding::Mail;
};

// The entries of one problem beyond those listed of it: counted, so that a folder of millions of
// alike entries is not listed entry by entry.
struct UnlistedProblems {
    std::string Reason;
    bool LeftOut = false;
    delivery::Finding Found = delivery::Finding::Mail;
    std::int64_t Total = 0;  // of the entries with this problem, the listed ones included
};

struct SearchOutcome {
    // Entries of one problem listed at most: enough to find them, few enough to read.
    static constexpr std::int64_t kListedPerProblem = 10;

    std::vector<source::MessageEntry> Served;
    // In list order, at most kListedPerProblem of each reason; the rest in Unlisted.
    std::vector<EntryProblem> Problems;
    std::vector<UnlistedProblems> Unlisted;
    // Messages the check built in memory, in list order and within delivery::BuiltMessages' default
    // budget, for the bridge to serve without building them again.
    std::vector<source::PrebuiltMessage> Built;
};

// The listed entries, before their check.
using Sources = std::vector<std::shared_ptr<const source::MessageSource>>;

struct SearchCallbacks {
    // The listed entries before their check, shared with the job, which checks them.
    std::function<void(std::shared_ptr<const Sources> listed)> Listed;
    std::function<void(int checked, int total)> Checking;
    std::function<void(SearchOutcome outcome)> Finished;
    std::function<void(std::string message)> Failed;  // the listing refused its arguments
};

class SearchJob {
public:
    // Window thread. The callbacks run on the thread that drains deliveries, never after the job
    // is destroyed; one of them may destroy it.
    SearchJob(EffectQueue& deliveries, SearchRequest request, SearchCallbacks callbacks);
    // Window thread: stops the job and waits for its thread.
    ~SearchJob();
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

private:
    void Run(std::stop_token stop);
    // Job thread: runs call on the deliveries' thread unless the job was stopped by then.
    void Deliver(std::function<void()> call);

    EffectQueue& deliveries_;
    const SearchRequest request_;
    const SearchCallbacks callbacks_;
    std::jthread thread_;  // last: it starts once everything else is made
};

}  // namespace app
