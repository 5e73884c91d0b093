/*
 * Turns three Long properties into four flags, for a store already open or for the bytes of a .msg
 * file.
 */
#include "msg/outlook_marks.h"

#include "msg/convert.h"
#include "msg/property_tags.h"
#include "msg/read_error.h"
#include "msg/storage_properties.h"

namespace msg {

OutlookMarks MarksOf(const PropertyStore& message)
{
    // Holds one verb, the last: a message replied to and then forwarded reads 104, so Forwarded is
    // set and Answered is not.
    const std::uint32_t verb = message.Long(tag::kLastVerbExecuted).value_or(0);
    return {
        .Read = (message.Long(tag::kMessageFlags).value_or(0) & kMessageFlagRead) != 0,
        .Answered = verb == kVerbReplyToSender || verb == kVerbReplyToAll,
        .Flagged = message.Long(tag::kFlagStatus).value_or(0) == kFollowUpFlagged,
        .Forwarded = verb == kVerbForward,
    };
}

std::optional<OutlookMarks> MarksOfMsgFile(std::string_view fileBytes)
{
    InitialiseLibraries();
    try {
        return MarksOf(
            StorageProperties(Storage::OpenRoot(fileBytes), PropertiesHeader::TopLevelMessage));
    } catch (const ReadError&) {
        // Only ReadError becomes nullopt; other exceptions pass through.
        return std::nullopt;
    }
}

}  // namespace msg
