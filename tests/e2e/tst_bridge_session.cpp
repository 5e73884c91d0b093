// The bridge as its user sees it: the process log, the buttons, the progress bar and the status
// panels through whole sessions of real and hand-typed clients; the deferred stops; the refused
// starts; the logins.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <stdexcept>

#include "base/socket_address.h"
#include "base/unique_fd.h"
#include "gui/main_window.h"
#include "tests/e2e/client_process.h"
#include "tests/e2e/log_pattern.h"
#include "tests/e2e/message_fixtures.h"
#include "tests/support/bridge_window.h"
#include "tests/support/md5_hex.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

// Panel indexes as the tests pass them to PanelText: panel 0 reads "Items: 2" while two files are
// listed, and panel 1 reads "  Progress" while the progress bar is shown and is empty otherwise.
constexpr int kItemsPanel = 0;
constexpr int kProgressLabelPanel = 1;

// The text is 23 bytes long and the second message's is 32. With the five bytes of the closing
// "\r\n.\r\n" the strings measured below have 28 and 37 bytes. The two lengths differ on purpose
// of the checks: a size logged for the wrong message would not match.
const std::string kFirstMessage = "Subject: one\r\n\r\nfirst\r\n";
const std::string kSecondMessage = "Subject: two\r\n\r\nsecond message\r\n";
// Both have CR LF line ends and no line starting with ".": RETR sends each as it stands, then an
// empty line and ".".
const std::int64_t kFirstSize = e2e::ExactSize(kFirstMessage + "\r\n.\r\n");
const std::int64_t kSecondSize = e2e::ExactSize(kSecondMessage + "\r\n.\r\n");
// Globals of one source file that are set at run time are set in the order they are written. This
// sum therefore has to stay below both sizes, and the sizes below both messages.
const QString kTotalSize = QString::number(kFirstSize + kSecondSize);

// Two listed files, the bridge account filled in; Start Bridge is pressed by the test.
class TwoMessageBridge {
public:
    // Declared before the window, so it is destroyed after it: the listed files still exist while
    // the bridge is torn down.
    testsupport::TempDir folder;
    testsupport::BridgeWindow bridge;

    explicit TwoMessageBridge(bool stopOnDisconnect)
    {
        // Both files have to be written before Search, which lists what the folder holds at that
        // moment.
        folder.Write("one.eml", kFirstMessage);
        folder.Write("two.eml", kSecondMessage);
        bridge.Search(folder.Path());
        // With the box ticked, the disconnect of a connection that downloaded arms Timer1. With it
        // clear the bridge keeps serving, unless a stop was requested during the session.
        bridge.Window().chbStopOnDisconnect->setChecked(stopOnDisconnect);
        // The size is chosen by file name, so the tests do not depend on the order in which the
        // search lists the two files.
        for (const std::string& path : bridge.Listed())
            sizes.push_back(QString::number(path.ends_with("one.eml") ? kFirstSize : kSecondSize));
    }
    TForm2& window() { return bridge.Window(); }
    // Size of message n as the search listed it; read before a download empties the list.
    QString Size(int n) const { return sizes.at(static_cast<std::size_t>(n - 1)); }

private:
    // One entry per listed file, in list order, filled once by the constructor. POP3 numbers
    // messages from 1, so Size(2) reads entry 1; a number outside 1 to 2 makes at() throw.
    std::vector<QString> sizes;
};

// Runs the Python client as a separate process with the port, the account and a fresh output
// directory as arguments. The directory lives until the run has been returned. Nothing is checked
// here: callers test both finished and exitCode, and show the client's output when either is
// wrong.
e2e::ClientRun RunPoplib(int port)
{
    testsupport::TempDir out;
    return e2e::RunClient("/usr/bin/python3",
                          {e2e::ClientScript("poplib_download.py"), QString::number(port),
                           testsupport::kUser, testsupport::kPassword,
                           QString::fromStdString(out.Path().string())});
}

// A plain listening socket on 127.0.0.1 holding a port.
class PortHolder {
public:
    // Binding to port 0 lets the kernel pick a free port, so the number can be read back only
    // after the bind. The socket must also listen: on Linux a listening socket keeps its port
    // taken even against a socket that sets SO_REUSEADDR.
    PortHolder() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (base::SocketAddress::Loopback(AF_INET, 0).Bind(socket_) != 0 ||
            ::listen(socket_.Get(), 1) != 0)
            throw std::runtime_error("cannot hold a port");
        port_ = base::SocketAddress::LocalOf(socket_).Port();
    }
    int Port() const { return port_; }

