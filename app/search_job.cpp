#include "app/search_job.h"

#include <QMetaObject>

#include <chrono>
#include <memory>

#include "app/entry_kinds.h"
#include "source/folder_scan.h"

namespace app {
namespace {

// Progress reaches the window at most this often, so a fast check does not flood its event loop.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

std::string Joined(const std::vector<std::string>& reasons)
{
    std::string text;
    for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
    return text;
}

}  // namespace

SearchJob::SearchJob(QObject& context, SearchRequest request, SearchCallbacks callbacks)
    : context_(context),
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
    QMetaObject::invokeMethod(&context_, [stop, call = std::move(call)] {
        if (!stop.stop_requested()) call();
    }, Qt::QueuedConnection);
}

void SearchJob::Run(std::stop_token stop)
{
    std::vector<std::string> paths;
    try {
        paths = source::ListSourceFiles(request_.Folder, request_.Mask, request_.Recursive, stop);
    } catch (const std::exception& error) {
        Deliver([failed = callbacks_.Failed, message = std::string(error.what())] { failed(message); });
        return;
    }
    if (stop.stop_requested()) return;
    Deliver([listed = callbacks_.Listed, paths] { listed(paths); });
    Check(paths, stop);
}

void SearchJob::Check(const std::vector<std::string>& paths, std::stop_token stop)
{
    SearchOutcome outcome;
    auto lastProgress = std::chrono::steady_clock::now();
    const int total = static_cast<int>(paths.size());
    for (int i = 0; i < total; ++i) {
        CheckedEntry checked =
            CheckEntry(SourceFor(paths[static_cast<std::size_t>(i)]), request_.Folder, stop);
        if (stop.stop_requested()) return;
        if (!checked.Problems.empty())
            outcome.Problems.push_back({checked.Entry.Path(), Joined(checked.Problems), !checked.Readable});
        if (checked.Readable) outcome.Served.push_back(std::move(checked.Entry));
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress >= kProgressInterval) {
            lastProgress = now;
            Deliver([checking = callbacks_.Checking, done = i + 1, total] { checking(done, total); });
        }
    }
    MakeUniqueIdsUnique(outcome.Served);
    Deliver([finished = callbacks_.Finished, outcome = std::move(outcome)]() mutable {
        finished(std::move(outcome));
    });
}

}  // namespace app
