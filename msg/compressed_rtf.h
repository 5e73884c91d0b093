#pragma once
// The RTF body that Outlook stores compressed (PR_RTF_COMPRESSED, the "LZFu" format). Any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace msg {

// The RTF text; throws ReadError when the header, the checksum or the data is damaged. The output
// never grows past the size the header declares, nor past 16 times the input.
std::string DecompressRtf(std::string_view compressed);

// The format's CRC-32 of the data after the header: the usual table, but starting from zero with
// no final inversion.
std::uint32_t CompressedRtfCrc(std::string_view contents);

}  // namespace msg
