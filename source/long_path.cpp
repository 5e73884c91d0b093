#include "source/long_path.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>

namespace source {
namespace {

// Where the next stretch of path, from start on, ends: at the last '/' that keeps it shorter
// than PATH_MAX. npos when the rest fits as it stands.
std::size_t StretchEnd(const std::string& path, std::size_t start)
{
    if (path.size() - start < PATH_MAX) return std::string::npos;
    const std::size_t slash = path.rfind('/', start + PATH_MAX - 1);
    // A single name is far shorter than PATH_MAX, so a '/' lies within every full stretch.
    return slash == std::string::npos || slash <= start ? start + PATH_MAX - 1 : slash;
}

}  // namespace

base::UniqueFd OpenAnyLength(const std::string& path, int flags)
{
    // A NUL would cut the path short and name another file.
    if (path.find('\0') != std::string::npos) {
        errno = ENOENT;
        return base::UniqueFd();
    }
    if (path.size() < PATH_MAX) return base::UniqueFd(::open(path.c_str(), flags));
    base::UniqueFd folder(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = path.find_first_not_of('/');
    for (std::size_t end = StretchEnd(path, start); folder.IsOpen() && end != std::string::npos;
         end = StretchEnd(path, start)) {
        const std::string stretch = path.substr(start, end - start);
        folder = base::UniqueFd(::openat(folder.Get(), stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        start = path.find_first_not_of('/', end);
        if (start == std::string::npos) start = path.size();
    }
    if (!folder.IsOpen()) return folder;
    const std::string rest = start < path.size() ? path.substr(start) : std::string(".");
    return base::UniqueFd(::openat(folder.Get(), rest.c_str(), flags));
}

}  // namespace source
