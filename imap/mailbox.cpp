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
        mix(0);
    }
    hash &= 0x7fffffffu;
    return hash == 0 ? 1 : hash;
}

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

std::vector<MailboxPlan> MailboxTree(const std::vector<std::string>& mailboxPaths,
                                     const std::set<std::string>& emptyFolders)
{
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < mailboxPaths.size(); ++i) byName[MailboxNameOf(mailboxPaths[i])].push_back(i);
    for (const std::string& folder : emptyFolders) byName.try_emplace(folder);
    std::vector<MailboxPlan> plans{{std::string(kInbox), {}}};
    if (const auto inbox = byName.find(std::string(kInbox)); inbox != byName.end()) {
        plans.front().Entries = std::move(inbox->second);
        byName.erase(inbox);
    }
    for (auto& [name, indices] : byName) plans.push_back({name, std::move(indices)});
    return plans;
}

std::vector<Mailbox> MailboxesOf(EntryList listed)
{
    const std::vector<source::MessageEntry>& entries = *listed;
    std::vector<std::string> mailboxPaths;
    mailboxPaths.reserve(entries.size());
    std::set<const std::vector<std::string>*> filesSeen;
    std::set<std::string> emptyFolders;
    for (const source::MessageEntry& entry : entries) {
        mailboxPaths.push_back(entry.Source->MailboxPath());
        const std::shared_ptr<const std::vector<std::string>> folders = entry.Source->FileMailboxes();
        if (folders && filesSeen.insert(folders.get()).second) {
            for (const std::string& folder : *folders) emptyFolders.insert(CanonicalMailboxName(folder));
        }
    }
    std::vector<Mailbox> mailboxes;
    for (const MailboxPlan& plan : MailboxTree(mailboxPaths, emptyFolders)) {
        Mailbox& mailbox = mailboxes.emplace_back();
        mailbox.Name = plan.Name;
        mailbox.Listed = listed;
        const std::size_t count = plan.Entries.size();
        mailbox.Places.reserve(count);
        mailbox.Uids.reserve(count);
        mailbox.Flags.reserve(count);
        for (const std::size_t index : plan.Entries) {
            mailbox.Places.push_back(static_cast<std::uint32_t>(index));
            mailbox.Uids.push_back(static_cast<std::uint32_t>(mailbox.Places.size()));
            mailbox.Flags.push_back(ArchiveFlagsOf(entries[index]));
            mailbox.FlagsApart = mailbox.FlagsApart || KeepsFlagsApart(entries[index]);
        }
        mailbox.Stored.assign(count, false);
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