private:
    // Owns the port for as long as the object lives. startRefused() destroys its holder halfway
    // through to free the port for the second start.
    base::UniqueFd socket_;
    int port_ = 0;
};

// A macro and not a function, because QVERIFY2 returns from the function it stands in and reports
// that place: a failure has to end the calling test. It compares the log as it is now, without
// waiting, so callers first wait for the last line they expect. The pattern is written out twice,
// so it must have no side effects.
#define QVERIFY_LOG(bridge, pattern)                                                        \
    QVERIFY2(e2e::MatchesLog((bridge).Log(), pattern),                                     \
             qPrintable("log:\n" + e2e::Visible((bridge).Log()) + "\nexpected:\n" +        \
                        e2e::Visible(pattern)))

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in "_data" supplies the
// rows for the test it is named after. Every test builds a new TwoMessageBridge, so no log, list
// or timer carries over from one to the next.
class BridgeSessionTest : public QObject {
    Q_OBJECT

private slots:
    void wholeSessionWithStopOnDisconnect();
    void keepsServingAnEmptyMaildrop();
    void progressCountsEveryRetrieval();
    void stopPressedWhileTheTimerRuns();
    void searchAgainAndServeAgain();
    void restartInsideTheDeferredStopsSecond();
    void stopRequestedDuringRetrieval();
    void stopWithAClientConnected();
    void twoDisconnectsArmTheTimerOnce();
    void probeLeavesTheMaildrop_data();
    void probeLeavesTheMaildrop();
    void startRefused_data();
    void startRefused();
    void closedWithoutQuit();
    void resetAddsALine();
    void login_data();
    void login();
};

// Follows one run with the box ticked through three stages: serving, the second after the client
// has left, and stopped. The buttons and the list are checked at each stage, and the complete log
// at the end.
void BridgeSessionTest::wholeSessionWithStopOnDisconnect()
{
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();
    QVERIFY(bridge.Serving());
    // The maximum is the number of listed files, here 2, so each retrieval moves the bar by one
    // step.
    QCOMPARE(window.ProgressBar1->maximum(), 2);
    QCOMPARE(window.ProgressBar1->value(), 0);
    // While the bridge serves, searching and editing the source folder are locked, so the list
    // cannot be replaced under a connected client.
    QVERIFY(!window.btnStartServer->isEnabled());
    QVERIFY(!window.btnSearch->isEnabled());
    QVERIFY(window.btnStopServer->isEnabled());
    QVERIFY(!window.edtSourceDir->isEnabled());

    const e2e::ClientRun run = RunPoplib(bridge.Port());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // The client's exit does not prove that the window has already handled the disconnect. The
    // timer and the panels are therefore checked only after this line is in the log.
    QVERIFY(bridge.WaitForLog("- disconnected"));
    // The disconnect of a connection that downloaded arms the one-second stop.
    QVERIFY(window.Timer1->isActive());
    QCOMPARE(window.Timer1->interval(), 1000);
    // In this second the bridge still serves although its list is already empty: the list is
    // cleared at the disconnect, not at the stop.
    QVERIFY(bridge.Serving());
    QVERIFY(bridge.Listed().empty());
    QCOMPARE(bridge.PanelText(kItemsPanel), "Items: 0");
    QCOMPARE(bridge.PanelText(kProgressLabelPanel), "");
    QVERIFY(window.ProgressBar1->isHidden());
    QCOMPARE(window.ProgressBar1->value(), 0);

    // Timer1 fires only while events are processed, so the wait has to keep the event loop
    // running.
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QVERIFY(!window.Timer1->isActive());
    // Nothing is listed any more, so both bridge buttons are off and a new search is the only way
    // on.
    QVERIFY(!window.btnStartServer->isEnabled());
    QVERIFY(!window.btnStopServer->isEnabled());
    QVERIFY(window.btnSearch->isEnabled());
    QVERIFY(window.edtSourceDir->isEnabled());
    // The placeholders in angle brackets stand for text that differs from run to run. The total is
    // the same whichever file is listed first, while the sizes of messages 1 and 2 come from the
    // order seen by the fixture.
    QVERIFY_LOG(bridge, "[ <time> ] MAILFERRY STARTED POP3 at Port:" + QString::number(bridge.Port()) +
                            "\r\n\r\n"
                            "- connected from <address>\r\n"
                            "- authenticated\r\n\r\n"
                            "[STAT]\r\n+OK 2 " + kTotalSize + "\r\n\r\n"
                            "[LIST]\r\n\r\n+OK 2 messages (" + kTotalSize + " octets)\r\n"
                            "1 " + fixture.Size(1) + "\r\n2 " + fixture.Size(2) + "\r\n.\r\n\r\n"
                            "[UIDL:-1]\r\n\r\n+OK\r\n1 <uid>\r\n2 <uid>\r\n.\r\n\r\n"
                            "[RETR] Retrieving message #1 [" + fixture.Size(1) + "]\r\n"
                            "[RETR] Retrieving message #2 [" + fixture.Size(2) + "]\r\n"
                            "+OK OL POP3 bridge signing off (maildrop empty)\r\n\r\n"
                            "- disconnected\r\n\r\n"
                            "Sent 2 of 2 messages\r\n"
                            "\r\n[ <time> ] MAILFERRY STOPPED\r\n");
    QCOMPARE(window.lblOutcome->text(), "Sent 2 of 2 messages");
    // The client logged in with the password, yet the log may show no more than "- authenticated".
    QVERIFY(!bridge.Log().contains(testsupport::kPassword));
}

