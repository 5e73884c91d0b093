#include "source/message_source.h"

namespace source {

// An entry that names no place of its own (one that could not be read) is served at the top.
std::string MessageSource::MailboxPath() const
{
    return {};
}

}  // namespace source
