#pragma once
// Where the program keeps what outlives a run (run logs, the IMAP UID lists):
// $XDG_STATE_HOME/mailferry, ~/.local/state/mailferry when that is unset. Any thread.

#include <string>

namespace app {

std::string StateFolder();

}  // namespace app
