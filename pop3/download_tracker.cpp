#include "pop3/download_tracker.h"

#include "pop3/context.h"

namespace pop3 {

void DownloadTracker::MarkSent(pop3::TIdPOP3ServerContext& connection)
{
    if (connection.SentMessage) return;
    std::lock_guard lock(mutex_);
    sent_.insert(&connection);
    connection.SentMessage = true;
}

bool DownloadTracker::TakeSent(const pop3::TIdPOP3ServerContext& connection)
{
    std::lock_guard lock(mutex_);
    return sent_.erase(&connection) > 0;
}

}  // namespace pop3
