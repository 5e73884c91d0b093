#pragma once
// What names a message for its UID, and the flags its archive gives it, both from what the check
// found out and the file's name, so that neither opens a file. Any thread.

#include <string>
#include <string_view>

#include "imap/flags.h"
#include "source/message_entry.h"

namespace imap {

// A Maildir message (a file in cur/ or new/): the file name before ":2,", which a change of its
// flags or its move from new/ to cur/ keeps. Any other: its unique-id, which names the file below
// the searched folder with its size and time (an edited file is a new message), or an mbox
// message's file and place in it.
std::string MessageKeyOf(const source::MessageEntry& entry);
// Whether that key is the entry's unique-id.
bool KeyIsUniqueId(const source::MessageEntry& entry);

// A Maildir file name's flags after ":2,": P $Forwarded, R \Answered, S \Seen, T \Deleted,
// D \Draft, F \Flagged; none for any other name.
FlagSet MaildirFlagsOf(std::string_view fileName);

// The flags an entry's file name gives it.
FlagSet ArchiveFlagsOf(const source::MessageEntry& entry);

// Whether the entry's flags may lie apart from its file's name: in an mbox header or an .emlx
// property list, or marks its source reads (an Outlook file); not for a plain mail file.
bool KeepsFlagsApart(const source::MessageEntry& entry);

// Whether the entry is one of many in a file (an mbox), whose header may carry its flags.
bool FlagsInHeader(const source::MessageEntry& entry);
// The flags an mbox message's header gives: "Status:" R \Seen (O, old, is none); "X-Status:"
// A \Answered, F \Flagged, D \Deleted, T \Draft; "X-Mozilla-Status:" hexadecimal bits 0x0001
// \Seen, 0x0002 \Answered, 0x0004 \Flagged, 0x0008 \Deleted, 0x1000 $Forwarded.
FlagSet FlagsOfHeader(std::string_view header);

// The flags of the marks an archive keeps beside the message: read \Seen, replied to \Answered,
// flagged for follow-up \Flagged, forwarded $Forwarded.
FlagSet FlagsOfMarks(const source::KeptMarks& marks);

// Whether the entry is an .emlx file, whose property list after the message keeps its flags.
bool FlagsInPropertyList(const source::MessageEntry& entry);
// The flags of an .emlx property list's "flags" integer: bit 0 \Seen, 1 \Deleted, 2 \Answered,
// 4 \Flagged, 6 \Draft, 8 $Forwarded.
FlagSet FlagsOfPropertyList(std::string_view propertyList);
// The same read from the end of the entry's file, where it is still the file the check read; none
// otherwise.
FlagSet PropertyListFlagsOf(const source::MessageEntry& entry);

}  // namespace imap
