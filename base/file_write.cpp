#include "base/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_error.h"
#include "base/unique_fd.h"

namespace base {

std::string WriteSyncedTemporary(const std::string& path, std::string_view text, int openFlags,
                                 mode_t mode)
{
    const std::string temporary = path + ".new";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, mode));
    if (!fd.IsOpen()) throw SystemError("Cannot write " + temporary, errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd.Get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemError("Cannot write " + temporary, errno);
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0) throw SystemError("Cannot write " + temporary, errno);
    return temporary;
}

}  // namespace base
