#include "base/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_error.h"
#include "base/unique_fd.h"

namespace base {

SyncedTemporary::SyncedTemporary(const std::string& path, int openFlags, mode_t mode)
    : name_(path + ".new"), fd_(::open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, mode))
{
    if (!fd_.IsOpen()) throw SystemError("Cannot write " + name_, errno);
}

void SyncedTemporary::Write(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd_.Get(), text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SystemError("Cannot write " + name_, errno);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string SyncedTemporary::Sync()
{
    if (::fsync(fd_.Get()) != 0) throw SystemError("Cannot write " + name_, errno);
    return name_;
}

std::string WriteSyncedTemporary(const std::string& path, std::string_view text, int openFlags,
                                 mode_t mode)
{
    SyncedTemporary temporary(path, openFlags, mode);
    temporary.Write(text);
    return temporary.Sync();
}

}  // namespace base
