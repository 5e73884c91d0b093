#include "pop3/download_tracker.h"

namespace pop3 {

void DownloadTracker::MarkSent(const pop3::TIdPOP3ServerContext& connection)
{
    std::lock_guard lock(mutex_);
    sent_.insert(&connection);
}

bool DownloadTracker::TakeSent(const pop3::TIdPOP3ServerContext& connection)
{
    std::lock_guard lock(mutex_);
    return sent_.erase(&connection) > 0;
}

}  // namespace pop3
