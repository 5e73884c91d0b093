#pragma once
// What the program's command line asks for: the window, perhaps on a folder; a folder served
// without any window (`mailferry serve FOLDER ...`); or the usage or the version printed. Read
// before any window exists, so that none of these but the window needs a display.

#include <QString>
#include <QStringList>

#include <optional>

#include "bridge/tls_choice.h"

namespace app {

// `mailferry serve`: what to search and how to serve it. Never the password: other users can
// read a command line.
struct ServeOptions {
    QString folder;                 // absolute
    QString fileType;               // the file type's key (delivery::FileTypes): "eml"
    bool recursive = true;          // search in sub-folders
    int port = 0;
    std::optional<int> imapPort;    // --imap-port: IMAP beside POP3, keeping the folders
    QString user;
    QString passwordFile;           // empty: MAILFERRY_PASSWORD, else asked on the terminal
    bool insecurePasswordFile = false;  // a password file other users can read is taken all the same
    bool loopbackOnly = true;       // --listen local
    bool keepRunning = false;       // no stop after a download
    TlsChoice tls;                  // the implicit-TLS ports filled in with their defaults
};

struct CommandLine {
    enum class Action { OpenWindow, Serve, PrintUsage, PrintVersion, Refuse };

    Action action = Action::OpenWindow;
    // OpenWindow: the folder to show in the window, absolute; empty for none.
    QString folder;
    // PrintUsage and PrintVersion: the text for standard output. Refuse: the message for standard
    // error, ending with a hint at --help; the program then exits with kUsageError.
    QString text;
    // Serve: what to serve.
    ServeOptions serve;
};

// The exit status of a command line that was refused, apart from 1 for a run that failed.
inline constexpr int kUsageError = 2;

// Any thread. arguments as QCoreApplication::arguments() gives them, the program first.
CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace app
