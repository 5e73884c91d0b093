#pragma once
// What Outlook keeps of a message's state beside its text: read (PR_MESSAGE_FLAGS), flagged for
// follow-up (PR_FLAG_STATUS), replied to or forwarded (PR_LAST_VERB_EXECUTED). Any thread.

#include <optional>
#include <string_view>

#include "msg/property_store.h"

namespace msg {

struct OutlookMarks {
    bool Read = false;
    bool Answered = false;
    bool Flagged = false;
    bool Forwarded = false;

    friend bool operator==(const OutlookMarks&, const OutlookMarks&) = default;
};

OutlookMarks MarksOf(const PropertyStore& message);

// The marks of a .msg file's message; nothing when the bytes are no readable .msg file.
std::optional<OutlookMarks> MarksOfMsgFile(std::string_view fileBytes);

}  // namespace msg
