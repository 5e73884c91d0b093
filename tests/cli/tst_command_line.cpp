/*
 * Feeds argument lists to ReadCommandLine and compares the fields of the result. One table covers
 * opening the window, printing version or usage and refusing; two more cover the serve command,
 * its general options and its TLS options. Each data function fills the rows for the test of the
 * same name, which runs once per row. Expected folders and default ports are worked out at run
 * time, so the tests depend neither on the directory they start in nor on the rights of the user.
 */
#include <QtTest>

#include "bridge/port_default.h"
#include "bridge/version.h"
#include "cli/command_line.h"

using Action = app::CommandLine::Action;
// Lets the enum be stored in a column of a test table and fetched again.
Q_DECLARE_METATYPE(Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void usageNamesTheFolderAndBothOptions();
    void serving_data();
    void serving();
    void servingTls_data();
    void servingTls();
};

void CommandLineTest::reading_data()
{
    // A row gives its values in the order in which the columns are added here, and each value must
    // have its column's type. A plain string literal is stored as a QString.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");

    const QString here = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << Action::OpenWindow << QString() << QString();
    QTest::newRow("absolute folder")
        << QStringList{"/srv/mail"} << Action::OpenWindow << "/srv/mail" << QString();
    QTest::newRow("relative folder")
        << QStringList{"archive/2019"} << Action::OpenWindow << here + "/archive/2019" << QString();
    // The space stays and the slash at the end goes.
    QTest::newRow("folder with spaces")
        << QStringList{"/srv/old mail/"} << Action::OpenWindow << "/srv/old mail" << QString();
    // "mail" and ".." cancel out, which leaves archive below the current directory.
    QTest::newRow("folder with dots")
        << QStringList{"./mail/../archive"} << Action::OpenWindow << here + "/archive" << QString();
    // After "--" even a word that looks like an option is a folder.
    QTest::newRow("folder after --")
        << QStringList{"--", "--help"} << Action::OpenWindow << here + "/--help" << QString();
    QTest::newRow("version") << QStringList{"--version"} << Action::PrintVersion << QString()
                             << QStringLiteral("mailferry %1\n").arg(app::kVersion);
    QTest::newRow("version short") << QStringList{"-v"} << Action::PrintVersion << QString()
                                   << QStringLiteral("mailferry %1\n").arg(app::kVersion);
    // The folder is dropped as well: a command line that asks for help gives an empty one.
    QTest::newRow("help wins over a folder")
        << QStringList{"/srv/mail", "--help"} << Action::PrintUsage << QString() << QString();
    // The message names the option without its dashes, and the refusal ends with a line break,
    // ready to print.
    QTest::newRow("unknown option")
        << QStringList{"--serve-all"} << Action::Refuse << QString()
        << "Unknown option 'serve-all'.\nTry 'mailferry --help' for more information.\n";
    // Neither folder is kept, not even the first.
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

    // The list must begin with the program's name, as argv does; the rows leave it out.
    arguments.prepend(QStringLiteral("mailferry"));
    const app::CommandLine commandLine = app::ReadCommandLine(arguments);
    QCOMPARE(commandLine.action, action);
    QCOMPARE(commandLine.folder, folder);
    // The usage text is long and has its own test below, so here only its action and folder are
    // compared.
    if (action != Action::PrintUsage) QCOMPARE(commandLine.text, text);
}

void CommandLineTest::usageNamesTheFolderAndBothOptions()
{
    const app::CommandLine commandLine = app::ReadCommandLine({"mailferry", "-h"});
    QCOMPARE(commandLine.action, Action::PrintUsage);
    // Looks for parts only, so the wording around them can change without breaking the test.
    for (const char* part : {"[FOLDER]", "--help", "--version", "POP3"}) {
        QVERIFY2(commandLine.text.contains(QLatin1String(part)), part);
    }
}

void CommandLineTest::serving_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("loopbackOnly");
    QTest::addColumn<bool>("keepRunning");

    // The default depends on which ports this process may open, so the rows ask the same functions
    // as the program and hold no fixed number.
    const int defaultPort = app::DefaultPop3Port(app::ProcessPortPrivileges());
    QTest::newRow("defaults") << QStringList{} << "eml" << true << defaultPort << "mailferry" << true << false;
    QTest::newRow("emlx") << QStringList{"--type", "emlx"} << "emlx" << true << defaultPort << "mailferry"
                          << true << false;
    QTest::newRow("mbox") << QStringList{"--type", "mbox"} << "mbox" << true << defaultPort << "mailferry"
                          << true << false;
    QTest::newRow("maildir") << QStringList{"--type", "maildir"} << "maildir" << true << defaultPort
                             << "mailferry" << true << false;
    QTest::newRow("pst") << QStringList{"--type", "pst"} << "pst" << true
                         << defaultPort << "mailferry" << true << false;
    QTest::newRow("all") << QStringList{"--type", "all"} << "all" << true << defaultPort << "mailferry"
                         << true << false;
    // Each value here differs from its default, so an option that was ignored would show. Both
    // ways of writing a value occur, "--type=msg" and "--port 2110", and "--listen all" is what
    // turns loopbackOnly to false.
    QTest::newRow("msg, every choice")
        << QStringList{"--type=msg", "--no-subdirs", "--port", "2110", "--user", "ann", "--listen", "all",
                       "--keep-running", "--password-file", "/run/pw", "--insecure-password-file"}
        << "msg" << false << 2110 << "ann" << false << true;
}

