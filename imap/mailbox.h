#pragma once
// The mailboxes the IMAP service offers: each a name path below the searched folder ("INBOX" for
// the folder itself, "Customers/2019" below it) and its entries in list order; message n has UID n.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source/message_entry.h"

namespace imap {

inline constexpr std::string_view kInbox = "INBOX";

struct Mailbox {
    std::string Name;  // UTF-8, "/" between the levels
    std::vector<source::MessageEntry> Entries;
};

// The same for the same entries' unique-ids in the same order, in every run; never 0 (31 bits,
// as some clients keep it signed).
std::uint32_t UidValidityOf(const std::vector<source::MessageEntry>& entries);

// name with a first level of "inbox" in any case spelled "INBOX": that name is the same in every
// case, so a folder called "Inbox" at the top is the INBOX and its sub-folders lie below it.
std::string CanonicalMailboxName(std::string_view name);

// Where an entry lies, for MailboxTree.
struct EntryPlace {
    std::string RelativePath;    // below the searched folder, "/" between the levels
    bool FileHoldsMany = false;  // an mbox: the file itself is the mailbox
};

// The mailbox an entry belongs to: the folder that holds it ("INBOX" for the searched folder),
// the Maildir above its cur/ or new/, or its mbox file without a ".mbox" extension; canonical.
std::string MailboxNameOf(const EntryPlace& place);

// Pure. Each mailbox with the indices (into places) of its entries in their order; INBOX first,
// empty when nothing lies in it (a client always opens it), the others by name.
struct MailboxPlan {
    std::string Name;
    std::vector<std::size_t> Entries;
};
std::vector<MailboxPlan> MailboxTree(const std::vector<EntryPlace>& places);

// The mailboxes of a message list's entries found below searchedFolder (an entry outside it goes
// to INBOX). Any thread.
std::vector<Mailbox> MailboxesOf(const std::vector<source::MessageEntry>& entries,
                                 const std::string& searchedFolder);

}  // namespace imap