// With the box clear, the same download empties the list but arms no timer. A second session then
// finds a working bridge with nothing in it.
void BridgeSessionTest::keepsServingAnEmptyMaildrop()
{
    TwoMessageBridge fixture(false);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    bridge.Start();
    const e2e::ClientRun run = RunPoplib(bridge.Port());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    QVERIFY(bridge.WaitForLog("- disconnected"));
    QVERIFY(!fixture.window().Timer1->isActive());
    QVERIFY(fixture.window().btnStopServer->isEnabled());

    testsupport::Pop3Session next(bridge.Port());
    QCOMPARE(next.LogIn(testsupport::kUser, testsupport::kPassword), "+OK Login OK\r\n");
    // An empty maildrop is not an error: STAT and the full listings answer +OK with no entries.
    // Only naming a message, as LIST 1 and RETR 1 do, brings -ERR.
    QCOMPARE(next.Command("STAT"), "+OK 0 0\r\n");
    QCOMPARE(next.MultiLine("LIST"), "+OK 0 messages (0 octets)\r\n.\r\n");
    QCOMPARE(next.MultiLine("UIDL"), "+OK\r\n.\r\n");
    QCOMPARE(next.Command("LIST 1"), "-ERR List index out of bounds (0)\r\n");
    QCOMPARE(next.Command("RETR 1"), "-ERR List index out of bounds (0)\r\n");
    QVERIFY(bridge.Serving());
}

void BridgeSessionTest::progressCountsEveryRetrieval()
{
    TwoMessageBridge fixture(false);
    TForm2& window = fixture.window();
    fixture.bridge.Start();
    testsupport::Pop3Session session(fixture.bridge.Port());
    // Connecting alone does not show the bar; the login that follows does.
    QVERIFY(window.ProgressBar1->isHidden());
    QCOMPARE(session.LogIn(testsupport::kUser, testsupport::kPassword), "+OK Login OK\r\n");
    // The client may read its reply before the window has changed, so the bar is waited for.
    QVERIFY(testsupport::WaitUntil([&] { return window.ProgressBar1->isVisible(); }));
    QCOMPARE(fixture.bridge.PanelText(kProgressLabelPanel), "  Progress");

    // The same message twice counts twice; past the maximum the bar stays full.
    const struct {
        const char* command;
        int count;
        int position;
    } steps[] = {{"RETR 1", 1, 1}, {"RETR 1", 2, 2}, {"RETR 2", 3, 2}};
    // The maximum is 2. The retrievals bring the count to 1, 2 and 3 and the bar to 1, 2 and 2, so
    // the count and the bar's position are separate values. The count is waited for because the
    // reply can reach the client first.
    for (const auto& step : steps) {
        QVERIFY(QByteArray::fromStdString(session.MultiLine(step.command)).startsWith("+OK "));
        QVERIFY(testsupport::WaitUntil([&] { return window.RetrievedCount == step.count; }));
        QCOMPARE(window.ProgressBar1->value(), step.position);
    }
    // A full bar does not hide itself while the session is open; it goes at the disconnect, as
    // wholeSessionWithStopOnDisconnect() shows.
    QVERIFY(window.ProgressBar1->isVisible());
}

