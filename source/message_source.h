#pragma once
// The seam every kind of listed entry serves through: a mail file, and each later kind (a
// converted Outlook message, a message inside an mbox, …), gives its message's bytes in pieces.
// Line breaks, dot-stuffing, TOP's rule and sending are done once, after this, for every kind.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace source {

// A message could not be opened or read; what() is the reason in plain words (no path).
class MessageReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a message is not sent: its file is no longer the one the check before serving read.
inline constexpr std::string_view kChangedAfterCheck = "it changed after the check";

// The file's place holds a link where the bridge goes no further: one that leads outside the
// searched folder, or any link where openat2 cannot be used.
class LinkRefusedError : public MessageReadError {
public:
    using MessageReadError::MessageReadError;
};

// A message is read in pieces of about this size, so that a large one is never held whole.
inline constexpr std::size_t kMessagePiece = 1024 * 1024;

// What the file holding a message was when it was opened; a message's unique-id is made from it.
struct FileStamp {
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Which file a message was read from, as it was when it was opened.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    // Zero for a file that may grow by appends and still hold the message as it was (an mbox).
    FileStamp Stamp;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The files a message is made of, in the order its reader opened them. The first is held inline:
// nearly every message is read from one file, and a million entries then make no allocation for
// theirs. A value; any thread.
class MessageIdentity {
public:
    MessageIdentity() = default;
    MessageIdentity(std::initializer_list<FileIdentity> files);
    MessageIdentity(const MessageIdentity& other);
    MessageIdentity(MessageIdentity&&) noexcept = default;
    MessageIdentity& operator=(const MessageIdentity& other);
    MessageIdentity& operator=(MessageIdentity&&) noexcept = default;
    ~MessageIdentity() = default;

    void push_back(const FileIdentity& file);
    bool empty() const { return !hasFirst_; }
    std::size_t size() const { return hasFirst_ ? 1 + (more_ ? more_->size() : 0) : 0; }
    const FileIdentity& front() const { return first_; }  // not on an empty identity
    // The file at index, below size().
    const FileIdentity& operator[](std::size_t index) const { return index == 0 ? first_ : (*more_)[index - 1]; }

    friend bool operator==(const MessageIdentity& a, const MessageIdentity& b);

private:
    FileIdentity first_;
    std::unique_ptr<std::vector<FileIdentity>> more_;  // the files after the first, where there are
    bool hasFirst_ = false;
};

// One opened message, read from its start. One thread at a time.
class MessageReader {
public:
    virtual ~MessageReader() = default;
    // Appends the next piece of the message to out; false once the message has ended, with
    // nothing appended. Throws MessageReadError.
    virtual bool ReadPiece(std::string& out) = 0;
    virtual FileStamp Stamp() const = 0;
    // Of the files the message is read from; nothing for a message read from no file.
    virtual MessageIdentity Identity() const { return {}; }
    // Why the message is not what the file holds (a file that could not be converted is served as
    // a note with the original attached); "" when it is.
    virtual std::string Problem() const { return {}; }
    // Once the message has been read to its end: where its bytes are the file's as they stand
    // (nothing decoded nor converted), the offset in the file at which they begin; else nothing.
    virtual std::optional<std::uint64_t> OffsetInFile() const { return std::nullopt; }
    // The open file, for a reader whose message can be the file's bytes as they stand; else -1.
    virtual int FileDescriptor() const { return -1; }
};

// The state an archive keeps for a message beside its text (Outlook's read, follow-up, replied and
// forwarded marks).
struct KeptMarks {
    bool Read = false;
    bool Answered = false;
    bool Flagged = false;
    bool Forwarded = false;
};

// One entry of the list: what it is and how its message is read. Immutable; any thread.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Throws MessageReadError when the message cannot be opened.
    virtual std::unique_ptr<MessageReader> Open() const = 0;
    // The file that holds the message, as listed.
    virtual const std::string& Path() const = 0;
    // What the list shows for it.
    virtual std::string Label() const { return Path(); }
    // What names this message within its file, "" when the file holds only this one; part of its
    // unique-id.
    virtual std::string PlaceInFile() const { return {}; }
    // Whether the unique-id follows the file's size and time: not for one of many messages in a
    // file that grows as mail is added.
    virtual bool IdentifiedByFileStamp() const { return true; }
    // The mailbox this entry is served in: folder names below the searched folder, joined with
    // '/', no leading '/'; empty for the top mailbox.
    virtual std::string MailboxPath() const;
    // The marks the archive keeps for the message apart from its text, taken only from the files
    // the check read (checked); nothing for a kind that keeps none, or when they cannot be read.
    // May read the file.
    virtual std::optional<KeptMarks> Marks(const MessageIdentity& checked) const
    {
        (void)checked;
        return std::nullopt;
    }
    // When the archive says the message was delivered (Unix time), for IMAP's INTERNALDATE;
    // nothing where only the message's own Date says when.
    virtual std::optional<std::int64_t> DeliveredAt() const { return std::nullopt; }
    // Every mailbox the entry's file holds, empty ones included, named as MailboxPath names
    // them; shared by the file's entries. Null for a kind whose file holds no folders.
    virtual std::shared_ptr<const std::vector<std::string>> FileMailboxes() const { return nullptr; }
};

}  // namespace source
