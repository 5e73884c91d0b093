#pragma once
// The header of a converted message: the received message's own header block when the file keeps
// one, else fields built from the message's properties. Any thread.

#include <gmime/gmime.h>

#include <cstdint>
#include <string>

#include "msg/gobject_ptr.h"
#include "msg/property_store.h"
#include "msg/string_code_pages.h"

namespace msg {

// A message holding the fields of a received message's header block (PR_TRANSPORT_MESSAGE_HEADERS)
// as they were, less those that described its old MIME structure; null when the block holds no
// field.
GObjectPtr<GMimeMessage> MessageFromTransportHeaders(const std::string& headerBlock);

// A FILETIME (100 ns ticks since 1601) as Unix time.
std::int64_t UnixSecondsOf(std::uint64_t fileTime);

// Sets the Date to the time the message was sent, else received, else created, else last changed,
// when message has none and store holds one of these times.
void SetDateFromProperties(GMimeMessage* message, const PropertyStore& store);

// A message with From, To, Cc, Bcc, Subject, Date, Message-ID, In-Reply-To and References built
// from the properties of message and its recipient storages.
GObjectPtr<GMimeMessage> MessageFromProperties(const PropertyStore& message,
                                               StringCodePages& codePages);

}  // namespace msg
