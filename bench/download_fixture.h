#pragma once
// The messages of the download benchmark: every message of one run is the same mail of a given
// size, with CR LF line breaks and no line that begins with ".", so the bridge sends its bytes
// unchanged between the status line and the terminator.

#include <cstddef>
#include <filesystem>
#include <string>

namespace bench {

// A mail of exactly size bytes (at least a few hundred): headers, an empty line, body lines.
std::string FixtureMessage(std::size_t size);

// What a RETR of that message puts on the wire: "+OK <size> octets", the message, an empty line
// and ".".
std::string RetrWireReply(const std::string& message);

// Writes count copies of message as MSG000001.EML, MSG000002.EML... into folder, which is created.
void WriteMaildrop(const std::filesystem::path& folder, const std::string& message, int count);

}  // namespace bench
