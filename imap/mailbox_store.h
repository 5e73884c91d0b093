#pragma once
// The mailboxes being served, each with its UIDVALIDITY and the flags its messages have been given
// while the service runs (kept in memory only; the files are never written). Made on the
// window's thread, then shared read-only by connection threads; only the flags change, under a
// lock.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "imap/flags.h"
#include "imap/mailbox.h"

namespace imap {

class MailboxStore {
public:
    explicit MailboxStore(std::vector<Mailbox> mailboxes);

    // Any thread.
    const std::vector<Mailbox>& Mailboxes() const { return mailboxes_; }
    // The mailbox called name (a first level "INBOX" in any case); nothing when there is none.
    std::optional<std::size_t> Find(const std::string& name) const;
    std::uint32_t UidValidity(std::size_t mailbox) const { return uidValidities_[mailbox]; }
    std::size_t Count(std::size_t mailbox) const { return mailboxes_[mailbox].Entries.size(); }

    FlagSet Flags(std::size_t mailbox, std::size_t message) const;
    void SetFlags(std::size_t mailbox, std::size_t message, FlagSet flags);
    std::size_t UnseenCount(std::size_t mailbox) const;
    // The number of the first message without \Seen; nothing when every one has it.
    std::optional<std::size_t> FirstUnseen(std::size_t mailbox) const;

private:
    const std::vector<Mailbox> mailboxes_;
    const std::vector<std::uint32_t> uidValidities_;
    mutable std::mutex flagsMutex_;
    std::vector<std::vector<FlagSet>> flags_;  // guarded by flagsMutex_
};

}  // namespace imap
