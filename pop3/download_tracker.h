#pragma once
// Remembers which connections have sent at least one message (a RETR or TOP whose reply went out):
// only their disconnect empties the maildrop, so a mail client's account test that logs in and
// quits leaves the folder for the real download. Any thread.

#include <mutex>
#include <unordered_set>

namespace pop3 {

class TIdPOP3ServerContext;

class DownloadTracker {
public:
    // The connection's thread. Takes the shared lock once per connection, not once per message.
    void MarkSent(TIdPOP3ServerContext& connection);
    // Whether the connection sent a message; forgets it.
    bool TakeSent(const TIdPOP3ServerContext& connection);

private:
    std::mutex mutex_;
    std::unordered_set<const TIdPOP3ServerContext*> sent_;  // guarded by mutex_
};

}  // namespace pop3
