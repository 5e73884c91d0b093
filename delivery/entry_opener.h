#pragma once
// Opening an entry's message to send it, whichever service asks: every service opens through one
// opener, so a message that is built (a converted Outlook message) and kept is never built again
// for another service.

#include <memory>

#include "source/message_entry.h"

namespace delivery {

class EntryOpener {
public:
    virtual ~EntryOpener() = default;
    // Connection threads. The message the check read (source::OpenAsChecked). Throws
    // source::MessageReadError.
    virtual std::unique_ptr<source::MessageReader> Open(const source::MessageEntry& entry) = 0;
};

// Opens every entry from its source as it stands, keeping nothing: for a service run without a
// bridge (tests, tools). Any thread.
EntryOpener& OpenerWithoutCache();

}  // namespace delivery
