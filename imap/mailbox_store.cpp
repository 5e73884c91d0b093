#include "imap/mailbox_store.h"

#include <algorithm>

namespace imap {
namespace {

std::vector<std::uint32_t> UidValiditiesOf(const std::vector<Mailbox>& mailboxes)
{
    std::vector<std::uint32_t> values;
    for (const Mailbox& mailbox : mailboxes) values.push_back(UidValidityOf(mailbox.Entries));
    return values;
}

}  // namespace

MailboxStore::MailboxStore(std::vector<Mailbox> mailboxes)
    : mailboxes_(std::move(mailboxes)), uidValidities_(UidValiditiesOf(mailboxes_))
{
    for (const Mailbox& mailbox : mailboxes_) flags_.emplace_back(mailbox.Entries.size(), 0);
}

std::optional<std::size_t> MailboxStore::Find(const std::string& name) const
{
    const std::string canonical = CanonicalMailboxName(name);
    for (std::size_t i = 0; i < mailboxes_.size(); ++i) {
        if (mailboxes_[i].Name == canonical) return i;
    }
    return std::nullopt;
}

FlagSet MailboxStore::Flags(std::size_t mailbox, std::size_t message) const
{
    std::lock_guard lock(flagsMutex_);
    return flags_[mailbox][message];
}

void MailboxStore::SetFlags(std::size_t mailbox, std::size_t message, FlagSet flags)
{
    std::lock_guard lock(flagsMutex_);
    flags_[mailbox][message] = flags;
}

std::size_t MailboxStore::UnseenCount(std::size_t mailbox) const
{
    std::lock_guard lock(flagsMutex_);
    const auto& flags = flags_[mailbox];
    return static_cast<std::size_t>(
        std::count_if(flags.begin(), flags.end(), [](FlagSet f) { return (f & kSeen) == 0; }));
}

std::optional<std::size_t> MailboxStore::FirstUnseen(std::size_t mailbox) const
{
    std::lock_guard lock(flagsMutex_);
    const auto& flags = flags_[mailbox];
    const auto first =
        std::find_if(flags.begin(), flags.end(), [](FlagSet f) { return (f & kSeen) == 0; });
    if (first == flags.end()) return std::nullopt;
    return static_cast<std::size_t>(first - flags.begin()) + 1;
}

}  // namespace imap
