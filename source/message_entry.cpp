#include "source/message_entry.h"

namespace source {

std::unique_ptr<MessageReader> OpenAsChecked(const MessageEntry& entry,
                                             const std::function<std::unique_ptr<MessageReader>()>& open)
{
    std::unique_ptr<MessageReader> reader;
    try {
        reader = open();
    } catch (const LinkRefusedError&) {
        // The check read no link there, or it would not have listed the message.
        if (entry.Identity.empty()) throw;
        throw MessageReadError(std::string(kChangedAfterCheck));
    }
    if (!entry.Identity.empty() && reader->Identity() != entry.Identity)
        throw MessageReadError(std::string(kChangedAfterCheck));
    return reader;
}

}  // namespace source
