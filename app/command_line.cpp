/*
 * Turns the argument list into a CommandLine value that says what the program should do; printing
 * and exiting are left to the caller. The first argument after the program's name picks the
 * grammar: "serve" leads to ReadServeCommandLine, anything else is read as a request for the
 * window. Both paths fill a QCommandLineParser, parse, and return at the first thing that settles
 * the matter: a parse error, then a call for help, then a value that does not fit. Folders leave
 * here as absolute paths, but whether they exist is not looked at.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

#include <map>

#include "app/entry_kinds.h"
#include "app/port_default.h"
#include "app/version.h"

namespace app {

namespace {

const QString kServe = QStringLiteral("serve");
// The user name clients log in with unless --user says otherwise.
constexpr const char* kDefaultServeUser = "mailferry";

// Builds the answer for a wrong command line: the reason, then a hint at the help text that covers
// the grammar in use. The text ends with a line break, so it can be written out as it is.
CommandLine Refusal(const QString& reason, const QString& help = QStringLiteral("mailferry --help"))
{
    return {CommandLine::Action::Refuse, QString(),
            reason + QStringLiteral("\nTry '%1' for more information.\n").arg(help),
            {}};
}

// Resolves against the current directory and tidies the result without looking at the disk:
// "mail/../old" in /home becomes /home/old.
QString Absolute(const QString& folder) { return QDir::cleanPath(QDir::current().absoluteFilePath(folder)); }

QCommandLineOption HelpOption()
{
    return {QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and exits.")};
}

// --type's names for the window's file types, in the list's order.
const std::map<QString, QString>& FileTypes()
{
    // Built once, on first use; the language makes that safe from several threads.
    static const std::map<QString, QString> types = [] {
        const QStringList names{QStringLiteral("eml"),  QStringLiteral("emlx"),    QStringLiteral("msg"),
                                QStringLiteral("mbox"), QStringLiteral("maildir"), QStringLiteral("pst"),
                                QStringLiteral("all")};
        // Names and file types are paired by position alone, so both lists must keep the same
        // order. The assertion catches a type added on one side, but not two entries that changed
        // places.
        static_assert(kFileTypeNames.size() == 7);
        std::map<QString, QString> byName;
        for (std::size_t i = 0; i < kFileTypeNames.size(); ++i)
            byName.emplace(names.at(static_cast<int>(i)), QString::fromLatin1(kFileTypeNames[i]));
        return byName;
    }();
    return types;
}

// Reads everything after "serve" into ServeOptions. The options are declared first, since the help
// text and the defaults both come from them; then the values are checked one after the other, and
// the first that does not fit ends the reading with a refusal that names it.
CommandLine ReadServeCommandLine(const QStringList& arguments)
{
    const QString serveHelp = QStringLiteral("mailferry serve --help");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Searches FOLDER for stored mail (.eml, .emlx and Outlook .msg files, mbox files with "
        "their many messages, Maildir folders, Outlook .pst and .ost data files), checks every message, then serves them to mail "
        "clients through a POP3 server, and with --imap-port through an IMAP server that keeps "
        "the folder tree, without any window or display. The files are never changed. What the "
        "check found goes to standard error, the process log, with the report of what went out, "
        "to standard output. It stops a second after a client has downloaded the messages.\n"
        "The password for the account is read from --password-file (a file only its owner can "
        "read), else from the MAILFERRY_PASSWORD environment variable, else asked on the "
        "terminal; never from the command line.\n"
        "Exit status: 0 when every message was sent; 1 when the run failed (no such folder, no "
        "password or a password file others can read, nothing to serve, a port taken, a stop "
        "before every message went out); 2 for a wrong command line."));
    const QCommandLineOption help = HelpOption();
    const QCommandLineOption type(
        QStringLiteral("type"),
        QStringLiteral("What to serve: eml (default), emlx, msg, mbox (mbox "
                       "files), maildir (Maildir folders), pst (Outlook .pst and .ost data files) or "
                       "all (every kind)."),
        QStringLiteral("TYPE"), QStringLiteral("eml"));
    const QCommandLineOption noSubdirs(QStringLiteral("no-subdirs"),
                                       QStringLiteral("Searches FOLDER alone, not its sub-folders."));
    // Depends on what this process may bind, so it is worked out before the option is declared;
    // the help text then shows the same number that a missing --port yields.
    const int defaultPort = DefaultPop3Port(ProcessPortPrivileges());
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("The POP3 port to listen on (default %1).").arg(defaultPort),
        QStringLiteral("N"), QString::number(defaultPort));
    const QCommandLineOption imapPort(QStringLiteral("imap-port"),
                                      QStringLiteral("Also serves IMAP on port N, which keeps the folder tree."),
                                      QStringLiteral("N"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("The user name clients log in with (default %1).")
                                      .arg(QLatin1String(kDefaultServeUser)),
                                  QStringLiteral("NAME"), QLatin1String(kDefaultServeUser));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("Reads the password from the first line of FILE."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption insecurePasswordFile(
        QStringLiteral("insecure-password-file"),
        QStringLiteral("Takes the password file even when other users can read it."));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("local (default): this computer only; all: every "
                                                   "network interface, for other computers too."),
                                    QStringLiteral("WHERE"), QStringLiteral("local"));
    const QCommandLineOption keepRunning(QStringLiteral("keep-running"),
                                         QStringLiteral("Keeps serving after a download, until "
                                                        "interrupted (SIGINT or SIGTERM)."));
    // An option missing from this list would be refused as unknown, even though it is declared
    // above.
    for (const QCommandLineOption* option :
         {&help, &type, &noSubdirs, &port, &imapPort, &user, &passwordFile, &insecurePasswordFile,
          &listen, &keepRunning})
        parser.addOption(*option);
    parser.addPositionalArgument(kServe, QStringLiteral("Serves FOLDER without a window."), kServe);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder of mail to serve."));

    // parse() reports errors through its result, whereas process() would print them and end the
    // program itself.
    if (!parser.parse(arguments)) return Refusal(parser.errorText(), serveHelp);
    // Asked before the folder is counted, so that "mailferry serve --help" works without a FOLDER.
    if (parser.isSet(help)) return {CommandLine::Action::PrintUsage, QString(), parser.helpText(), {}};
    const QStringList positional = parser.positionalArguments();  // "serve" first
    // "serve" is itself among the positional arguments: one folder makes two entries, none makes
    // one, and two folders make three, which is refused as well.
    if (positional.size() != 2) return Refusal(QStringLiteral("serve needs one FOLDER."), serveHelp);

    ServeOptions serve;
    serve.folder = Absolute(positional.at(1));
    const auto known = FileTypes().find(parser.value(type));
    if (known == FileTypes().end())
        return Refusal(QStringLiteral("Unknown --type '%1': use eml, emlx, msg, mbox, maildir, pst or all.")
                           .arg(parser.value(type)),
                       serveHelp);
    serve.fileType = known->second;
    serve.recursive = !parser.isSet(noSubdirs);
    bool isNumber = false;
    serve.port = parser.value(port).toInt(&isNumber);
    // Two checks are needed: "abc" is no number, while "70000" is one but lies above the last
    // port. 0 is refused too.
    if (!isNumber || serve.port < 1 || serve.port > 65535)
        return Refusal(QStringLiteral("--port needs a number from 1 to 65535, not '%1'.").arg(parser.value(port)),
                       serveHelp);
    // Without --imap-port the optional stays empty, which is how the caller can tell that no IMAP
    // was asked for. The option has no default for the same reason.
    if (parser.isSet(imapPort)) {
        serve.imapPort = parser.value(imapPort).toInt(&isNumber);
        if (!isNumber || *serve.imapPort < 1 || *serve.imapPort > 65535)
            return Refusal(QStringLiteral("--imap-port needs a number from 1 to 65535, not '%1'.")
                               .arg(parser.value(imapPort)),
                           serveHelp);
    }
    serve.user = parser.value(user);
    // Only the file's name is taken here; the file is not opened while the command line is read.
    serve.passwordFile = parser.value(passwordFile);
    serve.insecurePasswordFile = parser.isSet(insecurePasswordFile);
    // Anything but the two known words is refused and not read as one of them, so a misspelt value
    // cannot change which computers may connect.
    if (parser.value(listen) != QStringLiteral("local") && parser.value(listen) != QStringLiteral("all"))
        return Refusal(QStringLiteral("--listen takes local or all, not '%1'.").arg(parser.value(listen)),
                       serveHelp);
    serve.loopbackOnly = parser.value(listen) == QStringLiteral("local");
    serve.keepRunning = parser.isSet(keepRunning);
    return {CommandLine::Action::Serve, QString(), QString(), serve};
}

}  // namespace

// Reads the command line for the window, unless the first argument is "serve".
CommandLine ReadCommandLine(const QStringList& arguments)
{
    // The word must match exactly and come first. A folder that is itself called serve can still
    // be opened in the window as "./serve".
    if (arguments.size() > 1 && arguments.at(1) == kServe) return ReadServeCommandLine(arguments);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a folder of stored mail (.eml, .emlx and Outlook .msg files, mbox files, Maildir "
        "folders) to mail clients through a local POP3 server and, when asked, an IMAP server "
        "that keeps the folder tree; every message is checked before it is served, a report "
        "says what went out, and the files are never changed.\n"
        "Without a display: mailferry serve FOLDER (see mailferry serve --help).\n"
        "Exit status: 1 without a desktop session, 2 for a wrong command line."));
    const QCommandLineOption help = HelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder of mail files to show in the window."),
                                 QStringLiteral("[FOLDER]"));

    if (!parser.parse(arguments)) return Refusal(parser.errorText());
    // Help is asked for before the version, so with both options given the help is printed.
    if (parser.isSet(help)) return {CommandLine::Action::PrintUsage, QString(), parser.helpText(), {}};
    if (parser.isSet(version)) {
        return {CommandLine::Action::PrintVersion, QString(),
                QStringLiteral("mailferry %1\n").arg(QLatin1String(kVersion)), {}};
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        return Refusal(QStringLiteral("Too many arguments: give one FOLDER at most."));
    }
    // A default CommandLine means the window without a folder.
    if (folders.isEmpty()) return {};
    return {CommandLine::Action::OpenWindow, Absolute(folders.front()), QString(), {}};
}

}  // namespace app
