#pragma once
// Where the program keeps what outlives a run (run logs, the IMAP UID lists):
// $XDG_STATE_HOME/mailferry, ~/.local/state/mailferry when that is unset. Any thread.

#include <string>

namespace base {

std::string StateFolder();

// Where the program keeps what the user may keep or copy (the generated TLS certificate and its
// key): $XDG_DATA_HOME/mailferry, ~/.local/share/mailferry when that is unset. Any thread.
std::string DataFolder();

}  // namespace base
