/*
 * Keeps the entries and their octet total in one block behind a shared pointer, and replaces the
 * whole block on a change. The mutex guards that pointer, so a Snapshot from Read outlives a later
 * Clear, Assign or Share. Separate calls to Count and Entry may see different lists; one Snapshot
 * stays the same.
 */
#include "source/message_list.h"

#include <algorithm>
#include <stdexcept>

namespace source {

MessageList::MessageList() : contents_(std::make_shared<Contents>()) {}

void MessageList::Clear()
{
    const std::lock_guard lock(mutex_);
    contents_ = std::make_shared<Contents>();
}

void MessageList::Assign(std::vector<MessageEntry> entries)
{
    auto contents = std::make_shared<Contents>();
    // An entry of size -1 counts as 0: sizes 500, -1 and 20 give 520.
    for (const MessageEntry& entry : entries) contents->MaildropSize += std::max<std::int64_t>(entry.Size, 0);
    contents->Entries = std::move(entries);
    const std::lock_guard lock(mutex_);
    contents_ = std::move(contents);
}

void MessageList::Share(Snapshot contents)
{
    const std::lock_guard lock(mutex_);
    contents_ = std::move(contents);
}

int MessageList::Count() const
{
    const std::lock_guard lock(mutex_);
    return static_cast<int>(contents_->Entries.size());
}

std::int64_t MessageList::MaildropSize() const
{
    const std::lock_guard lock(mutex_);
    return contents_->MaildropSize;
}

MessageEntry MessageList::Entry(int index) const
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= contents_->Entries.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return contents_->Entries[static_cast<std::size_t>(index)];
}

MessageList::Snapshot MessageList::Read() const
{
    const std::lock_guard lock(mutex_);
    return contents_;
}

std::vector<std::string> MessageList::Paths() const
{
    // The snapshot keeps the entries alive while the loop runs without the lock.
    const Snapshot contents = Read();
    std::vector<std::string> paths;
    paths.reserve(contents->Entries.size());
    for (const MessageEntry& entry : contents->Entries) paths.push_back(entry.Path());
    return paths;
}

}  // namespace source
