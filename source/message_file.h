#pragma once
// An open message file: opened beneath its folder root, without waiting and only when it is a
// regular file, so that no answer can block on a FIFO, read a device for ever or read a file from
// outside the searched folder. Any thread; one thread at a time.

#include <sys/stat.h>

#include <cstddef>
#include <span>
#include <string>

#include "base/unique_fd.h"
#include "source/folder_root.h"
#include "source/message_source.h"

namespace source {

// What a file's status says of its size and time.
FileStamp StampOf(const struct stat& status);

// Fills buffer with the bytes of the open file from offset on; fewer than its size only where the
// file ends. Throws MessageReadError.
std::size_t ReadFileAt(int descriptor, std::uint64_t offset, std::span<char> buffer);

class MessageFile {
public:
    // Throws MessageReadError with the system's reason, or when the place holds no regular file;
    // LinkRefusedError when a link there is not followed.
    explicit MessageFile(const FilePlace& place);

    int Descriptor() const { return file_.Get(); }
    std::size_t Size() const { return static_cast<std::size_t>(status_.st_size); }
    FileStamp Stamp() const;
    FileIdentity Identity() const;
    // Fills buffer with the bytes from offset on; fewer than its size only at the end of the
    // file as it was opened (or sooner, if it has shrunk since). Throws MessageReadError.
    std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) const;
    // The whole file as it was opened (fewer bytes if it has shrunk since). Throws MessageReadError.
    std::string ReadAll() const;

private:
    base::UniqueFd file_;
    struct stat status_ {};
};

}  // namespace source
