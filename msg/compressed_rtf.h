#pragma once
// The RTF body that Outlook stores compressed (PR_RTF_COMPRESSED, the "LZFu" format). Any thread.

#include <string>
#include <string_view>

namespace msg {

// The RTF text; throws ReadError when the header, the checksum or the data is damaged. The output
// never grows past the size the header declares, nor past 16 times the input.
std::string DecompressRtf(std::string_view compressed);

}  // namespace msg
