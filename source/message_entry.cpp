/*
 * Keeps with an entry the files its message was read from, and holds a newly opened message
 * against them. The first file sits in the entry itself; further files and the unchanged record
 * sit in a shared block that both setters replace through ChangeRare. OpenAsChecked compares the
 * rebuilt identity with the reader's.
 */
#include "source/message_entry.h"

#include <utility>

namespace source {

// A million entries are held at once; what they take each is most of the bridge's memory.
static_assert(sizeof(void*) != 8 || sizeof(MessageEntry) <= 128);

MessageIdentity MessageEntry::Identity() const
{
    MessageIdentity identity;
    if (!hasFirstFile_) return identity;
    identity.push_back(firstFile_);
    if (rare_) {
        for (const FileIdentity& file : rare_->MoreFiles) identity.push_back(file);
    }
    return identity;
}

void MessageEntry::SetIdentity(const MessageIdentity& identity)
{
    hasFirstFile_ = !identity.empty();
    firstFile_ = hasFirstFile_ ? identity.front() : FileIdentity{};
    // Runs for a single file too, so that further files from an earlier call are dropped.
    ChangeRare([&](Rare& rare) {
        rare.MoreFiles.clear();
        for (std::size_t i = 1; i < identity.size(); ++i) rare.MoreFiles.push_back(identity[i]);
    });
}

void MessageEntry::SetUnchanged(std::optional<UnchangedText> unchanged)
{
    ChangeRare([&](Rare& rare) { rare.Unchanged = std::move(unchanged); });
}

void MessageEntry::ChangeRare(const std::function<void(Rare&)>& change)
{
    // Works on a copy, since copies of the entry may share the old block; a block left with
    // nothing in it becomes null again.
    Rare rare = rare_ ? *rare_ : Rare{};
    change(rare);
    rare_ = rare.MoreFiles.empty() && !rare.Unchanged
                ? nullptr
                : std::make_shared<const Rare>(std::move(rare));
}

std::unique_ptr<MessageReader> OpenAsChecked(
    const MessageEntry& entry, const std::function<std::unique_ptr<MessageReader>()>& open)
{
    std::unique_ptr<MessageReader> reader;
    try {
        reader = open();
    } catch (const LinkRefusedError&) {
        // The check read no link there, or it would not have listed the message.
        if (entry.Identity().empty()) throw;
        throw MessageReadError(std::string(kChangedAfterCheck));
    }
    const MessageIdentity checked = entry.Identity();
    // An entry without an identity has nothing to compare, so its reader is returned as opened.
    if (!checked.empty() && reader->Identity() != checked)
        throw MessageReadError(std::string(kChangedAfterCheck));
    return reader;
}

}  // namespace source
