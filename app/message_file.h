#pragma once
// Reading a message file for RETR and TOP. Any thread; a reader serves one thread at a time.

#include <cstddef>
#include <span>
#include <string>

#include "pop3/socket.h"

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
    pop3::Socket file_;  // the descriptor owner closes any fd, not only sockets
    std::size_t sizeAtOpen_ = 0;
};

// The file's bytes as they are now, read to the end: a file still being written is served as far
// as it has grown. Throws like MessageFileReader.
std::string ReadMessageFile(const std::string& path);

}  // namespace app
