#include "source/held_message.h"

#include <algorithm>

namespace source {

bool HeldMessageReader::ReadPiece(std::string& out)
{
    if (position_ >= message_.size()) return false;
    const std::size_t length = std::min(kMessagePiece, message_.size() - position_);
    out.append(message_, position_, length);
    position_ += length;
    return true;
}

}  // namespace source
