#pragma once
// What the program's command line asks for: the window, perhaps on a folder, or the usage or the
// version printed. Read before any window exists, so that the usage and the version need no
// display.

#include <QString>
#include <QStringList>

namespace app {

struct CommandLine {
    enum class Action { OpenWindow, PrintUsage, PrintVersion, Refuse };

    Action action = Action::OpenWindow;
    // OpenWindow: the folder to show in the window, absolute; empty for none.
    QString folder;
    // PrintUsage and PrintVersion: the text for standard output. Refuse: the message for standard
    // error, ending with a hint at --help.
    QString text;
};

// Any thread. arguments as QCoreApplication::arguments() gives them, the program first.
CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace app
