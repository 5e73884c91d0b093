#pragma once
// Writing a small file so that it lands whole: written under a temporary name and synced, then put
// in place. Any thread.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace base {

// A temporary beside path written a piece at a time, for a file too large to be made whole in
// memory first. Throws base::SystemError. The thread that made it.
class SyncedTemporary {
public:
    // Opens path + ".new" as WriteSyncedTemporary does.
    SyncedTemporary(const std::string& path, int openFlags, mode_t mode);

    void Write(std::string_view text);
    // Syncs it to disk and returns its name.
    std::string Sync();

private:
    std::string name_;
    UniqueFd fd_;
};

// Writes text to path + ".new" (opened O_CREAT with openFlags, O_EXCL or O_TRUNC among them, and
// mode) and syncs it to disk. Returns the temporary's name. Throws base::SystemError.
std::string WriteSyncedTemporary(const std::string& path, std::string_view text, int openFlags,
                                 mode_t mode);

}  // namespace base
