#pragma once
// Reading a message file for RETR and TOP. Any thread; a reader serves one thread at a time.

#include <cstddef>
#include <span>
#include <string>

#include "base/unique_fd.h"

namespace app {

// An open message file, read from its start in pieces.
class MessageFileReader {
public:
    // Throws std::runtime_error "Cannot open file \"<path>\". <the system's reason>" when the file
    // cannot be opened.
    explicit MessageFileReader(const std::string& path);

    // The file's size when it was opened.
    std::size_t SizeAtOpen() const { return sizeAtOpen_; }
    // Fills buffer with the next bytes; fewer than its size only at the end of the file. Throws
    // like the constructor when the file cannot be read.
    std::size_t Fill(std::span<char> buffer);

private:
    std::string path_;
    base::UniqueFd file_;
    std::size_t sizeAtOpen_ = 0;
};

}  // namespace app
