#pragma once
// The machine's host name. Any thread.

#include <string>

namespace base {

// The host name as the system reports it now. Throws SystemError when it cannot be read.
std::string LocalHostName();

}  // namespace base
