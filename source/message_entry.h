#pragma once
// One entry of the message list: its source, and what the check before serving found out once,
// so that answering LIST, STAT and UIDL opens no file.

#include <cstdint>
#include <memory>
#include <string>

#include "source/message_source.h"

namespace source {

struct MessageEntry {
    std::shared_ptr<const MessageSource> Source;
    // The octets RETR sends between its status line and the final ".", dot-stuffing removed;
    // -1 until the check has read the entry.
    std::int64_t Size = -1;
    // The same on every connection and in every run while the file is unchanged.
    std::string UniqueId;

    const std::string& Path() const { return Source->Path(); }
};

}  // namespace source
