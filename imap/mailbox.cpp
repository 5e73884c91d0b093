#include "imap/mailbox.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "imap/message_key.h"

namespace imap {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string RelativePathOf(const std::string& path, const std::string& folder)
{
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(
            std::filesystem::path(folder).lexically_normal());
    const std::string text = relative.generic_string();
    if (text.empty() || text.starts_with("..")) return std::filesystem::path(path).filename();
    return text;
}

}  // namespace

std::uint32_t UidValidityOf(const std::vector<source::MessageEntry>& entries)
{
    // FNV-1a: fixed by its definition, so the value outlives any library's hash.
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (const source::MessageEntry& entry : entries) {
        for (const char c : entry.UniqueId) mix(static_cast<unsigned char>(c));
        mix(0);
    }
    hash &= 0x7fffffffu;
    return hash == 0 ? 1 : hash;
}

std::string CanonicalMailboxName(std::string_view name)
{
    const std::size_t slash = name.find('/');
    if (!EqualNoCase(name.substr(0, slash), kInbox)) return std::string(name);
    return std::string(kInbox) +
           std::string(slash == std::string_view::npos ? std::string_view() : name.substr(slash));
}

std::string MailboxNameOf(const EntryPlace& place)
{
    std::string path = place.RelativePath;
    if (place.FileHoldsMany) {
        if (EndsWithNoCase(path, ".mbox")) path.resize(path.size() - 5);
        return path.empty() ? std::string(kInbox) : CanonicalMailboxName(path);
    }
    const std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    for (const std::string_view maildirPart : {"cur", "new"}) {
        const std::size_t last = folder.rfind('/');
        const std::string_view leaf = last == std::string::npos
                                          ? std::string_view(folder)
                                          : std::string_view(folder).substr(last + 1);
        if (leaf != maildirPart) continue;
        folder.resize(last == std::string::npos ? 0 : last);
        break;
    }
    return folder.empty() ? std::string(kInbox) : CanonicalMailboxName(folder);
}

std::vector<MailboxPlan> MailboxTree(const std::vector<EntryPlace>& places,
                                     const std::set<std::string>& emptyFolders)
{
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < places.size(); ++i) byName[MailboxNameOf(places[i])].push_back(i);
    for (const std::string& folder : emptyFolders) byName.try_emplace(folder);
    std::vector<MailboxPlan> plans{{std::string(kInbox), {}}};
    if (const auto inbox = byName.find(std::string(kInbox)); inbox != byName.end()) {
        plans.front().Entries = std::move(inbox->second);
        byName.erase(inbox);
    }
    for (auto& [name, indices] : byName) plans.push_back({name, std::move(indices)});
    return plans;
}

std::vector<Mailbox> MailboxesOf(const std::vector<source::MessageEntry>& entries,
                                 const std::string& searchedFolder)
{
    std::vector<EntryPlace> places;
    places.reserve(entries.size());
    std::set<const std::vector<std::string>*> filesSeen;
    std::set<std::string> emptyFolders;
    for (const source::MessageEntry& entry : entries) {
        const std::shared_ptr<const std::vector<std::string>> folders = entry.Source->FileMailboxes();
        if (folders && filesSeen.insert(folders.get()).second) {
            for (const std::string& folder : *folders) emptyFolders.insert(CanonicalMailboxName(folder));
        }
        if (std::string path = entry.Source->MailboxPath(); !path.empty())
            places.push_back({std::move(path), true});
        else
            places.push_back({RelativePathOf(entry.Path(), searchedFolder),
                              !entry.Source->PlaceInFile().empty()});
    }
    std::vector<Mailbox> mailboxes;
    for (const MailboxPlan& plan : MailboxTree(places, emptyFolders)) {
        Mailbox& mailbox = mailboxes.emplace_back();
        mailbox.Name = plan.Name;
        for (const std::size_t index : plan.Entries) {
            mailbox.Entries.push_back(entries[index]);
            mailbox.Uids.push_back(static_cast<std::uint32_t>(mailbox.Entries.size()));
            mailbox.Flags.push_back(ArchiveFlagsOf(entries[index]));
            mailbox.Stored.push_back(false);
        }
        mailbox.UidValidity = UidValidityOf(mailbox.Entries);
        mailbox.UidNext = static_cast<std::uint32_t>(mailbox.Entries.size()) + 1;
    }
    return mailboxes;
}

}  // namespace imap
