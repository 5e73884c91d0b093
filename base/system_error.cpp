#include "base/system_error.h"

#include <cstring>

namespace base {

std::string SystemErrorText(int systemError)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in buffer.
    return strerror_r(systemError, buffer, sizeof buffer);
}

SystemError::SystemError(std::string_view what, int systemError)
    : std::runtime_error(std::string(what) + ": " + SystemErrorText(systemError)), code_(systemError)
{
}

}  // namespace base
