/*
 * Hands out a built message in pieces and tells whether it still matches its file; Open builds
 * afresh each time rather than reusing an earlier build.
 */
#include "source/held_message.h"

#include <algorithm>

#include "source/message_file.h"

namespace source {

std::unique_ptr<MessageReader> HeldMessageSource::Open() const
{
    return std::make_unique<HeldMessageReader>(Build(kBuiltInMemory));
}

bool HeldMessageSource::IsCurrent(const BuiltMessage& built) const
{
    // front() below needs at least one entry.
    if (built.Identity.empty()) return false;
    try {
        return MessageFile(place_).Identity() == built.Identity.front();
    } catch (const MessageReadError&) {
        return false;
    }
}

bool HeldMessageReader::ReadPiece(std::string& out)
{
    const BuiltText& text = message_->Text;
    if (position_ >= text.Size()) return false;
    // The minimum is taken in 64 bits, before narrowing could cut a large remainder.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kMessagePiece, text.Size() - position_));
    const std::size_t before = out.size();
    out.resize(before + length);
    const std::size_t filled = text.ReadAt(position_, {out.data() + before, length});
    out.resize(before + filled);
    // Bytes already read stay in out, but position_ does not move.
    if (filled < length) throw MessageReadError("the temporary file became shorter");
    position_ += filled;
    return true;
}

}  // namespace source
