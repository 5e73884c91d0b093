#pragma once
// The kinds whose message is built whole in memory from its file (converted, or with parts put
// back). Building is apart from reading, so that the bridge can build ahead of the client and keep
// what it built; the built message is then handed out in pieces like a file's.

#include <memory>
#include <string>

#include "source/built_text.h"
#include "source/folder_root.h"
#include "source/message_source.h"

namespace source {

// A message built whole before the budget of built messages in memory is spent by one alone; a
// larger one is built to a temporary file.
inline constexpr std::size_t kBuiltInMemory = 64 * 1024 * 1024;

// A built message; shared, never changed once built.
struct BuiltMessage {
    FileStamp Stamp;           // of the file as it was opened for the build
    MessageIdentity Identity;  // of the files it was built from, its own file first
    BuiltText Text;
    std::string Problem;  // as MessageReader::Problem
};

class HeldMessageSource;

// A message built before it is asked for (by the check before serving), with its source.
struct PrebuiltMessage {
    std::shared_ptr<const HeldMessageSource> Source;
    std::shared_ptr<const BuiltMessage> Message;  // null when none was kept
};

// Immutable; any thread.
class HeldMessageSource : public MessageSource {
public:
    // place: where its own file is read from.
    explicit HeldMessageSource(FilePlace place) : place_(std::move(place)) {}

    // Reads the file and builds its message, in memory when it comes to at most inMemoryLimit
    // bytes. Throws MessageReadError.
    virtual std::shared_ptr<const BuiltMessage> Build(std::size_t inMemoryLimit) const = 0;
    // Builds anew and reads what was built.
    std::unique_ptr<MessageReader> Open() const final;
    // Whether built still is what its own file holds: the same file, with the size and time it
    // had then.
    bool IsCurrent(const BuiltMessage& built) const;
    // The folder that holds its file.
    std::string MailboxPath() const override { return place_.FolderPath(); }

protected:
    const FilePlace& Place() const { return place_; }

private:
    FilePlace place_;
};

// One thread at a time.
class HeldMessageReader : public MessageReader {
public:
    explicit HeldMessageReader(std::shared_ptr<const BuiltMessage> message)
        : message_(std::move(message))
    {
    }

    bool ReadPiece(std::string& out) override;
    FileStamp Stamp() const override { return message_->Stamp; }
    MessageIdentity Identity() const override { return message_->Identity; }
    std::string Problem() const override { return message_->Problem; }

private:
    std::shared_ptr<const BuiltMessage> message_;
    std::uint64_t position_ = 0;
};

}  // namespace source
