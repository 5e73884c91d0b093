#pragma once
// A TIdPOP3Server on a free loopback port whose event handlers serve a small fixed maildrop, the
// way the application's answers do, and record every event they see.
//
// Account: "alice" / "secret" (USER/PASS and APOP). Message 1 is plain ASCII; message 2 holds
// 8-bit letters and a line that begins with ".".

#include <mutex>
#include <string>
#include <vector>

#include "pop3/server.h"
#include "tests/support/loopback_client.h"

namespace enginetest {

inline const std::string kUser = "alice";
inline const std::string kPassword = "secret";

// The messages as stored, and as they go out after "+OK n octets" (dot-stuffed, with the ".").
const std::vector<std::string>& Messages();
std::string RetrWireText(int number);

class TestMaildrop {
public:
    TestMaildrop();
    ~TestMaildrop();

    // Binds every handler; tests may replace some before Activate.
    void BindHandlers();
    void Activate() { server.SetActive(true); }
    // Ends every connection and waits for its events, so that Events() is complete.
    void Deactivate() { server.SetActive(false); }

    // A client that has read the greeting into greeting.
    testsupport::LoopbackClient Connect(bool ipv6 = false);
    testsupport::LoopbackClient ConnectLoggedIn();

    void Record(std::string event);
    std::vector<std::string> Events() const;
    // The events that begin with prefix.
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const;

    pop3::TIdPOP3Server server;
    int port;
    std::string greeting;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;  // guarded by mutex_
};

// Sends line CR LF and reads the reply: one line, or as many lines as expected holds when given.
std::string Ask(testsupport::LoopbackClient& client, const std::string& line,
                std::size_t lines = 1);

// Lines sent and the exact bytes expected back for each, checked in order.
struct Exchange {
    std::string send;
    std::string expect;
};
void ExpectExchanges(testsupport::LoopbackClient& client, const std::vector<Exchange>& exchanges);

}  // namespace enginetest
