#include "app/message_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "pop3/socket.h"

namespace app {
namespace {

[[noreturn]] void FailToOpen(const std::string& path, int systemError)
{
    throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(systemError));
}

}  // namespace

std::string ReadMessageFile(const std::string& path)
{
    // The descriptor owner closes any fd, not only sockets.
    const pop3::Socket file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) FailToOpen(path, errno);

    std::string bytes;
    struct stat status {};
    if (::fstat(file.Get(), &status) == 0 && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));

    // Read to the end rather than to the size seen at open: a file still being written is served
    // as far as it has grown.
    char chunk[256 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
        if (count > 0) {
            bytes.append(chunk, static_cast<std::size_t>(count));
        } else if (count == 0) {
            return bytes;
        } else if (errno != EINTR) {
            FailToOpen(path, errno);
        }
    }
}

}  // namespace app
