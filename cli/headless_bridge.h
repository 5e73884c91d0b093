#pragma once
// `mailferry serve`: the folder searched and checked, then served by the same bridge controller
// and maildrop as the window's, with no window and no display. The process log goes to standard
// output as it grows; what the check found and every failure go to standard error.

#include "cli/command_line.h"

namespace app {

// Main thread, inside a QCoreApplication whose event loop it runs. Returns the exit status: 0
// once a client has downloaded every message and the bridge stopped (on its own after the
// download, or on SIGINT or SIGTERM with --keep-running), else 1 after one line on standard
// error saying why.
int ServeWithoutWindow(const ServeOptions& options);

}  // namespace app
