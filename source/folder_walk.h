#pragma once
// The walk behind ListSourceFiles, after its argument tests have passed.

#include <string>
#include <string_view>
#include <vector>

namespace source {

// The matching files of folder, in the file system's own order; when recursive, each sub-folder's
// files stand where its entry falls. A folder that cannot be listed contributes nothing.
std::vector<std::string> WalkFolder(const std::string& folder, std::string_view mask, bool recursive);

}  // namespace source
