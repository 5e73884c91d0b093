#pragma once
// The message list: the listed source file paths in list order (message n is entry n-1), and
// MaildropSize, the octet total computed at the end of each search.
//
// Changed only on the window's thread; read on connection threads. Every read takes the lock, so it
// sees the list wholly before or wholly after a change.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace source {

class MessageList {
public:
    // The list and MaildropSize as they stood together at one moment.
    struct Contents {
        std::vector<std::string> Paths;
        std::int64_t MaildropSize = 0;
    };

    // Window thread only.
    void Clear();                          // empties the list and sets MaildropSize to 0
    void Append(std::string path);
    void SetMaildropSize(std::int64_t size);

    // Any thread.
    int Count() const;
    std::int64_t MaildropSize() const;
    // Entry at index (from 0); throws std::out_of_range "List index out of bounds (index)".
    std::string Path(int index) const;
    std::vector<std::string> Snapshot() const;
    Contents Read() const;
    // 0 plus GetFileSize64 of every entry in list order (-1 for each file that cannot be opened).
    std::int64_t GetListTotalSize() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;  // guarded by mutex_
    std::int64_t maildropSize_ = 0;   // guarded by mutex_
};

}  // namespace source
