#pragma once
// A small line server on the real transport for the transport tests. It records every event in
// order, answers each command line with "+OK " and the line, and knows a few commands that provoke
// the ways a connection can end.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "net/tcp_server.h"

namespace transporttest {

// Event names in the order they were raised, from any thread.
class EventLog {
public:
    void Add(const std::string& event);
    std::vector<std::string> Events() const;
    // Waits (at most 10 s) until the log holds the event; false on time-out.
    bool WaitFor(const std::string& event) const;
    // Waits (at most 10 s) until the log holds count copies of the event; false on time-out.
    bool WaitForCount(const std::string& event, std::size_t count) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;  // guarded by mutex_
};

// Lets a handler wait until the test opens it.
class Gate {
public:
    void Open();
    void Wait();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;  // guarded by mutex_
};

// Commands: QUIT replies and closes; FAIL replies, then throws; BIG writes 64 MiB in one reply;
// WAIT blocks on the gate, then replies; AUTH marks the client logged in; WIDE writes non-ASCII text through the 7-bit writer; EXACT
// writes the same bytes as they stand; LIST writes a response list. Anything else is echoed.
// OnException is recorded as "exception:<message>|open" or "|closed", after the state of the socket
// at that moment.
class RecordingServer : public net::TIdCustomTCPServer {
public:
    static constexpr std::size_t BigReplySize = 64 * 1024 * 1024;

    RecordingServer();
    ~RecordingServer() override;

    EventLog log;
    Gate gate;
    bool failOnConnect = false;     // set while inactive
    bool closeOnConnect = false;    // set while inactive
    bool failOnDisconnect = false;  // set while inactive

protected:
    void SendGreeting(net::TIdContext& context) override;
    void DoCommandLine(net::TIdContext& context, const std::string& line) override;
};

// What the process holds now, from /proc/self.
std::size_t CountThreads();
std::size_t CountOpenFiles();

}  // namespace transporttest
