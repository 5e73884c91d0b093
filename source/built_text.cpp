/*
 * Keeps a message's bytes in a string or, above the caller's limit, in a nameless file under the
 * user's cache folder. The constructor chooses once, by the size it is told; after that Append,
 * Size and ReadAt go by whether the file is open.
 */
#include "source/built_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/system_error.h"
#include "source/message_file.h"
#include "source/message_source.h"

namespace source {
namespace {

// Made for this user alone, as the files hold mail.
void MakeFolder(const std::string& folder)
{
    std::error_code ignored;
    // A failure here is ignored because mkdir below then fails too and reports it. Only the last
    // folder gets mode 0700, and one that already exists keeps its own.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw MessageReadError("cannot make the folder " + folder + ": " + base::SystemErrorText(errno));
}

// O_TMPFILE where the file system has it; else a file with a name of its own, removed at once.
base::UniqueFd NamelessFile(const std::string& folder)
{
    base::UniqueFd file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // These two errors mean that the file system or the kernel lacks O_TMPFILE. Any other returns
    // the closed descriptor, with errno left for the caller's message.
    if (file.IsOpen() || (errno != EOPNOTSUPP && errno != EISDIR)) return file;
    std::string name = folder + "/built-XXXXXX";
    file = base::UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    // The open descriptor keeps the data alive; the space is freed when it closes.
    if (file.IsOpen()) ::unlink(name.c_str());
    return file;
}

}  // namespace

std::string BuiltTextFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative path is passed over for HOME, and an unset or empty HOME for /tmp.
    if (cache && cache[0] == '/') return std::string(cache) + "/mailferry";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.cache/mailferry";
}

BuiltText::BuiltText(std::uint64_t size, std::size_t inMemoryLimit)
{
    if (size <= inMemoryLimit) {
        bytes_.reserve(static_cast<std::size_t>(size));
        return;
    }
    const std::string folder = BuiltTextFolder();
    MakeFolder(folder);
    file_ = NamelessFile(folder);
    if (!file_.IsOpen())
        throw MessageReadError("cannot make a temporary file in " + folder + ": " + base::SystemErrorText(errno));
}

BuiltText BuiltText::Stored(std::string bytes, std::size_t inMemoryLimit)
{
    if (bytes.size() <= inMemoryLimit) return BuiltText(std::move(bytes));
    // Given the same size and limit, the constructor is sure to make a file.
    BuiltText text(bytes.size(), inMemoryLimit);
    text.Append(bytes);
    return text;
}

void BuiltText::Append(std::string_view bytes)
{
    // Text begun in memory stays there, even if it grows past the size announced.
    if (!file_.IsOpen()) {
        bytes_.append(bytes);
        return;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(file_.Get(), bytes.data(), bytes.size(), static_cast<off_t>(fileSize_));
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        if (written <= 0)
            throw MessageReadError("cannot write the temporary file in " + BuiltTextFolder() + ": " +
                                   base::SystemErrorText(written < 0 ? errno : ENOSPC));
        // Moves on after each partial write, so the next one starts where it ended.
        fileSize_ += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::size_t BuiltText::ReadAt(std::uint64_t offset, std::span<char> buffer) const
{
    // Also keeps the subtraction below from wrapping. With 100 bytes held, offset 90 and a buffer
    // of 64, 10 are read.
    if (offset >= Size()) return 0;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), Size() - offset));
    if (!file_.IsOpen()) {
        std::copy_n(bytes_.data() + offset, length, buffer.data());
        return length;
    }
    return ReadFileAt(file_.Get(), offset, buffer.first(length));
}

}  // namespace source
