#pragma once
// What a listed message is, read from the message when the user asks: its Subject, From and Date
// for the line under the list, and its text for a preview. Nothing is kept per entry: each call
// opens the entry's source anew and reads only what it needs.

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "source/message_entry.h"

namespace app {

struct MessageSummary {
    QString Subject;         // decoded; empty when the header has none
    QString From;            // decoded, as "Name <address>"
    QDateTime Date;          // invalid when the header has none or it cannot be read
    std::int64_t Size = -1;  // the octets served, -1 while unchecked
};

// Any thread. Reads the header only; throws source::MessageReadError when the message cannot be
// read.
MessageSummary ReadMessageSummary(const source::MessageEntry& entry);

struct MessageText {
    QString Text;            // UTF-8, anything else shown as replacement characters
    bool Truncated = false;  // more follows than was read
};

// Any thread. The message's first limit bytes; throws source::MessageReadError.
MessageText ReadMessageText(const source::MessageEntry& entry, std::size_t limit);

}  // namespace app