// Stop Bridge in the second after a download stops at once; the timer then only disables itself.
void BridgeSessionTest::stopPressedWhileTheTimerRuns()
{
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();
    const e2e::ClientRun run = RunPoplib(bridge.Port());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    QVERIFY(bridge.WaitForLog("- disconnected"));
    QVERIFY(window.Timer1->isActive());

    // The only client has already left, so this press has nothing to wait for and serving ends
    // within the click.
    QTest::mouseClick(window.btnStopServer, Qt::LeftButton);
    QVERIFY(!bridge.Serving());
    // The log is kept as it stands after the button's stop. If the timer stopped the bridge a
    // second time, another line would appear and the comparison after the timer has run out would
    // fail.
    const QString stopped = bridge.Log();
    QVERIFY(stopped.endsWith(" ] MAILFERRY STOPPED\r\n"));
    QVERIFY(testsupport::WaitUntil([&] { return !window.Timer1->isActive(); }));
    QCOMPARE(bridge.Log(), stopped);
}

// After a download emptied the list, searching again and starting again serves the files anew.
void BridgeSessionTest::searchAgainAndServeAgain()
{
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    for (int run = 1; run <= 2; ++run) {
        bridge.Start();
        QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
        QVERIFY(bridge.Log().startsWith("[ "));
        QCOMPARE(window.ProgressBar1->maximum(), 2);
        // The first run left the count at 2, so in the second run this shows that a start sets it
        // back to 0.
        QCOMPARE(window.RetrievedCount.load(), 0);
        const e2e::ClientRun download = RunPoplib(bridge.Port());
        QVERIFY2(download.finished && download.exitCode == 0, download.output.constData());
        // The client prints the number of messages and their total size, so the second run must
        // offer the same two files as the first.
        QCOMPARE(download.output, QByteArray("2 " + kTotalSize.toUtf8() + "\n"));
        // The deferred stop has to be over before the next search, since the search button is off
        // while the bridge serves.
        QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
        QVERIFY(!window.btnStartServer->isEnabled());
        bridge.Search(fixture.folder.Path());
        QCOMPARE(bridge.Listed().size(), std::size_t{2});
    }
}

// A deferred stop armed in the last run must not end the next one: the user stops at once,
// searches and starts again within the second.
void BridgeSessionTest::restartInsideTheDeferredStopsSecond()
{
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();
    {
        // One message of two is enough to count as a download and arm the timer. The block's end
        // also destroys the session, so no old connection is left for the new run.
        testsupport::Pop3Session session(bridge.Port());
        session.LogIn(testsupport::kUser, testsupport::kPassword);
        QVERIFY(QByteArray::fromStdString(session.MultiLine("RETR 1")).startsWith("+OK "));
        session.Command("QUIT");
    }
    QVERIFY(bridge.WaitForLog("- disconnected"));
    QVERIFY(window.Timer1->isActive());
    QTest::mouseClick(window.btnStopServer, Qt::LeftButton);
    QVERIFY(!bridge.Serving());

    bridge.Search(fixture.folder.Path());
    bridge.Start();
    QVERIFY(bridge.Serving());
    // The start itself must find or leave the timer idle. A timer still running here would fire
    // within the second and end the new run in the middle of the download below.
    QVERIFY(!window.Timer1->isActive());
    const e2e::ClientRun download = RunPoplib(bridge.Port());
    QVERIFY2(download.finished && download.exitCode == 0, download.output.constData());
}

