#pragma once
// The header of a converted message: the received message's own header block when the file keeps
// one, else fields built from the message's properties. Any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "msg/mime_parts.h"
#include "msg/property_store.h"
#include "msg/string_code_pages.h"

namespace msg {

// The fields of a received message's header block (PR_TRANSPORT_MESSAGE_HEADERS) as they were,
// less those that described its old MIME structure; nothing when the block holds no field.
std::optional<HeaderFields> HeaderFromTransportHeaders(const std::string& headerBlock);

// A FILETIME (100 ns ticks since 1601) as Unix time.
std::int64_t UnixSecondsOf(std::uint64_t fileTime);

// Adds a Date field when header has none: the time the message was sent, else received, else
// created, else last changed, when store holds one of these times.
void AddDateFromProperties(HeaderFields& header, const PropertyStore& store);

// Adds a Date field of unixSeconds when header has none (and the time can be shown).
void AddDate(HeaderFields& header, std::int64_t unixSeconds);

// From, To, Cc, Bcc, Subject, Date, Message-ID, In-Reply-To and References built from the
// properties of message and its recipient storages.
HeaderFields HeaderFromProperties(const PropertyStore& message, StringCodePages& codePages);

}  // namespace msg
