#pragma once
// Where the program keeps what outlives a run (run logs, the IMAP UID lists):
// $XDG_STATE_HOME/mailferry, ~/.local/state/mailferry when that is unset. Any thread.

#include <string>

namespace base {

std::string StateFolder();

}  // namespace base