// The box is clear here, so the stop comes from the button alone. Because the connected client has
// already retrieved a message, the first press only requests the stop and lets the session end by
// itself; compare stopWithAClientConnected(), where nothing was retrieved.
void BridgeSessionTest::stopRequestedDuringRetrieval()
{
    TwoMessageBridge fixture(false);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();
    testsupport::Pop3Session session(bridge.Port());
    session.LogIn(testsupport::kUser, testsupport::kPassword);
    QVERIFY(QByteArray::fromStdString(session.MultiLine("RETR 1")).startsWith("+OK "));

    QTest::mouseClick(window.btnStopServer, Qt::LeftButton);
    QCOMPARE(window.State(), TForm2::WindowState::StopRequested);
    // The button stays usable under a new caption while the request is pending.
    QVERIFY(window.btnStopServer->isEnabled());
    QCOMPARE(window.btnStopServer->text(), "Stop Now");
    QVERIFY(bridge.Serving());
    QCOMPARE(window.Maildrop().StopRequested(), true);
    // After the request every RETR is refused, for the message not yet sent as well as for the one
    // already sent. The count therefore stays at 1, which the log reports as "Sent 1 of 2
    // messages".
    QCOMPARE(session.Command("RETR 2"), "-ERR The bridge is stopping\r\n");
    QCOMPARE(session.Command("RETR 1"), "-ERR The bridge is stopping\r\n");
    QCOMPARE(session.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    QVERIFY(session.Client().WaitClosed());

    QVERIFY(bridge.WaitForLog("- disconnected"));
    // The box is clear, so it is the pending request that makes this disconnect arm the timer.
    QVERIFY(window.Timer1->isActive());
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QCOMPARE(window.RetrievedCount.load(), 1);
    QVERIFY(!window.btnStartServer->isEnabled());
    QVERIFY(!window.btnStopServer->isEnabled());
    // The two refused RETR commands leave no line in the log: after message 1 comes the sign-off.
    QVERIFY_LOG(bridge, "[ <time> ] MAILFERRY STARTED POP3 at Port:" + QString::number(bridge.Port()) +
                            "\r\n\r\n- connected from <address>\r\n- authenticated\r\n\r\n"
                            "[RETR] Retrieving message #1 [" + fixture.Size(1) + "]\r\n"
                            "+OK OL POP3 bridge signing off (maildrop empty)\r\n\r\n"
                            "- disconnected\r\n\r\n"
                            "Sent 1 of 2 messages\r\n"
                            "\r\n[ <time> ] MAILFERRY STOPPED\r\n");
}

// No message was retrieved, so one press ends serving at once and closes the client's connection,
// without the StopRequested state.
void BridgeSessionTest::stopWithAClientConnected()
{
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    bridge.Start();
    testsupport::Pop3Session session(bridge.Port());
    session.LogIn(testsupport::kUser, testsupport::kPassword);
    QVERIFY(bridge.WaitForLog("- authenticated"));

    QTest::mouseClick(fixture.window().btnStopServer, Qt::LeftButton);
    QVERIFY(!bridge.Serving());
    QVERIFY(session.Client().WaitClosed());
    const QString log = bridge.Log();
    const auto disconnected = log.indexOf("- authenticated\r\n\r\n- disconnected\r\n\r\n");
    // A missing text gives -1, so this fails when either line is absent as well as when the stop
    // is logged before the disconnect.
    QVERIFY2(disconnected >= 0 && disconnected < log.indexOf("MAILFERRY STOPPED"),
             qPrintable(e2e::Visible(log)));
    QVERIFY(log.endsWith(" ] MAILFERRY STOPPED\r\n"));
    // That connection downloaded nothing, so the files stay listed for the next start.
    QCOMPARE(bridge.Listed().size(), std::size_t{2});
    QVERIFY(fixture.window().btnStartServer->isEnabled());
}

void BridgeSessionTest::twoDisconnectsArmTheTimerOnce()
{
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();
    int fired = 0;
    // Counts the timer's real expiries next to the bridge's own handler, so a second deferred stop
    // would show even if it logged nothing.
    QObject::connect(window.Timer1, &QTimer::timeout, [&] { ++fired; });
    testsupport::Pop3Session first(bridge.Port());
    testsupport::Pop3Session second(bridge.Port());
    // Both connections have to retrieve something, otherwise only one of the two disconnects would
    // try to arm the timer. Both can fetch message 1, since the list is cleared only at a
    // disconnect.
    for (testsupport::Pop3Session* session : {&first, &second}) {
        session->LogIn(testsupport::kUser, testsupport::kPassword);
        QVERIFY(QByteArray::fromStdString(session->MultiLine("RETR 1")).startsWith("+OK "));
    }
    const auto disconnects = [&] { return bridge.Log().count("- disconnected"); };

    first.Command("QUIT");
    QVERIFY(testsupport::WaitUntil([&] { return disconnects() == 1; }));
    QVERIFY(window.Timer1->isActive());
    // Suppose 990 ms remain here. After the second disconnect the value must be 990 or less; a
    // restarted timer would be back near 1000.
    const int remainingAfterFirst = window.Timer1->remainingTime();
    second.Command("QUIT");
    QVERIFY(testsupport::WaitUntil([&] { return disconnects() == 2; }));
    // Arming an armed timer does not start its second again.
    if (window.Timer1->isActive()) QVERIFY(window.Timer1->remainingTime() <= remainingAfterFirst);

    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QCOMPARE(fired, 1);
    QCOMPARE(bridge.Log().count("MAILFERRY STOPPED"), 1);
}

void BridgeSessionTest::probeLeavesTheMaildrop_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<bool>("quits");

    // Every row is one block of commands that is sent in a single piece, without waiting for
    // replies.
    const QString login =
        "USER " + testsupport::kUser + "\r\nPASS " + testsupport::kPassword + "\r\n";
    QTest::newRow("connect and quit") << "" << true;
    QTest::newRow("log in and quit") << login << true;
    QTest::newRow("log in, STAT, LIST, UIDL, quit") << login + "STAT\r\nLIST\r\nUIDL\r\n" << true;
    // DELE is in this row to show that marking a message as deleted does not count as a download
    // and leaves the file listed.
    QTest::newRow("log in, LIST 1, UIDL 2, DELE 1, NOOP, quit")
        << login + "LIST 1\r\nUIDL 2\r\nDELE 1\r\nNOOP\r\n" << true;
    QTest::newRow("wrong password, quit")
        << "USER " + testsupport::kUser + "\r\nPASS wrong\r\n" << true;
    QTest::newRow("log in, close without quit") << login + "STAT\r\n" << false;
}

