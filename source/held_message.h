#pragma once
// The kinds whose message is built whole in memory from its file (converted, or with parts put
// back). Building is apart from reading, so that the bridge can build ahead of the client and keep
// what it built; the built message is then handed out in pieces like a file's.

#include <memory>
#include <string>

#include "source/message_source.h"

namespace source {

// A message built in memory; shared, never changed once built.
struct BuiltMessage {
    FileStamp Stamp;      // of the file as it was opened for the build
    std::string Bytes;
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
    // Reads the file and builds its message. Throws MessageReadError.
    virtual std::shared_ptr<const BuiltMessage> Build() const = 0;
    // Builds anew and reads what was built.
    std::unique_ptr<MessageReader> Open() const final;
    // Whether built still is what the file holds: the file has the size and time it had then.
    bool IsCurrent(const BuiltMessage& built) const;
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
    std::string Problem() const override { return message_->Problem; }

private:
    std::shared_ptr<const BuiltMessage> message_;
    std::size_t position_ = 0;
};

}  // namespace source
