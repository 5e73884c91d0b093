#include "source/message_list.h"

#include <stdexcept>

#include "source/folder_scan.h"

namespace source {

void MessageList::Clear()
{
    const std::lock_guard lock(mutex_);
    paths_.clear();
    maildropSize_ = 0;
}

void MessageList::Append(std::string path)
{
    const std::lock_guard lock(mutex_);
    paths_.push_back(std::move(path));
}

void MessageList::SetMaildropSize(std::int64_t size)
{
    const std::lock_guard lock(mutex_);
    maildropSize_ = size;
}

int MessageList::Count() const
{
    const std::lock_guard lock(mutex_);
    return static_cast<int>(paths_.size());
}

std::int64_t MessageList::MaildropSize() const
{
    const std::lock_guard lock(mutex_);
    return maildropSize_;
}

std::string MessageList::Path(int index) const
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= paths_.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return paths_[static_cast<std::size_t>(index)];
}

std::vector<std::string> MessageList::Snapshot() const
{
    const std::lock_guard lock(mutex_);
    return paths_;
}

MessageList::Contents MessageList::Read() const
{
    const std::lock_guard lock(mutex_);
    return {paths_, maildropSize_};
}

// Sizes are read from a snapshot so that connection threads are not held while every file is opened.
std::int64_t MessageList::GetListTotalSize() const
{
    std::int64_t total = 0;
    for (const std::string& path : Snapshot()) total += GetFileSize64(path);
    return total;
}

}  // namespace source
