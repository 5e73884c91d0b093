#pragma once
// Remembers which connections have sent at least one message (a RETR or TOP whose reply went out):
// only their disconnect empties the maildrop, so a mail client's account test that logs in and
// quits leaves the folder for the real download. Any thread.

#include <mutex>
#include <unordered_set>

namespace pop3 {
class TIdPOP3ServerContext;
}

namespace app {

class DownloadTracker {
public:
    void MarkSent(const pop3::TIdPOP3ServerContext& connection);
    // Whether the connection sent a message; forgets it.
    bool TakeSent(const pop3::TIdPOP3ServerContext& connection);

private:
    std::mutex mutex_;
    std::unordered_set<const pop3::TIdPOP3ServerContext*> sent_;  // guarded by mutex_
};

}  // namespace app
