#pragma once
// The mailboxes being served, with the flags their messages have now: the archive's, then those
// clients store, which Save keeps in the mailbox's UID list where it has one (the mail files are
// never written). Made on the window's thread, then shared read-only by connection threads; only
// the flags change, under a lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "delivery/entry_opener.h"
#include "imap/flags.h"
#include "imap/mailbox.h"

namespace imap {

class MailboxStore {
public:
    // opener: how the messages are opened to be sent; it must outlive the store. The mailboxes'
    // flags are the store's from then on (Flags).
    explicit MailboxStore(std::vector<Mailbox> mailboxes,
                          delivery::EntryOpener& opener = delivery::OpenerWithoutCache());

    // Any thread.
    delivery::EntryOpener& Opener() const { return opener_; }
    const std::vector<Mailbox>& Mailboxes() const { return mailboxes_; }
    // The mailbox called name (a first level "INBOX" in any case); nothing when there is none.
    std::optional<std::size_t> Find(const std::string& name) const;
    std::uint32_t UidValidity(std::size_t mailbox) const { return mailboxes_[mailbox].UidValidity; }
    std::uint32_t UidNext(std::size_t mailbox) const { return mailboxes_[mailbox].UidNext; }
    std::uint32_t Uid(std::size_t mailbox, std::size_t message) const
    {
        return mailboxes_[mailbox].Uids[message];
    }
    // The highest UID in use, which "*" of a UID set stands for.
    std::uint32_t LastUid(std::size_t mailbox) const;
    std::size_t Count(std::size_t mailbox) const { return mailboxes_[mailbox].Count(); }

    // The first call for a mailbox adds the flags of its messages that keep them in their header
    // (mbox) or property list (.emlx), where a client stored none, reading each once; later calls
    // return at once. Asked between messages, stopping ends the reading: false then, and the next
    // call reads the mailbox again.
    bool ReadHeaderFlags(std::size_t mailbox, const std::function<bool()>& stopping);
    FlagSet Flags(std::size_t mailbox, std::size_t message) const;
    // In memory at once, for every session; kept across runs by Save.
    void SetFlags(std::size_t mailbox, std::size_t message, FlagSet flags);
    // Keeps the flags set since the last Save in the mailbox's UID list. Throws base::SystemError
    // when the list cannot be written (the flags stay in memory).
    void Save(std::size_t mailbox);
    std::size_t UnseenCount(std::size_t mailbox) const;
    // The number of the first message without \Seen; nothing when every one has it.
    std::optional<std::size_t> FirstUnseen(std::size_t mailbox) const;

private:
    static std::vector<std::vector<FlagSet>> TakeFlags(std::vector<Mailbox>& mailboxes);
    MailboxStore(std::vector<std::vector<FlagSet>> flags, std::vector<Mailbox>&& mailboxes,
                 delivery::EntryOpener& opener);

    const std::vector<Mailbox> mailboxes_;  // their Flags moved to flags_
    delivery::EntryOpener& opener_;
    std::unique_ptr<std::mutex[]> headerReading_;  // one per mailbox
    std::unique_ptr<bool[]> headersRead_;          // each guarded by its headerReading_
    std::mutex saveMutex_;
    mutable std::mutex flagsMutex_;
    // With flagsMutex_ held: a message's flags become flags, the mailbox's unseen count with them.
    void Change(std::size_t mailbox, std::size_t message, FlagSet flags);

    std::vector<std::vector<FlagSet>> flags_;                              // guarded by flagsMutex_
    std::vector<std::size_t> unseen_;  // per mailbox, the messages without \Seen; guarded by flagsMutex_
    std::vector<std::vector<std::pair<std::uint32_t, FlagSet>>> unsaved_;  // guarded by flagsMutex_
};

}  // namespace imap
