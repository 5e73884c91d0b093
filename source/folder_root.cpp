/*
 * Opens files relative to a descriptor kept on the folder, and finds where a file really lies by
 * asking /proc for the path behind a descriptor. FolderRoot::Open tries openat2 first, which lets
 * the kernel confine the lookup, and can fall back to walking the path one name at a time. That
 * fallback refuses links even when they stay inside the folder, so a place works on both routes
 * only with its links already resolved, as PlaceWithin returns it. Failures come back as an
 * unopened descriptor with errno set.
 */
#include "source/folder_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "source/long_path.h"

namespace source {
namespace {

// Where an open descriptor's file really lies, links and ".." resolved.
std::optional<std::string> RealPathOf(int descriptor)
{
    const std::string handle = "/proc/self/fd/" + std::to_string(descriptor);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(handle.c_str(), path.data(), path.size());
    // readlink neither terminates the text nor reports truncation, so a result that fills the
    // buffer may be cut and counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    return path;
}

// glibc has no wrapper for openat2 yet.
int OpenBeneath(int folder, const std::string& place, int flags)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, folder, place.c_str(), &how, sizeof how));
}

// A link opened as itself (O_PATH with O_NOFOLLOW) is no file of the folder's.
bool IsLink(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISLNK(status.st_mode);
}

// Where openat2 is refused (an older system, or a container that filters it): one name at a time,
// none of them followed if it is a link.
base::UniqueFd OpenByComponents(int root, const std::string& place, int flags)
{
    // A descriptor of its own, since folder is replaced at each step while root stays with the
    // caller.
    base::UniqueFd folder(::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = 0;
    while (folder.IsOpen()) {
        const std::size_t slash = place.find('/', start);
        // For "a/b" this yields "a" from 0, then "b" from 2; with no slash left, npos takes the
        // rest.
        const std::string name = place.substr(start, slash == std::string::npos ? slash : slash - start);
        if (name == "..") {
            errno = EXDEV;
            return {};
        }
        const bool last = slash == std::string::npos;
        if (name.empty() || name == ".") {
            // "a/" ends in an empty name, so the folder a itself is opened again, now with the
            // caller's flags.
            if (last) return base::UniqueFd(::openat(folder.Get(), ".", flags | O_CLOEXEC));
        } else if (last) {
            base::UniqueFd file(::openat(folder.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
            if (file.IsOpen() && (flags & O_PATH) != 0 && IsLink(file.Get())) {
                errno = ELOOP;
                return {};
            }
            return file;
        } else {
            // Without O_DIRECTORY a link or plain file opens too, so that fstat can tell ELOOP
            // from ENOTDIR.
            base::UniqueFd next(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat status {};
            if (next.IsOpen() && ::fstat(next.Get(), &status) == 0 && !S_ISDIR(status.st_mode)) {
                errno = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
                return {};
            }
            folder = std::move(next);
        }
        start = slash + 1;
    }
    return folder;
}

// folder must not be empty, as back() is read. "/a/bc" starts with "/a/b" but has a 'c' where the
// '/' must stand, so it is outside.
bool IsWithin(const std::string& path, const std::string& folder)
{
    if (!path.starts_with(folder)) return false;
    return folder.back() == '/' || path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace

FolderRoot::FolderRoot(const std::string& folder)
    : folder_(folder), descriptor_(OpenAnyLength(folder, O_PATH | O_DIRECTORY | O_CLOEXEC))
{
    if (!descriptor_.IsOpen()) openError_ = errno;
    else realPath_ = RealPathOf(descriptor_.Get()).value_or("");
}

std::string FolderRoot::PathOf(const std::string& place) const
{
    if (place.empty()) return folder_;
    return folder_.ends_with('/') ? folder_ + place : folder_ + '/' + place;
}

base::UniqueFd FolderRoot::Open(const std::string& place, int flags) const
{
    if (!descriptor_.IsOpen()) {
        errno = openError_;
        return {};
    }
    // A NUL would cut the path short and name another file.
    if (place.find('\0') != std::string::npos) {
        errno = ENOENT;
        return {};
    }
    const std::string path = place.empty() ? "." : place;
    for (int attempt = 0; attempt < 3; ++attempt) {
        base::UniqueFd file(OpenBeneath(descriptor_.Get(), path, flags));
        if (file.IsOpen()) return file;
        // A rename elsewhere in the folder during the search makes openat2 ask for another try.
        if (errno == EAGAIN) continue;
        // A missing or filtered call or an overlong path goes on to the fallback, as do three
        // EAGAIN in a row; other errors are final.
        if (errno != ENOSYS && errno != EPERM && errno != ENAMETOOLONG) return file;
        break;
    }
    return OpenByComponents(descriptor_.Get(), path, flags);
}

std::optional<std::string> FolderRoot::PlaceOf(int folder, const std::string& name) const
{
    return PlaceWithin(realPath_, folder, name);
}

FilePlace FilePlace::Alone(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string parent = file.has_parent_path() ? file.parent_path().string() : ".";
    return {std::make_shared<const FolderRoot>(parent.empty() ? "/" : parent), file.filename().string()};
}

std::string FilePlace::FolderPath() const
{
    return std::filesystem::path(Place).parent_path().generic_string();
}

std::optional<std::string> PlaceWithin(const std::string& realFolder, int folder, const std::string& name)
{
    if (realFolder.empty()) return std::nullopt;
    // O_PATH needs no read permission on the file and does not wait on a FIFO.
    const base::UniqueFd target(::openat(folder, name.c_str(), O_PATH | O_CLOEXEC));
    if (!target.IsOpen()) return std::nullopt;
    const std::optional<std::string> real = RealPathOf(target.Get());
    if (!real || !IsWithin(*real, realFolder)) return std::nullopt;
    if (real->size() == realFolder.size()) return std::string();
    // With "/m" and "/m/x/y" the slash is skipped too, giving "x/y"; a folder of "/" already ends
    // in it.
    return real->substr(realFolder.size() + (realFolder.back() == '/' ? 0 : 1));
}

}  // namespace source
