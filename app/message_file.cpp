#include "app/message_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/system_error.h"

namespace app {
namespace {

[[noreturn]] void FailToOpen(const std::string& path, int systemError)
{
    throw std::runtime_error("Cannot open file \"" + path + "\". " + base::SystemErrorText(systemError));
}

}  // namespace

MessageFileReader::MessageFileReader(const std::string& path)
    : path_(path), file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (!file_.IsOpen()) FailToOpen(path_, errno);
    struct stat status {};
    if (::fstat(file_.Get(), &status) == 0 && status.st_size > 0)
        sizeAtOpen_ = static_cast<std::size_t>(status.st_size);
}

std::size_t MessageFileReader::Fill(std::span<char> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = ::read(file_.Get(), buffer.data() + filled, buffer.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            FailToOpen(path_, errno);
        }
    }
    return filled;
}

}  // namespace app