// A mail client's account test logs in and goes without downloading: the folder stays listed and
// the bridge keeps running, for the real download that follows.
void BridgeSessionTest::probeLeavesTheMaildrop()
{
    QFETCH(QString, commands);
    QFETCH(bool, quits);
    TwoMessageBridge fixture(true);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();
    {
        testsupport::LoopbackClient probe(bridge.Port());
        probe.Send((commands + (quits ? "QUIT\r\n" : "")).toStdString());
        // Closing only the sending side tells the bridge that no more commands will come, while
        // the client can still read replies and see the bridge close the connection.
        if (!quits) probe.ShutdownWrite();
        QVERIFY(probe.WaitClosed());
    }
    QVERIFY(bridge.WaitForLog("- disconnected"));
    // The box is ticked and a client has just left, but no RETR was sent: a disconnect alone must
    // not arm the timer.
    QVERIFY(!window.Timer1->isActive());
    QVERIFY(bridge.Serving());
    QCOMPARE(bridge.Listed().size(), std::size_t{2});
    QCOMPARE(bridge.PanelText(kItemsPanel), "Items: 2");
    QVERIFY(window.ProgressBar1->isHidden());
    QVERIFY(window.btnStopServer->isEnabled());

    const e2e::ClientRun run = RunPoplib(bridge.Port());
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // The probe's own "- disconnected" is already in the log, so waiting for the text alone would
    // succeed at once. Counting to 2 waits for the real client's.
    QVERIFY(testsupport::WaitUntil([&] { return bridge.Log().count("- disconnected") == 2; }));
    QVERIFY(bridge.Listed().empty());
    QCOMPARE(bridge.PanelText(kItemsPanel), "Items: 0");
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QVERIFY(!bridge.Log().contains(testsupport::kPassword));
}

void BridgeSessionTest::startRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("expectedLog");

    const QString noAccount = "ERROR! Bridge account needs a user name and a password.\r\n";
    QTest::newRow("empty password") << testsupport::kUser << "" << false << noAccount;
    QTest::newRow("empty user name") << "" << testsupport::kPassword << false << noAccount;
    QTest::newRow("both empty") << "" << "" << false << noAccount;
    // A client sends 7-bit words: such an account could never log in.
    const QString unsendable =
        "ERROR! Bridge account: use ASCII letters, digits and signs only, without spaces.\r\n";
    // The two escapes are the UTF-8 bytes of one accented letter. A hex escape takes in every hex
    // digit that follows, so the text after it must not begin with 0-9 or a-f; the "s" here ends
    // it.
    QTest::newRow("accented password")
        << testsupport::kUser << QString::fromUtf8("s\xC3\xA9same") << false << unsendable;
    QTest::newRow("password with a space")
        << testsupport::kUser << "open sesame" << false << unsendable;
    QTest::newRow("user name with a space")
        << "mail ferry" << testsupport::kPassword << false << unsendable;
    // The port is known only when the test runs, so the row carries "<port>" and startRefused()
    // puts the number in.
    QTest::newRow("port taken") << testsupport::kUser << testsupport::kPassword << true
                                << "ERROR! Bridge can not be started.\r\n"
                                   "Port <port>: Address already in use\r\n";
}

