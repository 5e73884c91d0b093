/*
 * Sorts a flat list of archive entries into mailboxes and gives each its UIDs, flags and
 * UIDVALIDITY. MailboxTree does the grouping on numbers and names alone; MailboxesOf feeds it the
 * entries' paths and the folders named by their files, then fills a Mailbox from each plan. The
 * mailboxes share one entry list and keep only places in it. UIDs follow from position, so
 * UidValidityOf hashes the entries' ids in order to show when that numbering has changed.
 */
#include "imap/mailbox.h"

#include <map>

#include "base/ascii.h"
#include "imap/message_key.h"

namespace imap {

std::uint32_t UidValidityOf(const Mailbox& mailbox)
{
    // FNV-1a: fixed by its definition, so the value outlives any library's hash.
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (std::size_t i = 0; i < mailbox.Count(); ++i) {
        for (const char c : mailbox.Entry(i).UniqueId) mix(static_cast<unsigned char>(c));
        // The zero marks where an id ends; without it the ids "ab", "c" and "a", "bc" would hash
        // alike.
        mix(0);
    }
    // Keeps the value within 31 bits, and 0 becomes 1 because IMAP requires a nonzero UIDVALIDITY.
    // An empty mailbox gets 18652613.
    hash &= 0x7fffffffu;
    return hash == 0 ? 1 : hash;
}

// Only the part before the first slash is compared and respelled; the rest keeps its case, and a
// later component that matches kInbox is left as it is.
std::string CanonicalMailboxName(std::string_view name)
{
    const std::size_t slash = name.find('/');
    if (!base::EqualsIgnoringAsciiCase(name.substr(0, slash), kInbox)) return std::string(name);
    return std::string(kInbox) +
           std::string(slash == std::string_view::npos ? std::string_view() : name.substr(slash));
}

std::string MailboxNameOf(std::string_view mailboxPath)
{
    return mailboxPath.empty() ? std::string(kInbox) : CanonicalMailboxName(mailboxPath);
}

std::vector<MailboxPlan> MailboxTree(std::size_t count,
                                     const std::function<std::string(std::size_t)>& mailboxPathOf,
                                     const std::set<std::string>& emptyFolders)
{
    // The entries of one folder lie together: a name is made once for each run of them, and each
    // mailbox's places are counted before they are kept, so that a million entries cost their
    // places alone.
    struct Run {
        std::size_t First = 0;
        std::size_t Mailbox = 0;
    };
    // The map sorts by name, while the numbers count up as names appear and index sizes and
    // planOf.
    std::map<std::string, std::size_t> numbers;  // by name, in the order names were met
    std::vector<std::size_t> sizes;
    std::vector<Run> runs;
    std::string lastPath;
    const auto numberOf = [&](std::string name) {
        const auto [found, added] = numbers.try_emplace(std::move(name), sizes.size());
        if (added) sizes.push_back(0);
        return found->second;
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::string path = mailboxPathOf(i);
        // The first entry needs the empty check, since its path may be empty just as lastPath is.
        // For paths A, A, B, A the runs start at 0, 2 and 3, with sizes 3 for A and 1 for B.
        if (runs.empty() || path != lastPath) {
            runs.push_back({i, numberOf(MailboxNameOf(path))});
            lastPath = std::move(path);
        }
        ++sizes[runs.back().Mailbox];
    }
    // Adds folders without entries at size 0; one that already has entries keeps its number and
    // count.
    for (const std::string& folder : emptyFolders) numberOf(folder);
    // The inbox is plan 0 even when nothing lies in it. planOf starts as zeros, so the inbox's
    // number already points there when the loop skips it.
    std::vector<MailboxPlan> plans{{std::string(kInbox), {}}};
    std::vector<std::size_t> planOf(sizes.size());
    for (const auto& [name, number] : numbers) {
        if (name == kInbox) continue;
        planOf[number] = plans.size();
        plans.push_back({name, {}});
    }
    for (std::size_t number = 0; number < sizes.size(); ++number)
        plans[planOf[number]].Entries.reserve(sizes[number]);
    // A run ends where the next begins, and the last one at count. Runs are taken in order, so
    // each mailbox's places ascend: A gets 0, 1, 3 and B gets 2.
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const std::size_t end = run + 1 < runs.size() ? runs[run + 1].First : count;
        std::vector<std::uint32_t>& places = plans[planOf[runs[run].Mailbox]].Entries;
        for (std::size_t i = runs[run].First; i < end; ++i) places.push_back(static_cast<std::uint32_t>(i));
    }
    return plans;
}

std::vector<Mailbox> MailboxesOf(EntryList listed)
{
    const std::vector<source::MessageEntry>& entries = *listed;
    std::set<const std::vector<std::string>*> filesSeen;
    std::set<std::string> emptyFolders;
    for (const source::MessageEntry& entry : entries) {
        const std::shared_ptr<const std::vector<std::string>> folders = entry.Source->FileMailboxes();
        // A folder list already met at the same address is passed over, so entries that share one
        // do not repeat its names.
        if (folders && filesSeen.insert(folders.get()).second) {
            for (const std::string& folder : *folders) emptyFolders.insert(CanonicalMailboxName(folder));
        }
    }
    std::vector<Mailbox> mailboxes;
    for (MailboxPlan& plan : MailboxTree(
             entries.size(), [&entries](std::size_t i) { return entries[i].Source->MailboxPath(); },
             emptyFolders)) {
        Mailbox& mailbox = mailboxes.emplace_back();
        mailbox.Name = std::move(plan.Name);
        mailbox.Listed = listed;
        mailbox.Places = std::move(plan.Entries);
        const std::size_t count = mailbox.Places.size();
        mailbox.Uids.reserve(count);
        mailbox.Flags.reserve(count);
        for (const std::uint32_t place : mailbox.Places) {
            // UIDs run from 1 in list order: three entries get 1, 2 and 3, and UidNext becomes 4.
            mailbox.Uids.push_back(static_cast<std::uint32_t>(mailbox.Uids.size()) + 1);
            mailbox.Flags.push_back(ArchiveFlagsOf(entries[place]));
            mailbox.FlagsApart = mailbox.FlagsApart || KeepsFlagsApart(entries[place]);
        }
        mailbox.Stored.assign(count, false);
        // Must follow the filling of Listed and Places, because the hash reads the entries through
        // the mailbox.
        mailbox.UidValidity = UidValidityOf(mailbox);
        mailbox.UidNext = static_cast<std::uint32_t>(count) + 1;
    }
    return mailboxes;
}

std::vector<Mailbox> MailboxesOf(std::vector<source::MessageEntry> entries)
{
    return MailboxesOf(std::make_shared<const std::vector<source::MessageEntry>>(std::move(entries)));
}

}  // namespace imap
