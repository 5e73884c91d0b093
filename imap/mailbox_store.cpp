/*
 * Holds the flags of the served messages and a count of unseen ones per mailbox, both addressed by
 * index. The constructor takes the flags out of the mailboxes, ReadHeaderFlags adds those found in
 * the mail files, and SetFlags replaces them and queues the change, which Save later hands to the
 * mailbox's UID list. Flags, counts and queues are guarded by flagsMutex_, which is taken last,
 * inside headerReading_ or saveMutex_, and is not held while files are read or the list is stored.
 */
#include "imap/mailbox_store.h"

#include <algorithm>
#include <utility>

#include "imap/message_key.h"
#include "imap/message_text.h"
#include "imap/uid_list.h"

namespace imap {
namespace {

// The flags an mbox message's header gives; none when it cannot be read (SELECT does not fail
// for it: FETCH tells why the message cannot be read).
FlagSet HeaderFlagsOf(delivery::EntryOpener& opener, const source::MessageEntry& entry)
{
    constexpr std::size_t kLongestHeader = 256 * 1024;
    std::string header;
    try {
        // The search covers all that has been gathered, so an empty line split between two pieces
        // is still found. Body text that came with the last piece does no harm, as FlagsOfHeader
        // stops at the empty line.
        ReadMessageText(opener, entry, [&header](std::string_view piece) {
            header += piece;
            return header.find("\r\n\r\n") == std::string::npos && header.size() < kLongestHeader;
        });
    } catch (const source::MessageReadError&) {
        return 0;
    }
    return FlagsOfHeader(header);
}

}  // namespace

bool MailboxStore::ReadHeaderFlags(std::size_t mailbox, const std::function<bool()>& stopping)
{
    // Sessions selecting the mailbox meanwhile wait for the one reading it.
    std::lock_guard reading(headerReading_[mailbox]);
    if (headersRead_[mailbox]) return true;
    const Mailbox& box = mailboxes_[mailbox];
    for (std::size_t i = 0; i < box.Count(); ++i) {
        // What a client stored outranks the archive; adding the archive's flags would bring back
        // ones the client removed.
        if (box.Stored[i]) continue;
        const source::MessageEntry& entry = box.Entry(i);
        FlagSet flags = 0;
        if (const auto marks = entry.Source->Marks(entry.Identity()))
            flags = FlagsOfMarks(*marks);
        else if (FlagsInHeader(entry))
            flags = HeaderFlagsOf(opener_, entry);
        else if (FlagsInPropertyList(entry))
            flags = PropertyListFlagsOf(entry);
        else
            continue;
        {
            // Locked for the change alone, after the file was read, so other sessions can use the
            // flags during slow reads.
            std::lock_guard lock(flagsMutex_);
            Change(mailbox, i, flags_[mailbox][i] | flags);
        }
        if (stopping()) return false;
    }
    // Set only after a whole pass, as an interrupted one leaves later messages unread.
    headersRead_[mailbox] = true;
    return true;
}

// The flags the store keeps, taken from the mailboxes so that a message's flags are held once.
std::vector<std::vector<FlagSet>> MailboxStore::TakeFlags(std::vector<Mailbox>& mailboxes)
{
    std::vector<std::vector<FlagSet>> flags;
    for (Mailbox& mailbox : mailboxes) flags.push_back(std::exchange(mailbox.Flags, {}));
    return flags;
}

// The order in which the arguments are evaluated does not matter: the private constructor takes
// the mailboxes by rvalue reference, so nothing is moved from them until TakeFlags has run. Taken
// by value, they could be emptied first.
MailboxStore::MailboxStore(std::vector<Mailbox> mailboxes, delivery::EntryOpener& opener)
    : MailboxStore(TakeFlags(mailboxes), std::move(mailboxes), opener)
{
}

// mailboxes_ is declared first and so initialised first; the later members take their sizes from
// it, as the parameter has been moved from by then.
MailboxStore::MailboxStore(std::vector<std::vector<FlagSet>> flags, std::vector<Mailbox>&& mailboxes,
                           delivery::EntryOpener& opener)
    : mailboxes_(std::move(mailboxes)),
      opener_(opener),
      headerReading_(std::make_unique<std::mutex[]>(mailboxes_.size())),
      headersRead_(std::make_unique<bool[]>(mailboxes_.size())),
      flags_(std::move(flags)),
      unsaved_(mailboxes_.size())
{
    // A mailbox of files that keep their flags in their names alone has none to read.
    for (std::size_t i = 0; i < mailboxes_.size(); ++i) headersRead_[i] = !mailboxes_[i].FlagsApart;
    for (const std::vector<FlagSet>& messages : flags_) {
        unseen_.push_back(static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(), [](FlagSet f) { return (f & kSeen) == 0; })));
    }
}

void MailboxStore::Change(std::size_t mailbox, std::size_t message, FlagSet flags)
{
    FlagSet& now = flags_[mailbox][message];
    if ((now & kSeen) != (flags & kSeen)) {
        if (flags & kSeen)
            --unseen_[mailbox];
        else
            ++unseen_[mailbox];
    }
    now = flags;
}

std::uint32_t MailboxStore::LastUid(std::size_t mailbox) const
{
    const std::vector<std::uint32_t>& uids = mailboxes_[mailbox].Uids;
    // An empty mailbox has no highest UID, so the one before UidNext stands in: 0 when UidNext is
    // 1.
    return uids.empty() ? mailboxes_[mailbox].UidNext - 1 : uids.back();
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
    if (flags_[mailbox][message] == flags) return;
    Change(mailbox, message, flags);
    // Queued in order, so a message changed twice is there twice, the newest flags last. Without a
    // list nothing is queued, as Save could not store it.
    if (mailboxes_[mailbox].Kept) unsaved_[mailbox].emplace_back(Uid(mailbox, message), flags);
}

void MailboxStore::Save(std::size_t mailbox)
{
    // One save at a time, so that a later change never reaches the list before an earlier one.
    std::lock_guard saving(saveMutex_);
    std::vector<std::pair<std::uint32_t, FlagSet>> unsaved;
    {
        std::lock_guard lock(flagsMutex_);
        unsaved.swap(unsaved_[mailbox]);
    }
    // This also keeps Save from using Kept where it is null, since SetFlags queues nothing for
    // such a mailbox.
    if (unsaved.empty()) return;
    try {
        mailboxes_[mailbox].Kept->Store(unsaved);
    } catch (...) {
        std::lock_guard lock(flagsMutex_);
        // Put back in front of what was queued during the failed Store, so that the next Save
        // still hands over the older changes first.
        unsaved_[mailbox].insert(unsaved_[mailbox].begin(), unsaved.begin(), unsaved.end());
        throw;
    }
}

std::size_t MailboxStore::UnseenCount(std::size_t mailbox) const
{
    std::lock_guard lock(flagsMutex_);
    return unseen_[mailbox];
}

std::optional<std::size_t> MailboxStore::FirstUnseen(std::size_t mailbox) const
{
    std::lock_guard lock(flagsMutex_);
    const auto& flags = flags_[mailbox];
    const auto first =
        std::find_if(flags.begin(), flags.end(), [](FlagSet f) { return (f & kSeen) == 0; });
    if (first == flags.end()) return std::nullopt;
    // Messages are indexed from 0 here but numbered from 1 for clients.
    return static_cast<std::size_t>(first - flags.begin()) + 1;
}

}  // namespace imap