void BridgeSessionTest::startRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, portTaken);
    QFETCH(QString, expectedLog);
    TwoMessageBridge fixture(false);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    // Held through a pointer so that the port can be freed in the middle of the test; it is null
    // in the account rows.
    auto holder = portTaken ? std::make_unique<PortHolder>() : nullptr;

    bridge.Start(user, password, holder ? holder->Port() : 0);
    QVERIFY(!bridge.Serving());
    QCOMPARE(bridge.Log(), expectedLog.replace("<port>", QString::number(bridge.Port())));
    // A refused start leaves the window as it was before the press, with the list kept, so the
    // user can correct the entry and press again.
    QVERIFY(window.btnStartServer->isEnabled());
    QVERIFY(!window.btnStopServer->isEnabled());
    QVERIFY(window.btnSearch->isEnabled());
    QVERIFY(window.edtSourceDir->isEnabled());

    // With the cause gone, the next press starts.
    holder.reset();
    // Uses the same port as the refused attempt, so in the last row it also shows that the failed
    // start left nothing holding the port.
    bridge.Start(testsupport::kUser, testsupport::kPassword, bridge.Port());
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));
    // The log now begins with the start line, so the error text of the refused attempt is gone.
    QVERIFY(bridge.Log().startsWith("[ "));
}

void BridgeSessionTest::closedWithoutQuit()
{
    TwoMessageBridge fixture(false);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    bridge.Start();
    {
        // The block's end destroys the session and closes its connection without a QUIT.
        testsupport::Pop3Session session(bridge.Port());
        session.LogIn(testsupport::kUser, testsupport::kPassword);
    }
    const QString ended = "EMessage: Connection Closed Gracefully.";
    // This text is appended after the disconnect line and has no line end of its own, so the log
    // must stop exactly there.
    QVERIFY(testsupport::WaitUntil([&] { return bridge.Log().endsWith(ended); }));
    const QString start =
        "[ <time> ] MAILFERRY STARTED POP3 at Port:" + QString::number(bridge.Port()) + "\r\n\r\n";
    QVERIFY_LOG(bridge, start + "- connected from <address>\r\n- authenticated\r\n\r\n- disconnected\r\n\r\n" + ended);

    // The next line first ends the appended text.
    QTest::mouseClick(fixture.window().btnStopServer, Qt::LeftButton);
    QVERIFY(!bridge.Serving());
    // Of the two line ends before the stop line, the first finishes the appended text and the
    // second is the empty line that precedes every stop. No "Sent" line appears, since nothing was
    // retrieved.
    QVERIFY_LOG(bridge, start + "- connected from <address>\r\n- authenticated\r\n\r\n- disconnected\r\n\r\n" + ended +
                            "\r\n\r\n[ <time> ] MAILFERRY STOPPED\r\n");
}

// RSET leaves the log of the session before it.
void BridgeSessionTest::resetAddsALine()
{
    TwoMessageBridge fixture(false);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    bridge.Start();
    testsupport::Pop3Session session(bridge.Port());
    session.LogIn(testsupport::kUser, testsupport::kPassword);
    QCOMPARE(session.Command("RSET"), "+OK\r\n");
    // The session is still logged in after RSET, and both messages are still offered.
    QCOMPARE(session.Command("STAT"), "+OK 2 " + kTotalSize.toStdString() + "\r\n");
    const QString expected = "[ <time> ] MAILFERRY STARTED POP3 at Port:" +
                             QString::number(bridge.Port()) +
                             "\r\n\r\n- connected from <address>\r\n- authenticated\r\n\r\n>>>RESET\r\n"
                             "[STAT]\r\n+OK 2 " + kTotalSize + "\r\n\r\n";
    QVERIFY2(testsupport::WaitUntil([&] { return e2e::MatchesLog(bridge.Log(), expected); }),
             qPrintable(e2e::Visible(bridge.Log())));
}

// The line a refused login adds: who tried, from where.
QString Refused(const QString& user)
{
    return "- login failed for user \"" + user + "\" from <address>\r\n";
}

