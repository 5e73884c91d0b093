#pragma once
// One entry of the message list: its source, and what the check before serving found out once,
// so that answering LIST, STAT and UIDL opens no file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "source/message_source.h"
#include "source/unique_id_text.h"

namespace source {

// Where the lines RETR sends for an entry are its file's bytes as they stand, but for the dots
// that dot-stuffing adds and a break after a last line that has none, so that the file itself can
// be sent; it holds while the file has the stamp it had when the check read it.
struct UnchangedText {
    // Smaller messages go out sooner read and sent in one write than as the file's own bytes.
    static constexpr std::uint64_t kSmallest = 64 * 1024;

    FileStamp Stamp;
    std::uint64_t Offset = 0;           // where the message begins in the file
    std::uint64_t Length = 0;           // of the message, in the file
    std::vector<std::uint64_t> DotsAt;  // offsets in the message of the lines that get a "."
    bool BreakAdded = false;            // the last line has no break of its own
};

struct MessageEntry {
    MessageEntry() = default;
    MessageEntry(std::shared_ptr<const MessageSource> source, std::int64_t size = -1,
                 UniqueIdText uniqueId = {})
        : Source(std::move(source)), Size(size), UniqueId(uniqueId)
    {
    }

    std::shared_ptr<const MessageSource> Source;
    // The octets RETR sends between its status line and the final ".", dot-stuffing removed;
    // -1 until the check has read the entry.
    std::int64_t Size = -1;
    // The same on every connection and in every run while the file is unchanged.
    UniqueIdText UniqueId;

    const std::string& Path() const { return Source->Path(); }
    // The files the check read the message from; empty until then.
    MessageIdentity Identity() const;
    // Where the check found it holds and the message is not small; else null.
    const UnchangedText* Unchanged() const
    {
        return rare_ && rare_->Unchanged ? &*rare_->Unchanged : nullptr;
    }

    // By the check, on the thread that holds the entry.
    void SetIdentity(const MessageIdentity& identity);
    void SetUnchanged(std::optional<UnchangedText> unchanged);

private:
    // What only a few entries hold, apart, so that a million entries hold one pointer for it.
    // Shared by an entry's copies; never changed once shared.
    struct Rare {
        std::vector<FileIdentity> MoreFiles;  // the files read after the first
        std::optional<UnchangedText> Unchanged;
    };
    void ChangeRare(const std::function<void(Rare&)>& change);

    bool hasFirstFile_ = false;  // next to UniqueId, in what would be its padding
    FileIdentity firstFile_;
    std::shared_ptr<const Rare> rare_;  // null where there is nothing rare
};

// Opens entry's message with open (its source's own opening, or one that serves what was built
// ahead) for sending, and makes sure it is what the check read: the same files, unchanged. Throws
// MessageReadError, with kChangedAfterCheck as its reason where they are not, or where a link now
// stands in the place of one. Any thread.
std::unique_ptr<MessageReader> OpenAsChecked(
    const MessageEntry& entry, const std::function<std::unique_ptr<MessageReader>()>& open);

}  // namespace source
