#include "source/folder_scan.h"

#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace source {

std::int64_t GetFileSize64(const std::string& path)
{
    // A NUL would cut the path short and name another file.
    if (path.find('\0') != std::string::npos) return -1;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, holding the window.
    const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return -1;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
}

}  // namespace source