// What a serve command line sets, and that the folder comes out absolute.
void CommandLineTest::serving()
{
    QFETCH(QStringList, arguments);
    // The row's options come after the folder, so this also shows that options may follow it.
    const app::CommandLine commandLine =
        app::ReadCommandLine(QStringList{"mailferry", "serve", "mail"} + arguments);
    QCOMPARE(commandLine.action, Action::Serve);
    const app::ServeOptions& serve = commandLine.serve;
    QCOMPARE(serve.folder, QDir::currentPath() + "/mail");
    // QTEST compares with the current row's column of that name, so these columns need no QFETCH.
    // A misspelt column name is found only when the test runs.
    QTEST(serve.fileType, "fileType");
    QTEST(serve.recursive, "recursive");
    QTEST(serve.port, "port");
    QTEST(serve.user, "user");
    QTEST(serve.loopbackOnly, "loopbackOnly");
    QTEST(serve.keepRunning, "keepRunning");
    // These two have no columns; what is expected follows from whether the row's arguments contain
    // the option.
    QCOMPARE(serve.passwordFile, arguments.contains("/run/pw") ? QStringLiteral("/run/pw") : QString());
    QCOMPARE(serve.insecurePasswordFile, arguments.contains("--insecure-password-file"));
}

// What the TLS options choose; the implicit-TLS ports take their defaults unless given.
void CommandLineTest::servingTls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("requiredForAll");
    QTest::addColumn<bool>("allowPlainLogins");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("pop3sPort");
    QTest::addColumn<int>("imapsPort");

    // Taken from the process's privileges, like the POP3 port in the table above.
    const int pop3s = app::DefaultPop3sPort(app::ProcessPortPrivileges());
    const int imaps = app::DefaultImapsPort(app::ProcessPortPrivileges());
    const QString here = QDir::currentPath();
    // The ports have their defaults even when no TLS option is given, so a port alone does not
    // mean that TLS was chosen.
    QTest::newRow("none") << QStringList{} << false << false << false << QString() << QString() << pop3s << imaps;
    QTest::newRow("tls") << QStringList{"--tls"} << true << false << false << QString() << QString() << pop3s
                         << imaps;
    // Offered stays false here: the command line records only what was asked for, and code that
    // reads the choice has to look at both flags.
    QTest::newRow("required") << QStringList{"--tls-required"} << false << true << false << QString() << QString()
                              << pop3s << imaps;
    QTest::newRow("plain logins from other computers")
        << QStringList{"--listen", "all", "--allow-plain-logins"} << false << false << true << QString() << QString()
        << pop3s << imaps;
    // A relative path is completed from the current directory and an absolute one is kept. Naming
    // a certificate and key sets none of the three flags.
    QTest::newRow("own pair, relative")
        << QStringList{"--tls-cert", "tls/cert.pem", "--tls-key=/etc/key.pem"} << false << false << false
        << here + "/tls/cert.pem" << "/etc/key.pem" << pop3s << imaps;
    // A 0 that was given stays 0 and is not replaced by the default port.
    QTest::newRow("ports")
        << QStringList{"--tls", "--imap-port", "2143", "--pop3s-port", "2995", "--imaps-port", "0"} << true << false
        << false << QString() << QString() << 2995 << 0;
}

void CommandLineTest::servingTls()
{
    QFETCH(QStringList, arguments);
    const app::CommandLine commandLine =
        app::ReadCommandLine(QStringList{"mailferry", "serve", "mail"} + arguments);
    QCOMPARE(commandLine.action, Action::Serve);
    const app::TlsChoice& tls = commandLine.serve.tls;
    QTEST(tls.Offered, "offered");
    QTEST(tls.RequiredForAll, "requiredForAll");
    QTEST(tls.AllowPlainLogins, "allowPlainLogins");
    // Converted because QTEST needs the same type as the column, which holds a QString.
    QTEST(QString::fromStdString(tls.CertificateFile), "certificate");
    QTEST(QString::fromStdString(tls.KeyFile), "key");
    QTEST(tls.Pop3sPort, "pop3sPort");
    QTEST(tls.ImapsPort, "imapsPort");
}

// Runs without a graphical application, so no display is needed.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
