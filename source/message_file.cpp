#include "source/message_file.h"

#include "base/system_error.h"
#include "source/folder_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace source {
namespace {

base::UniqueFd OpenWithoutWaiting(const FilePlace& place)
{
    return place.Root->Open(place.Place, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

constexpr const char* kNotRegular = "Not a regular file";

// A socket does not open at all (ENXIO): it is told the same as any other file that is no regular
// file, not by the system's word for a device without a driver.
std::string OpenFailure(const FilePlace& place, int errorNumber)
{
    if (errorNumber != ENXIO) return base::SystemErrorText(errorNumber);
    const base::UniqueFd found(place.Root->Open(place.Place, O_PATH | O_CLOEXEC));
    struct stat status {};
    if (found.IsOpen() && ::fstat(found.Get(), &status) == 0 && !S_ISREG(status.st_mode))
        return kNotRegular;
    return base::SystemErrorText(errorNumber);
}

}  // namespace

MessageFile::MessageFile(const FilePlace& place) : file_(OpenWithoutWaiting(place))
{
    if (!file_.IsOpen()) {
        if (errno == EXDEV || errno == ELOOP) throw LinkRefusedError(std::string(kLinkOutsideFolder));
        throw MessageReadError(OpenFailure(place, errno));
    }
    if (::fstat(file_.Get(), &status_) != 0) throw MessageReadError(base::SystemErrorText(errno));
    if (!S_ISREG(status_.st_mode)) throw MessageReadError(kNotRegular);
}

FileStamp StampOf(const struct stat& status)
{
    return {static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

FileStamp MessageFile::Stamp() const { return StampOf(status_); }

FileIdentity MessageFile::Identity() const
{
    return {static_cast<std::uint64_t>(status_.st_dev), static_cast<std::uint64_t>(status_.st_ino), Stamp()};
}

std::size_t ReadFileAt(int descriptor, std::uint64_t offset, std::span<char> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = ::pread(descriptor, buffer.data() + filled, buffer.size() - filled,
                                      static_cast<off_t>(offset + filled));
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            throw MessageReadError(base::SystemErrorText(errno));
        }
    }
    return filled;
}

std::size_t MessageFile::ReadAt(std::uint64_t offset, std::span<char> buffer) const
{
    // Where the file ended when it was opened the read stops, without a further call to learn
    // that nothing follows: a small message is then read in one call.
    if (offset >= Size()) return 0;
    return ReadFileAt(file_.Get(), offset,
                      buffer.first(std::min<std::uint64_t>(buffer.size(), Size() - offset)));
}

std::string MessageFile::ReadAll() const
{
    std::string bytes(Size(), '\0');
    bytes.resize(ReadAt(0, bytes));
    return bytes;
}

}  // namespace source
