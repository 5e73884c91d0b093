#pragma once
// Where a message built by the bridge is kept: in memory when it is small enough, else in a
// temporary file of the cache folder ($XDG_CACHE_HOME/mailferry) that has no name, so that no
// other process can open it and it goes when it is closed, at the latest when the bridge stops.
// Written by one thread, then only read (any thread).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace source {

class BuiltText {
public:
    // Nothing written yet; kept in memory when size is at most inMemoryLimit. Throws
    // MessageReadError when the temporary file cannot be made.
    BuiltText(std::uint64_t size, std::size_t inMemoryLimit);
    // The bytes, in memory.
    explicit BuiltText(std::string bytes) : bytes_(std::move(bytes)) {}
    // The bytes, in memory when they are at most inMemoryLimit, else written to a temporary file.
    // Throws MessageReadError.
    static BuiltText Stored(std::string bytes, std::size_t inMemoryLimit);

    // Throws MessageReadError.
    void Append(std::string_view bytes);
    std::uint64_t Size() const { return file_.IsOpen() ? fileSize_ : bytes_.size(); }
    bool InMemory() const { return !file_.IsOpen(); }
    // Fills buffer with the bytes from offset on; fewer only at the end. Throws MessageReadError.
    std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) const;

private:
    std::string bytes_;
    base::UniqueFd file_;
    std::uint64_t fileSize_ = 0;
};

// The folder the temporary files are made in.
std::string BuiltTextFolder();

}  // namespace source
