#pragma once
// Reading a message file whole for RETR and TOP. Any thread.

#include <string>

namespace app {

// The file's bytes as they are now. Throws std::runtime_error
// "Cannot open file \"<path>\". <the system's reason>" when it cannot be opened or read.
std::string ReadMessageFile(const std::string& path);

}  // namespace app
