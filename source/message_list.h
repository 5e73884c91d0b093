#pragma once
// The message list: the listed entries in list order (message n is entry n-1), and MaildropSize,
// the octet total of the checked entries.
//
// Changed only on the window's thread; read on connection threads. A read takes the lock only to
// share the current contents, which are never changed afterwards: a change makes new contents, so
// a reader sees the list wholly before or wholly after it, and a LIST of a large folder copies
// nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "source/message_entry.h"

namespace source {

class MessageList {
public:
    // The list and MaildropSize as they stood together at one moment.
    struct Contents {
        std::vector<MessageEntry> Entries;
        std::int64_t MaildropSize = 0;
    };
    using Snapshot = std::shared_ptr<const Contents>;

    MessageList();

    // Window thread only.
    void Clear();  // empties the list and sets MaildropSize to 0
    // The entries become these, and MaildropSize the sum of their sizes.
    void Assign(std::vector<MessageEntry> entries);
    // The contents become those of another list, shared rather than copied: a million entries
    // are held once however many lists show them.
    void Share(Snapshot contents);

    // Any thread.
    int Count() const;
    std::int64_t MaildropSize() const;
    // Entry at index (from 0); throws std::out_of_range "List index out of bounds (index)".
    MessageEntry Entry(int index) const;
    Snapshot Read() const;
    // The entries' paths in list order.
    std::vector<std::string> Paths() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Contents> contents_;  // guarded by mutex_; never changed once shared
};

}  // namespace source
