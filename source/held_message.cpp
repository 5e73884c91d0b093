#include "source/held_message.h"

#include <sys/stat.h>

#include <algorithm>

#include "source/message_file.h"

namespace source {

std::unique_ptr<MessageReader> HeldMessageSource::Open() const
{
    return std::make_unique<HeldMessageReader>(Build());
}

bool HeldMessageSource::IsCurrent(const BuiltMessage& built) const
{
    // A NUL would cut the path short and name another file.
    if (Path().find('\0') != std::string::npos) return false;
    struct stat status {};
    return ::stat(Path().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           StampOf(status) == built.Stamp;
}

bool HeldMessageReader::ReadPiece(std::string& out)
{
    const std::string& bytes = message_->Bytes;
    if (position_ >= bytes.size()) return false;
    const std::size_t length = std::min(kMessagePiece, bytes.size() - position_);
    out.append(bytes, position_, length);
    position_ += length;
    return true;
}

}  // namespace source
