/*
 * Runs a server on a free loopback port that notes what happens on its connections as strings in
 * an event log, and answers a few fixed commands that make it fail, block or send special output.
 * Connection threads append to the log while a test copies it or waits for an entry, so the log
 * guards its state with a mutex. The gate works the other way round: a command blocks on it until
 * the test opens it. Thread and descriptor counts come from /proc, for comparison before and after
 * a test.
 */
#include "tests/net/transport_recording_server.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "net/errors.h"
#include "tests/support/loopback_client.h"

namespace transporttest {
namespace {

// Bounds each wait for an event, so that a missing one makes the wait return false instead of
// hanging the test.
constexpr auto WaitLimit = std::chrono::seconds(10);

std::size_t CountEntries(const char* folder)
{
    const std::filesystem::directory_iterator entries(folder);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

}  // namespace

void EventLog::Add(const std::string& event)
{
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_all();
}

// Returns a copy taken under the lock, so the caller can walk through it while connections go on
// logging.
std::vector<std::string> EventLog::Events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

bool EventLog::WaitFor(const std::string& event) const { return WaitForCount(event, 1); }

// Events logged before the call count too, as the condition is tested before the first sleep. The
// text must match a whole entry, and more than count matches also satisfy it.
bool EventLog::WaitForCount(const std::string& event, std::size_t count) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, WaitLimit, [&] {
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event)) >= count;
    });
}

void Gate::Open()
{
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

// Nothing here closes the gate again, so a Wait that comes after Open returns at once.
void Gate::Wait()
{
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
}

RecordingServer::RecordingServer()
{
    SetDefaultPort(testsupport::FreePort());
    // The event is logged before the handler fails or disconnects, so it is there in those cases
    // too.
    OnConnect = [this](net::TIdContext& context) {
        log.Add("connect");
        if (failOnConnect) throw net::EIdException("connect refused by the handler");
        if (closeOnConnect) context.Connection().Disconnect();
    };
    OnDisconnect = [this](net::TIdContext&) {
        log.Add("disconnect");
        if (failOnDisconnect) throw net::EIdException("disconnect handler failed");
    };
    OnException = [this](net::TIdContext& context, const std::exception& error) {
        const char* socketState = context.Connection().Connected() ? "|open" : "|closed";
        log.Add(std::string("exception:") + error.what() + socketState);
    };
}

// The handlers use this object's log, which is destroyed before the base class part, so the server
// is stopped while the log still exists.
RecordingServer::~RecordingServer() { SetActive(false); }

void RecordingServer::SendGreeting(net::TIdContext& context)
{
    context.Connection().WriteReply({"+OK ready"});
    log.Add("greeting");
}

void RecordingServer::DoCommandLine(net::TIdContext& context, const std::string& line)
{
    // Logged before any reply, so a client that has read the reply can rely on the line being in
    // the log.
    log.Add("line:" + line);
    net::TIdTCPConnection& connection = context.Connection();
    if (line == "QUIT") {
        connection.WriteReply({"+OK bye"});
        connection.Disconnect();
    } else if (line == "FAIL") {
        connection.WriteReply({"+OK sent"});
        throw net::EIdException("handler failed after its reply");
    } else if (line == "BIG") {
        connection.WriteExact(std::string(BigReplySize, 'x'));
    } else if (line == "WAIT") {
        // Lets a test wait until this handler is about to block before it goes on.
        log.Add("waiting");
        gate.Wait();
        connection.WriteReply({"+OK waited"});
    } else if (line == "AUTH") {
        context.MarkAuthenticated();
        connection.WriteReply({"+OK logged in"});
    } else if (line == "WIDE") {
        connection.WriteReply({"caf\xC3\xA9 \xF0\x9F\x98\x80", "\xE2\x82\xAC"});
    } else if (line == "EXACT") {
        connection.WriteExact("caf\xC3\xA9 \xF0\x9F\x98\x80\r\n");
    } else if (line == "LIST") {
        connection.WriteReply({"+OK list follows"});
        connection.WriteResponse({".hidden", "plain", "", ".", "caf\xC3\xA9"});
    } else {
        connection.WriteReply({"+OK " + line});
    }
}

std::size_t CountThreads()
{
    // A sanitizer starts a helper thread of its own with the first thread of the process: start one
    // before the first count so that counts before and after a test compare like with like.
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    return CountEntries("/proc/self/task");
}

// The listing holds a descriptor open on the folder and counts it as well, so only differences
// between two counts are meaningful.
std::size_t CountOpenFiles() { return CountEntries("/proc/self/fd"); }

}  // namespace transporttest
