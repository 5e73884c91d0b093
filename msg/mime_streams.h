#pragma once
// Two GMime streams that spare the big copies: one reads stored bytes (an attachment in a
// compound file or an Outlook data file) piece by piece while GMime encodes it, one appends
// GMime's output straight to a std::string. Any thread; one stream serves one thread at a time.

#include <gmime/gmime.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "msg/byte_source.h"
#include "msg/gobject_ptr.h"

namespace msg {

// Reads all of source; a read that fails fails the stream.
GObjectPtr<GMimeStream> NewByteSourceStream(std::shared_ptr<ByteSource> source);

// Appends everything written to *sink, which must outlive the stream.
GObjectPtr<GMimeStream> NewStringSinkStream(std::string* sink);

}  // namespace msg
