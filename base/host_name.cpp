/*
 * Reads the host name into a zeroed buffer one byte longer than gethostname may fill, so the text
 * ends in a null.
 */
#include "base/host_name.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/system_error.h"

namespace base {

std::string LocalHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) throw SystemError("gethostname", errno);
    return name;
}

}  // namespace base
