#pragma once
// RETR of a message whose lines are its file's bytes as they stand (source::UnchangedText): long
// runs of the file go from the file to the socket without passing through this process; only the
// parts between dots that come close together are read and sent with their dots. Connection
// threads.

#include <string_view>

#include "pop3/command.h"
#include "source/message_entry.h"

namespace pop3 {

// Whether RETR can send entry's file itself: the check found its lines unchanged, and the file
// reader opened is still the one the check read.
bool SendsFileItself(const source::MessageEntry& entry, const source::MessageReader& reader);

// Sends head, the message with its dots put in, then the end of a RETR. A file cut short since
// the check throws source::MessageReadError once part of the message is out.
void SendUnchangedText(pop3::TIdCommand& command, int file, const source::UnchangedText& text,
                       std::string_view head);

}  // namespace pop3
