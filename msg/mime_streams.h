#pragma once
// Two GMime streams that spare the big copies: one reads stored bytes (an attachment in a
// compound file or an Outlook data file) piece by piece while GMime encodes it, one appends
// GMime's output straight to a std::string. Any thread; one stream serves one thread at a time.

#include <gmime/gmime.h>
#include <gsf/gsf.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "msg/gobject_ptr.h"

namespace msg {

// Bytes that can be read from any offset: an attachment kept in a file, read piece by piece while
// GMime encodes it. One thread at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t Size() = 0;
    // count bytes from offset, all inside Size(); false when they cannot be read.
    virtual bool ReadAt(std::int64_t offset, char* buffer, std::size_t count) = 0;
};

// Reads all of source; a read that fails fails the stream.
GObjectPtr<GMimeStream> NewByteSourceStream(std::shared_ptr<ByteSource> source);

// Reads all of input (taking a reference). A read that fails (a damaged sector) fails the stream.
GObjectPtr<GMimeStream> NewGsfInputStream(GsfInput* input);

// Appends everything written to *sink, which must outlive the stream.
GObjectPtr<GMimeStream> NewStringSinkStream(std::string* sink);

}  // namespace msg
