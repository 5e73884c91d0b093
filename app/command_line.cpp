#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

#include "app/version.h"

namespace app {

namespace {

CommandLine Refusal(const QString& reason)
{
    return {CommandLine::Action::Refuse, QString(),
            reason + QStringLiteral("\nTry 'mailferry --help' for more information.\n")};
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a folder of stored mail files (.eml, .emlx, .msg) to mail clients through a "
        "local POP3 server; the files are never changed."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder of mail files to show in the window."),
                                 QStringLiteral("[FOLDER]"));

    if (!parser.parse(arguments)) return Refusal(parser.errorText());
    if (parser.isSet(help)) return {CommandLine::Action::PrintUsage, QString(), parser.helpText()};
    if (parser.isSet(version)) {
        return {CommandLine::Action::PrintVersion, QString(),
                QStringLiteral("mailferry %1\n").arg(QLatin1String(kVersion))};
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        return Refusal(QStringLiteral("Too many arguments: give one FOLDER at most."));
    }
    if (folders.isEmpty()) return {};
    return {CommandLine::Action::OpenWindow,
            QDir::cleanPath(QDir::current().absoluteFilePath(folders.front())), QString()};
}

}  // namespace app
