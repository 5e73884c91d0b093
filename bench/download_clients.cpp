#include "bench/download_clients.h"

#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/event_loop_wait.h"
#include "bench/pop3_download_client.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhases = 2;  // all logged in; all downloaded

// Records when each phase of the barrier completed.
struct PhaseClock {
    std::array<Clock::time_point, kPhases>* Times;
    int* Phase;
    void operator()() noexcept { (*Times)[static_cast<std::size_t>((*Phase)++)] = Clock::now(); }
};

using PhaseBarrier = std::barrier<PhaseClock>;

struct ClientResult {
    std::uint64_t Bytes = 0;
    std::exception_ptr Failure;
};

void RetrieveAll(Pop3DownloadClient& client, const Download& download, ClientResult& result)
{
    for (int number = 1; number <= download.Messages; ++number) {
        const std::size_t bytes = client.Retrieve(number);
        if (bytes != download.ReplyBytes)
            throw std::runtime_error("RETR " + std::to_string(number) + ": " + std::to_string(bytes) +
                                     " bytes, expected " + std::to_string(download.ReplyBytes));
        result.Bytes += bytes;
    }
}

void RunClient(const Download& download, PhaseBarrier& barrier, ClientResult& result)
{
    int arrived = 0;
    try {
        Pop3DownloadClient client(download.Port);
        client.LogIn(download.User, download.Password);
        barrier.arrive_and_wait();
        ++arrived;
        RetrieveAll(client, download, result);
        barrier.arrive_and_wait();
        ++arrived;
        client.Quit();
    } catch (...) {
        result.Failure = std::current_exception();
        // Leaves the barrier, so the other clients do not wait for this one.
        if (arrived < kPhases) barrier.arrive_and_drop();
    }
}

}  // namespace

DownloadFigures DownloadAll(const Download& download)
{
    std::array<Clock::time_point, kPhases> times{};
    int phase = 0;
    PhaseBarrier barrier(download.Clients, PhaseClock{&times, &phase});
    std::vector<ClientResult> results(static_cast<std::size_t>(download.Clients));
    std::atomic<int> ended{0};
    {
        std::vector<std::jthread> clients;
        for (ClientResult& result : results) {
            clients.emplace_back([&, slot = &result] {
                RunClient(download, barrier, *slot);
                ++ended;
            });
        }
        RunEventLoopUntil([&] { return ended == download.Clients; });
    }
    DownloadFigures figures;
    for (const ClientResult& result : results) {
        if (result.Failure) std::rethrow_exception(result.Failure);
        figures.Bytes += result.Bytes;
    }
    figures.Seconds = std::chrono::duration<double>(times[1] - times[0]).count();
    figures.Retrievals = static_cast<std::int64_t>(download.Clients) * download.Messages;
    return figures;
}

double MessagesPerSecond(const DownloadFigures& figures)
{
    return static_cast<double>(figures.Retrievals) / figures.Seconds;
}

double MiBPerSecond(const DownloadFigures& figures)
{
    return static_cast<double>(figures.Bytes) / (1024.0 * 1024.0) / figures.Seconds;
}

void PrintSide(const char* name, const DownloadFigures& figures)
{
    std::printf("  %-18s %8.0f messages/s %8.1f MiB/s  (%.3f s)\n", name,
                MessagesPerSecond(figures), MiBPerSecond(figures), figures.Seconds);
}

}  // namespace bench
