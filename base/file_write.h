#pragma once
// Writing a small file so that it lands whole: written under a temporary name and synced, then put
// in place. Any thread.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace base {

// Writes text to path + ".new" (opened O_CREAT with openFlags, O_EXCL or O_TRUNC among them, and
// mode) and syncs it to disk. Returns the temporary's name. Throws base::SystemError.
std::string WriteSyncedTemporary(const std::string& path, std::string_view text, int openFlags,
                                 mode_t mode);

}  // namespace base
