/*
 * Parses the program's arguments into one CommandLine value, leaving it to the caller to print,
 * exit or open a window. A first argument of "serve" hands the whole list to a reader with its own
 * options and help; other command lines go through the small window parser. In both, a syntax
 * error is answered first, then a request for help, then the remaining checks run in order and the
 * first that fails returns a refusal. The serve help is built from the same default ports and file
 * type list that the parsing uses, so the two stay in step.
 */
#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <optional>
#include <string>
#include <vector>

#include "delivery/entry_kinds.h"
#include "bridge/port_default.h"
#include "bridge/version.h"

namespace app {

namespace {

const QString kServe = QStringLiteral("serve");
// The user name clients log in with unless --user says otherwise.
constexpr const char* kDefaultServeUser = "mailferry";

// help is the command that the closing hint names; the serve reader passes its own, so that the
// hint leads to the options the user was trying.
CommandLine Refusal(const QString& reason, const QString& help = QStringLiteral("mailferry --help"))
{
    // The arg call binds to the hint alone, before the +, so a "%1" that the user typed and reason
    // quotes is left as it is.
    return {CommandLine::Action::Refuse, QString(),
            reason + QStringLiteral("\nTry '%1' for more information.\n").arg(help),
            {}};
}

// Resolves against the current directory at the time of the call and tidies the text: from
// /home/a, "../b/." becomes /home/b. Nothing here looks whether the path exists, and symbolic
// links are not followed.
QString Absolute(const QString& folder) { return QDir::cleanPath(QDir::current().absoluteFilePath(folder)); }

// A plain option shared by both parsers, not the library's addHelpOption: the readers test for it
// themselves after parsing and return the help as text.
QCommandLineOption HelpOption()
{
    return {QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and exits.")};
}

// "a, b or c".
QString ListedWithOr(QStringList items)
{
    // Needs two items or more: takeLast requires one, and a single item would come out with " or "
    // in front of it. The list is a copy, so the caller's keeps its last item.
    const QString last = items.takeLast();
    return items.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// "eml, emlx, msg, mbox, maildir or all": every file type's key.
QString FileTypeKeys()
{
    QStringList keys;
    for (const delivery::FileType& fileType : delivery::FileTypes()) keys << QString::fromStdString(fileType.Key);
    return ListedWithOr(keys);
}

// "eml (default), emlx, msg, mbox (mbox files), …": each key, with its caption where that is not
// a mask.
QString FileTypeChoices()
{
    QStringList choices;
    for (const delivery::FileType& fileType : delivery::FileTypes()) {
        QString choice = QString::fromStdString(fileType.Key);
        // choices is empty only for the first type, the one --type defaults to through
        // FileTypes().front(), so the mark follows the real default. A caption is cut at its first
        // " (": "Some files (*.x)" would add " (Some files)". Without a " (", find returns npos
        // and the whole caption is taken.
        if (choices.isEmpty()) choice += QStringLiteral(" (default)");
        else if (fileType.Key == delivery::kAllKindsKey) choice += QStringLiteral(" (every kind)");
        else if (!fileType.Label.starts_with('*'))  // a caption's own masks left out
            choice += QStringLiteral(" (%1)").arg(
                QString::fromStdString(fileType.Label.substr(0, fileType.Label.find(" ("))));
        choices << choice;
    }
    return ListedWithOr(choices);
}

// The port an option names, from lowest to 65535; nothing when its value is not one.
std::optional<int> PortNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int lowest)
{
    // toInt clears isNumber for empty text, for letters and for a number too large for an int, so
    // "99999999999" fails there while "70000" is stopped by the upper limit. An option that was
    // not given yields its default value, which passes through the same test.
    bool isNumber = false;
    const int number = parser.value(option).toInt(&isNumber);
    if (!isNumber || number < lowest || number > 65535) return std::nullopt;
    return number;
}

QString PortRefusal(const QCommandLineParser& parser, const QCommandLineOption& option, int lowest)
{
    // lowest must be the one PortNumber was called with, or the message states another range than
    // the one applied. The typed value goes in last: each arg call fills the lowest marker
    // present, so a "%2" typed by the user and inserted earlier would be filled by the next call.
    return QStringLiteral("--%1 needs a number from %2 to 65535, not '%3'.")
        .arg(option.names().constFirst())
        .arg(lowest)
        .arg(parser.value(option));
}

// Takes the full list, the program first and "serve" second. The values are checked one after
// another while serve is filled, so a command line with several mistakes is told of the first one
// only, and a partly filled serve never leaves with a refusal.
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
        "Serving this computer alone (--listen local) is unencrypted unless --tls is given. "
        "Serving other computers (--listen all) offers TLS and requires it of them before they "
        "log in, unless --allow-plain-logins; clients on this computer may still log in without "
        "it. Unless --tls-cert and --tls-key name your own, a certificate is made on the first "
        "start that needs one and kept in $XDG_DATA_HOME/mailferry (~/.local/share/mailferry); "
        "its fingerprints are printed at every start, to compare with what the client shows.\n"
        "Exit status: 0 when every message was sent; 1 when the run failed (no such folder, no "
        "password or a password file others can read, nothing to serve, a port taken, a "
        "certificate that cannot be read, a stop before every message went out); 2 for a wrong "
        "command line."));
    const QCommandLineOption help = HelpOption();
    const QCommandLineOption type(
        QStringLiteral("type"),
        QStringLiteral("What to serve: %1.").arg(FileTypeChoices()), QStringLiteral("TYPE"),
        QString::fromStdString(delivery::FileTypes().front().Key));
    const QCommandLineOption noSubdirs(QStringLiteral("no-subdirs"),
                                       QStringLiteral("Searches FOLDER alone, not its sub-folders."));
    // The default depends on the port privileges of this process, so it is worked out once here
    // and given both to the help text and to the parser as the value of an absent --port.
    const int defaultPort = DefaultPop3Port(ProcessPortPrivileges());
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("The POP3 port to listen on (default %1).").arg(defaultPort),
        QStringLiteral("N"), QString::number(defaultPort));
    // Has no default value, unlike the other port options: its presence is what turns IMAP on, and
    // isSet tells that further down.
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
    const QCommandLineOption tls(QStringLiteral("tls"),
                                 QStringLiteral("Offers TLS (POP3 STLS, IMAP STARTTLS and the TLS "
                                                "ports) on this computer's connections too."));
    const QCommandLineOption tlsRequired(
        QStringLiteral("tls-required"),
        QStringLiteral("Every client must start TLS before it logs in, this computer's too."));
    const QCommandLineOption tlsCertificate(
        QStringLiteral("tls-cert"),
        QStringLiteral("Presents the PEM certificate in FILE (with --tls-key) in place of the one made "
                       "on the first start; offers TLS."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                    QStringLiteral("The PEM private key of --tls-cert, without a pass phrase."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption allowPlainLogins(
        QStringLiteral("allow-plain-logins"),
        QStringLiteral("With --listen all: other computers may log in without TLS, their password "
                       "and the messages unencrypted."));
    const int defaultPop3sPort = DefaultPop3sPort(ProcessPortPrivileges());
    const QCommandLineOption pop3sPort(
        QStringLiteral("pop3s-port"),
        QStringLiteral("While TLS is offered, also serves POP3 over TLS from the first byte on port N "
                       "(default %1; 0 for none).")
            .arg(defaultPop3sPort),
        QStringLiteral("N"), QString::number(defaultPop3sPort));
    const int defaultImapsPort = DefaultImapsPort(ProcessPortPrivileges());
    const QCommandLineOption imapsPort(
        QStringLiteral("imaps-port"),
        QStringLiteral("While TLS is offered with --imap-port, also serves IMAP over TLS from the first "
                       "byte on port N (default %1; 0 for none).")
            .arg(defaultImapsPort),
        QStringLiteral("N"), QString::number(defaultImapsPort));
    // The parser keeps copies and finds an option by name, so the locals stay usable as keys for
    // isSet and value. An option missing from this list would be refused as unknown when typed,
    // and its default would never be seen.
    for (const QCommandLineOption* option :
         {&help, &type, &noSubdirs, &port, &imapPort, &user, &passwordFile, &insecurePasswordFile,
          &listen, &keepRunning, &tls, &tlsRequired, &tlsCertificate, &tlsKey, &allowPlainLogins,
          &pop3sPort, &imapsPort})
        parser.addOption(*option);
    // These two calls only shape the help text; the parser does not enforce how many positional
    // arguments come, hence the count below.
    parser.addPositionalArgument(kServe, QStringLiteral("Serves FOLDER without a window."), kServe);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder of mail to serve."));

    // parse reports a mistake through its result, where process would print the message and end
    // the program itself.
    if (!parser.parse(arguments)) return Refusal(parser.errorText(), serveHelp);
    // Comes before the count of folders, so that "mailferry serve --help" works without one. An
    // unknown option beside --help is still refused, by the line before.
    if (parser.isSet(help)) return {CommandLine::Action::PrintUsage, QString(), parser.helpText(), {}};
    const QStringList positional = parser.positionalArguments();  // "serve" first
    if (positional.size() != 2) return Refusal(QStringLiteral("serve needs one FOLDER."), serveHelp);

    ServeOptions serve;
    // Only made absolute here. A folder that does not exist is a failed run with exit status 1, as
    // the help says, not a wrong command line with 2.
    serve.folder = Absolute(positional.at(1));
    const std::optional<std::string> known = delivery::FileTypeKey(parser.value(type).toStdString());
    // Keys alone: a caption ("*.EML") is the window's, not the command line's.
    if (!known || QString::fromStdString(*known) != parser.value(type))
        return Refusal(QStringLiteral("Unknown --type '%1': use %2.").arg(parser.value(type), FileTypeKeys()),
                       serveHelp);
    serve.fileType = QString::fromStdString(*known);
    serve.recursive = !parser.isSet(noSubdirs);
    // The lowest is 1 here and 0 for the TLS ports, where 0 means none: POP3 itself cannot be
    // switched off.
    const std::optional<int> pop3 = PortNumber(parser, port, 1);
    if (!pop3) return Refusal(PortRefusal(parser, port, 1), serveHelp);
    serve.port = *pop3;
    // Without the option imapPort stays empty, which means no IMAP and makes the later check
    // refuse --imaps-port. An empty value, as in "--imap-port=", counts as set and is then refused
    // as no number.
    if (parser.isSet(imapPort)) {
        serve.imapPort = PortNumber(parser, imapPort, 1);
        if (!serve.imapPort) return Refusal(PortRefusal(parser, imapPort, 1), serveHelp);
    }
    serve.user = parser.value(user);
    serve.passwordFile = parser.value(passwordFile);
    serve.insecurePasswordFile = parser.isSet(insecurePasswordFile);
    if (parser.value(listen) != QStringLiteral("local") && parser.value(listen) != QStringLiteral("all"))
        return Refusal(QStringLiteral("--listen takes local or all, not '%1'.").arg(parser.value(listen)),
                       serveHelp);
    // Only the two exact words get past the check above, so whatever is not local here is all.
    serve.loopbackOnly = parser.value(listen) == QStringLiteral("local");
    serve.keepRunning = parser.isSet(keepRunning);

    // The two differ when exactly one was given; both or neither pass.
    if (parser.isSet(tlsCertificate) != parser.isSet(tlsKey))
        return Refusal(QStringLiteral("--tls-cert and --tls-key go together: give both."), serveHelp);
    if (parser.isSet(tlsRequired) && parser.isSet(allowPlainLogins))
        return Refusal(QStringLiteral("--tls-required and --allow-plain-logins contradict each other: give one."),
                       serveHelp);
    // Asks isSet and not the value, which holds a default even when the user said nothing. That
    // default is still stored below without --imap-port; TlsSettingsFor uses it only when IMAP is
    // served.
    if (parser.isSet(imapsPort) && !serve.imapPort)
        return Refusal(QStringLiteral("--imaps-port needs --imap-port."), serveHelp);
    // Checked whether or not TLS will be offered, so "--pop3s-port x" is refused even without
    // --tls.
    const std::optional<int> pop3s = PortNumber(parser, pop3sPort, 0);
    if (!pop3s) return Refusal(PortRefusal(parser, pop3sPort, 0), serveHelp);
    const std::optional<int> imaps = PortNumber(parser, imapsPort, 0);
    if (!imaps) return Refusal(PortRefusal(parser, imapsPort, 0), serveHelp);
    // The flags are stored as typed, and TlsSettingsFor works out what follows from them:
    // --tls-cert with --tls-key but no --tls leaves Offered false here, yet TLS is offered in the
    // end.
    serve.tls.Offered = parser.isSet(tls);
    serve.tls.RequiredForAll = parser.isSet(tlsRequired);
    serve.tls.AllowPlainLogins = parser.isSet(allowPlainLogins);
    // The paths must stay empty when not given, since that is what selects the generated pair;
    // Absolute would turn an empty value into a path of its own.
    if (parser.isSet(tlsCertificate)) {
        // encodeName gives the bytes that the file system uses for the name, as the certificate
        // paths are std::string and not QString.
        serve.tls.CertificateFile = QFile::encodeName(Absolute(parser.value(tlsCertificate))).toStdString();
        serve.tls.KeyFile = QFile::encodeName(Absolute(parser.value(tlsKey))).toStdString();
    }
    serve.tls.Pop3sPort = *pop3s;
    serve.tls.ImapsPort = *imaps;
    return {CommandLine::Action::Serve, QString(), QString(), serve};
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments)
{
    // The size test guards at(1), as the list may hold the program alone. Only this position
    // counts: a folder named serve has to be written as "./serve" to open in the window, and
    // "serve" after another argument is read as a folder.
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
    // Help wins when --version is given too, and both are answered before the folders are counted:
    // "mailferry --version a b" prints the version.
    if (parser.isSet(help)) return {CommandLine::Action::PrintUsage, QString(), parser.helpText(), {}};
    if (parser.isSet(version)) {
        return {CommandLine::Action::PrintVersion, QString(),
                QStringLiteral("mailferry %1\n").arg(QLatin1String(kVersion)), {}};
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        return Refusal(QStringLiteral("Too many arguments: give one FOLDER at most."));
    }
    // A default CommandLine is already the wanted answer: OpenWindow with an empty folder.
    if (folders.isEmpty()) return {};
    return {CommandLine::Action::OpenWindow, Absolute(folders.front()), QString(), {}};
}

}  // namespace app
