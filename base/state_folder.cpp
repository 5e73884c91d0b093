/*
 * Picks the program's folders from the XDG variables, falling back to paths under the home folder;
 * it only builds the paths and creates nothing. A variable set to empty counts as unset.
 */
#include "base/state_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace base {
namespace {

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* user = ::getpwuid(::getuid());
    // Without a password entry the root folder stands in for home.
    return user && user->pw_dir ? user->pw_dir : "/";
}

}  // namespace

std::string StateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state ? std::string(state) : HomeFolder() + "/.local/state";
    return base + "/mailferry";
}

std::string DataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && *data ? std::string(data) : HomeFolder() + "/.local/share";
    return base + "/mailferry";
}

}  // namespace base
