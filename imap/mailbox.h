#pragma once
// The mailboxes the IMAP service offers: each a name path below the searched folder ("INBOX" for
// the folder itself, "Customers/2019" below it) and its entries in UID order, with their UIDs and
// flags. The entries stay in the message list they came from, which every mailbox shares; a
// mailbox keeps a few bytes a message: where each is in the list, its UID and its flags.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "imap/flags.h"
#include "source/message_entry.h"

namespace imap {

inline constexpr std::string_view kInbox = "INBOX";

class UidList;

using EntryList = std::shared_ptr<const std::vector<source::MessageEntry>>;

struct Mailbox {
    std::string Name;  // UTF-8, "/" between the levels
    EntryList Listed;                   // the entries of every mailbox
    std::vector<std::uint32_t> Places;  // one per entry, in UID order: where it is in Listed
    std::vector<std::uint32_t> Uids;    // one per entry, ascending
    std::uint32_t UidValidity = 1;
    std::uint32_t UidNext = 1;
    std::vector<FlagSet> Flags;  // one per entry: the archive's, or what a client stored
    std::vector<bool> Stored;    // one per entry: whether its flags are what a client stored
    // Where flags a client stores are kept; none: they last while the bridge runs.
    std::shared_ptr<const UidList> Kept;
    // Whether an entry may keep flags apart from its file's name, which the first SELECT reads.
    bool FlagsApart = false;

    std::size_t Count() const { return Places.size(); }
    const source::MessageEntry& Entry(std::size_t message) const { return (*Listed)[Places[message]]; }
};

// The same for the same entries' unique-ids in the same order, in every run; never 0 (31 bits,
// as some clients keep it signed).
std::uint32_t UidValidityOf(const Mailbox& mailbox);

// name with a first level of "inbox" in any case spelled "INBOX": that name is the same in every
// case, so a folder called "Inbox" at the top is the INBOX and its sub-folders lie below it.
std::string CanonicalMailboxName(std::string_view name);

// The mailbox an entry's source names (source::MessageSource::MailboxPath): "INBOX" for the
// top, canonical.
std::string MailboxNameOf(std::string_view mailboxPath);

// Pure. Each mailbox with the places (0 to count - 1) of its entries in their order, entry n lying
// where mailboxPathOf(n) names it; INBOX first, empty when nothing lies in it (a client always
// opens it), the others by name, with the folders of emptyFolders (canonical names) that hold
// nothing among them.
struct MailboxPlan {
    std::string Name;
    std::vector<std::uint32_t> Entries;
};
std::vector<MailboxPlan> MailboxTree(std::size_t count,
                                     const std::function<std::string(std::size_t)>& mailboxPathOf,
                                     const std::set<std::string>& emptyFolders = {});

// The mailboxes of a message list's entries, each where its source names it, message n with UID
// n and the flags of its archive; they share entries. Any thread.
std::vector<Mailbox> MailboxesOf(EntryList entries);
// The same for entries handed over.
std::vector<Mailbox> MailboxesOf(std::vector<source::MessageEntry> entries);

}  // namespace imap
