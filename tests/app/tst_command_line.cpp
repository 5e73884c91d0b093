/*
 * Runs the command line reader over lists of arguments and compares the action, folder and text it
 * returns. A table of rows covers the window, version, usage and refusal outcomes, and a separate
 * test reads the usage text itself.
 */
#include <QtTest>

#include "app/command_line.h"
#include "app/version.h"

using Action = app::CommandLine::Action;
// Lets Qt Test keep an Action in a table column and fetch it back by type; it has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first, then runs reading() once for each row it made.
    void reading_data();
    void reading();
    void usageNamesTheFolderAndBothOptions();
};

void CommandLineTest::reading_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");

    // Relative folders are expected as absolute paths under the directory the test was started in,
    // with dots resolved and a closing slash dropped.
    const QString here = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << Action::OpenWindow << QString() << QString();
    QTest::newRow("absolute folder")
        << QStringList{"/srv/mail"} << Action::OpenWindow << "/srv/mail" << QString();
    QTest::newRow("relative folder")
        << QStringList{"archive/2019"} << Action::OpenWindow << here + "/archive/2019" << QString();
    QTest::newRow("folder with spaces")
        << QStringList{"/srv/old mail/"} << Action::OpenWindow << "/srv/old mail" << QString();
    QTest::newRow("folder with dots")
        << QStringList{"./mail/../archive"} << Action::OpenWindow << here + "/archive" << QString();
    // After "--" even an option's name is a folder, so "--help" becomes a path here.
    QTest::newRow("folder after --")
        << QStringList{"--", "--help"} << Action::OpenWindow << here + "/--help" << QString();
    QTest::newRow("version") << QStringList{"--version"} << Action::PrintVersion << QString()
                             << QStringLiteral("mailferry %1\n").arg(app::kVersion);
    QTest::newRow("version short") << QStringList{"-v"} << Action::PrintVersion << QString()
                                   << QStringLiteral("mailferry %1\n").arg(app::kVersion);
    QTest::newRow("help wins over a folder")
        << QStringList{"/srv/mail", "--help"} << Action::PrintUsage << QString() << QString();
    QTest::newRow("unknown option")
        << QStringList{"--serve-all"} << Action::Refuse << QString()
        << "Unknown option 'serve-all'.\nTry 'mailferry --help' for more information.\n";
    QTest::newRow("two folders") << QStringList{"/a", "/b"} << Action::Refuse << QString()
                                 << "Too many arguments: give one FOLDER at most.\n"
                                    "Try 'mailferry --help' for more information.\n";
}

void CommandLineTest::reading()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, folder);
    QFETCH(QString, text);

    // The rows hold only what the user types; the reader is given the program's name first, as
    // Qt's own argument list has it.
    arguments.prepend(QStringLiteral("mailferry"));
    const app::CommandLine commandLine = app::ReadCommandLine(arguments);
    QCOMPARE(commandLine.action, action);
    QCOMPARE(commandLine.folder, folder);
    // The usage row leaves its text empty, so comparing it would fail;
    // usageNamesTheFolderAndBothOptions() looks at that text.
    if (action != Action::PrintUsage) QCOMPARE(commandLine.text, text);
}

void CommandLineTest::usageNamesTheFolderAndBothOptions()
{
    const app::CommandLine commandLine = app::ReadCommandLine({"mailferry", "-h"});
    QCOMPARE(commandLine.action, Action::PrintUsage);
    // Only these parts are required, so the wording around them can change; the part not found is
    // the failure message.
    for (const char* part : {"[FOLDER]", "--help", "--version", "POP3"}) {
        QVERIFY2(commandLine.text.contains(QLatin1String(part)), part);
    }
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
