#pragma once
// The walk behind ListSourceFiles, after its argument tests have passed.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace source {

// The matching files of folder, in the file system's own order; when recursive, each sub-folder's
// files stand where its entry falls. A folder that cannot be listed contributes nothing, and so do
// the system's own /proc, /sys and /dev file systems, which hold no mail and never end. Once stop
// is requested the walk ends at the next entry, with what it found so far.
std::vector<std::string> WalkFolder(const std::string& folder, std::string_view mask, bool recursive,
                                    std::stop_token stop = {});

}  // namespace source
