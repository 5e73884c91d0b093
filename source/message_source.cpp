#include "source/message_source.h"

namespace source {

// An entry that names no place of its own (one that could not be read) is served at the top.
std::string MessageSource::MailboxPath() const
{
    return {};
}

}  // namespace source

namespace source {

MessageIdentity::MessageIdentity(std::initializer_list<FileIdentity> files)
{
    for (const FileIdentity& file : files) push_back(file);
}

MessageIdentity::MessageIdentity(const MessageIdentity& other)
    : first_(other.first_),
      more_(other.more_ ? std::make_unique<std::vector<FileIdentity>>(*other.more_) : nullptr),
      hasFirst_(other.hasFirst_)
{
}

MessageIdentity& MessageIdentity::operator=(const MessageIdentity& other)
{
    if (this != &other) *this = MessageIdentity(other);
    return *this;
}

void MessageIdentity::push_back(const FileIdentity& file)
{
    if (!hasFirst_) {
        first_ = file;
        hasFirst_ = true;
        return;
    }
    if (!more_) more_ = std::make_unique<std::vector<FileIdentity>>();
    more_->push_back(file);
}

bool operator==(const MessageIdentity& a, const MessageIdentity& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace source