void BridgeSessionTest::login_data()
{
    QTest::addColumn<bool>("apop");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logLines");

    const QString kUser = testsupport::kUser;
    const QString kPassword = testsupport::kPassword;
    QTest::newRow("USER/PASS") << false << kUser << kPassword << true << "- authenticated\r\n\r\n";
    QTest::newRow("USER/PASS, wrong password") << false << kUser << "wrong" << false << Refused(kUser);
    // This row tests something only while the shared password has a lower-case letter, and the
    // next one only while it is longer than four characters; otherwise the changed password would
    // equal the right one.
    QTest::newRow("USER/PASS, password in other case")
        << false << kUser << kPassword.toUpper() << false << Refused(kUser);
    QTest::newRow("USER/PASS, password's first part")
        << false << kUser << kPassword.left(4) << false << Refused(kUser);
    QTest::newRow("USER/PASS, password and more") << false << kUser << kPassword + "x" << false << Refused(kUser);
    QTest::newRow("USER/PASS, other user") << false << "someone" << kPassword << false << Refused("someone");
    // An APOP attempt logs ">>>" whether it succeeds or not, and a successful one adds no "-
    // authenticated" line.
    QTest::newRow("APOP") << true << kUser << kPassword << true << ">>>\r\n";
    QTest::newRow("APOP, wrong digest") << true << kUser << "wrong" << false << ">>>\r\n" + Refused(kUser);
    QTest::newRow("APOP, other mailbox")
        << true << "someone" << kPassword << false << ">>>\r\n" + Refused("someone");
}

void BridgeSessionTest::login()
{
    QFETCH(bool, apop);
    QFETCH(QString, name);
    QFETCH(QString, secret);
    QFETCH(bool, accepted);
    QFETCH(QString, logLines);
    TwoMessageBridge fixture(false);
    testsupport::BridgeWindow& bridge = fixture.bridge;
    TForm2& window = fixture.window();
    bridge.Start();

    testsupport::Pop3Session session(bridge.Port());
    std::string reply;
    if (apop) {
        QVERIFY(!session.Challenge().empty());
        // APOP sends the MD5 digest of the greeting's challenge followed directly by the secret. A
        // wrong secret therefore changes the digest and nothing else in the command.
        reply = session.Command("APOP " + name.toStdString() + " " +
                            testsupport::Md5Hex(session.Challenge() + secret.toStdString()));
    } else {
        reply = session.LogIn(name, secret);
    }
    QCOMPARE(reply, accepted ? "+OK Login OK\r\n" : "-ERR Login failed\r\n");
    // STAT works only after a login, so this confirms that the reply matches the session's real
    // state. When refused, STAT adds nothing to the log.
    QCOMPARE(QByteArray::fromStdString(session.Command("STAT")).startsWith("+OK 2 "), accepted);

    const QString stat = accepted ? "[STAT]\r\n+OK 2 " + kTotalSize + "\r\n\r\n" : "";
    const QString firstLines =
        "[ <time> ] MAILFERRY STARTED POP3 at Port:" + QString::number(bridge.Port()) +
        "\r\n\r\n- connected from <address>\r\n" + logLines + stat;
    // A reply's lines are logged once it has gone out, so they may follow the reply to the client.
    QVERIFY2(testsupport::WaitUntil([&] { return e2e::MatchesLog(bridge.Log(), firstLines); }),
             qPrintable(bridge.Log()));
    // A second connection's line comes after every effect of the first: nothing more came.
    testsupport::Pop3Session marker(bridge.Port());
    // "- disconnected" does not contain "- connected", so only the two arrivals are counted.
    QVERIFY(testsupport::WaitUntil([&] { return bridge.Log().count("- connected") == 2; }));
    QVERIFY_LOG(bridge, firstLines + "- connected from <address>\r\n");
    // The bar and its label appear after a USER/PASS login; an APOP login leaves them hidden.
    const bool progressShown = accepted && !apop;
    QCOMPARE(window.ProgressBar1->isVisible(), progressShown);
    QCOMPARE(bridge.PanelText(kProgressLabelPanel), progressShown ? "  Progress" : "");
    QVERIFY(!bridge.Log().contains(testsupport::kPassword));
}

// The class is declared in this source file, so the generated .moc file has to be included after
// it for the slots to be found.
QTEST_MAIN(BridgeSessionTest)
#include "tst_bridge_session.moc"
