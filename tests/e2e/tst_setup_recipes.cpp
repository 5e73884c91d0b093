// The set-up help's recipes for the command-line clients, run for real as a user would copy them:
// a first run downloads every message, and a second one, after a new search and with the bridge
// started again (a download empties the list, so that a second run against the same list would
// prove nothing), downloads nothing twice.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "gui/client_setup_text.h"
#include "tests/e2e/client_process.h"
#include "tests/e2e/message_fixtures.h"
#include "tests/support/bridge_window.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Recipe = std::function<QString(const app::ClientSetup&)>;

int FilesIn(const fs::path& folder)
{
    return static_cast<int>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The recipe filled in as the help shows it for this bridge, run by the client once.
e2e::ClientRun RunRecipe(const QString& client, const Recipe& recipe, int port,
                         const fs::path& home)
{
    const QString text = recipe(app::ClientSetup{QString(), true, port, testsupport::kUser, {}});
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(e2e::ClientScript("setup_recipe_run.sh"),
              {client, QString::fromStdString(home.string()), testsupport::kPassword});
    run.write(text.toUtf8());
    run.closeWriteChannel();
    e2e::ClientRun result;
    result.finished = testsupport::WaitUntil([&] { return run.state() == QProcess::NotRunning; });
    if (!result.finished) run.kill();
    run.waitForFinished();
    result.exitCode = run.exitCode();
    result.output = run.readAll();
    return result;
}

}  // namespace

Q_DECLARE_METATYPE(Recipe)

class SetupRecipesTest : public QObject {
    Q_OBJECT

private slots:
    void secondRunDownloadsNothing_data();
    void secondRunDownloadsNothing();
};

void SetupRecipesTest::secondRunDownloadsNothing_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<Recipe>("recipe");
    QTest::newRow("getmail") << "getmail" << Recipe(app::GetmailConfig);
    QTest::newRow("fetchmail") << "fetchmail" << Recipe(app::FetchmailConfig);
    QTest::newRow("mpop") << "mpop" << Recipe(app::MpopConfig);
}

void SetupRecipesTest::secondRunDownloadsNothing()
{
    QFETCH(QString, client);
    QFETCH(Recipe, recipe);
    if (QStandardPaths::findExecutable(client).isEmpty()) QSKIP("the client is not installed");
    testsupport::TempDir folder;
    testsupport::TempDir home;
    const std::vector<e2e::MessageFixture> fixtures{
        e2e::EmlFixtures().at(0), e2e::EmlFixtures().at(1), e2e::EmlFixtures().at(2)};
    e2e::WriteFixtures(fixtures, folder.Path());
    const fs::path delivered = home.Path() / "Maildir" / "new";

    testsupport::BridgeWindow bridge(folder.Path());
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const int port = bridge.Port();
    const e2e::ClientRun first = RunRecipe(client, recipe, port, home.Path());
    QVERIFY2(first.finished && first.exitCode == 0, first.output.constData());
    QCOMPARE(FilesIn(delivered), 3);
    QVERIFY2(bridge.WaitForLog("Sent 3 of 3 messages"), qPrintable(bridge.Log()));
    QVERIFY(bridge.Listed().empty());
    bridge.ClickStop();
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));

    bridge.Search(folder.Path());
    QCOMPARE(bridge.Listed().size(), fixtures.size());
    bridge.Start(testsupport::kUser, testsupport::kPassword, port);
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    const e2e::ClientRun second = RunRecipe(client, recipe, port, home.Path());
    QVERIFY2(second.finished && second.exitCode == 0, second.output.constData());
    QCOMPARE(FilesIn(delivered), 3);
    // The log of this run: the client asked for the unique-ids, then for no message.
    const QString secondRun = bridge.Log().section(QStringLiteral("MAILFERRY STARTED POP3"), -1);
    QVERIFY2(secondRun.contains("[UIDL") && !secondRun.contains("[RETR]"), qPrintable(secondRun));
    bridge.ClickStop();
}

int main(int argc, char** argv)
{
    if (!e2e::GiveUpRoot()) {
        std::fprintf(stderr, "cannot give up root\n");
        return 1;
    }
    QApplication application(argc, argv);
    SetupRecipesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_setup_recipes.moc"
