#pragma once
// The check before serving: every listed entry is read once, the way RETR will send it, to learn
// its exact size, its unique-id and anything wrong with it. What a client would show as a blank
// message is not served as it stands: an empty entry is left out, and a file with no header field
// is served as a note holding it. Any thread.

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "source/held_message.h"
#include "source/message_entry.h"

namespace delivery {

// What the check found an entry to be, where that decides how it is served.
enum class Finding {
    Mail,     // served as its kind gives it
    Empty,    // nothing in it: left out, as a client would show a blank message
    NotMail,  // a file without any header field: served as a note with the file attached
};

struct CheckedEntry {
    source::MessageEntry Entry;  // with Size and UniqueId when Readable
    bool Readable = false;       // false: left out of the list
    Finding Found = Finding::Mail;
    // Plain words, each a reason: why it was left out, or what a reader of the message should
    // know ("empty", "holds NUL bytes", …).
    std::vector<std::string> Problems;
    // The message as built, for a kind built whole in memory: the bridge can serve it without
    // building it again.
    source::PrebuiltMessage Built;
};

// A mail file is taken for mail when a line before its first empty line, within this many bytes
// of its start, is a header field.
inline constexpr std::size_t kHeaderSniffBytes = 64 * 1024;

// folder: the searched folder, so that a unique-id does not change when the folder is moved.
// A stop requested meanwhile ends the reading between two pieces, so that an abort need not wait
// for a large file; what is returned then is incomplete and is not to be used.
CheckedEntry CheckEntry(std::shared_ptr<const source::MessageSource> source,
                        const std::string& folder, std::stop_token stop);

// Makes the unique-ids of the list unique: a later entry whose id was taken (the same file listed
// twice through a link) gets its message number appended.
void MakeUniqueIdsUnique(std::vector<source::MessageEntry>& entries);

}  // namespace delivery
