#pragma once
// Two GMime streams that spare the big copies: one reads a libgsf stream (an attachment in the
// compound file) piece by piece while GMime encodes it, one appends GMime's output straight to a
// std::string. Any thread; one stream serves one thread at a time.

#include <gmime/gmime.h>
#include <gsf/gsf.h>

#include <string>

#include "msg/gobject_ptr.h"

namespace msg {

// Reads all of input (taking a reference). A read that fails (a damaged sector) fails the stream.
GObjectPtr<GMimeStream> NewGsfInputStream(GsfInput* input);

// Appends everything written to *sink, which must outlive the stream.
GObjectPtr<GMimeStream> NewStringSinkStream(std::string* sink);

}  // namespace msg
