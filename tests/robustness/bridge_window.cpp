/*
 * Drives the real form as a user would, by filling in its widgets and clicking its buttons. The
 * constructor leaves it searched but not started; ClickStart and ClickStop then begin and end a
 * run. Waiting goes through WaitUntil, which keeps the event loop turning.
 */
#include "tests/robustness/bridge_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThreadPool>
#include <QtTest>

#include <stdexcept>

#include "app/process_log.h"
#include "tests/robustness/application.h"
#include "tests/robustness/deadline_latch.h"
#include "tests/robustness/pop3_session.h"
#include "tests/support/loopback_client.h"

namespace robustness {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

// Overlapping occurrences count too: "aa" is found twice in "aaa".
int CountOf(const QString& log, const QString& text) { return static_cast<int>(log.count(text)); }

BridgeWindow::BridgeWindow(const std::filesystem::path& folder, BridgeOptions options)
    : application_(Application())
{
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) throw std::runtime_error("window not shown");
    window_.chbStopOnDisconnect->setChecked(options.stopOnDisconnect);
    window_.edtUserName->setText(QString::fromLatin1(kUserName));
    window_.edtPassword->setText(QString::fromLatin1(kPassword));
    window_.spnPort->setValue(testsupport::FreePort());
    Search(folder);
}

int BridgeWindow::Port() const { return window_.spnPort->value(); }

QString BridgeWindow::Log() { return window_.Log().Text(); }

void BridgeWindow::Search(const std::filesystem::path& folder)
{
    window_.edtSourceDir->setText(QString::fromStdString(folder.string()));
    // A click on a disabled button does nothing, so throwing here shows the cause instead of a
    // later, unrelated failure.
    if (!window_.btnSearch->isEnabled()) throw std::runtime_error("Search is not enabled");
    QTest::mouseClick(window_.btnSearch, Qt::LeftButton);
}

void BridgeWindow::ClickStart()
{
    if (!window_.btnStartServer->isEnabled()) throw std::runtime_error("Start Bridge is not enabled");
    QTest::mouseClick(window_.btnStartServer, Qt::LeftButton);
}

void BridgeWindow::ClickStop()
{
    if (!window_.btnStopServer->isEnabled()) throw std::runtime_error("Stop Bridge is not enabled");
    QTest::mouseClick(window_.btnStopServer, Qt::LeftButton);
}

namespace {

// The toolkit's painting borrows threads from its global pool as it needs them: have every one of
// them running, and kept, before a test counts threads.
void StartEveryPoolThread()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    // A negative timeout means idle threads never expire, which keeps the thread count steady
    // afterwards.
    pool.setExpiryTimeout(-1);
    const int count = pool.maxThreadCount();
    // Each task waits here for all the others, so no thread can finish one and take the next: with
    // a count of 4, four tasks need four threads.
    DeadlineLatch allRunning(count);
    DeadlineLatch allDone(count);
    for (int i = 0; i < count; ++i) {
        pool.start([&] {
            allRunning.CountDown();
            allRunning.WaitFor(std::chrono::seconds(30));
            allDone.CountDown();
        });
    }
    allDone.WaitFor(std::chrono::seconds(60));
}

}  // namespace

void BridgeWindow::WarmUpRun()
{
    StartEveryPoolThread();
    ClickStart();
    {
        Pop3Session client(Port());
        client.Greeting();
        client.Command("QUIT");
        // The server's close is awaited before the stop, so that ClickStop does not meet a client
        // still connected.
        client.Client().WaitClosed();
    }
    ClickStop();
}

std::string BridgeWindow::PathOf(int number)
{
    // Message numbers start at 1 and list rows at 0, so message 1 is row 0.
    return window_.MessageList().Path(number - 1);
}

int BridgeWindow::NumberOf(const std::string& fileName)
{
    const std::vector<std::string> paths = window_.MessageList().Snapshot();
    // Only the file name is compared, so of two files with the same name in different folders the
    // first listed wins.
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (std::filesystem::path(paths[i]).filename() == fileName) return static_cast<int>(i) + 1;
    throw std::runtime_error(fileName + " is not listed");
}

bool BridgeWindow::WaitForLog(const QString& text, int count, std::chrono::milliseconds limit)
{
    // The log is read afresh at each check and counted as a whole, so text that has already
    // appeared once needs a count of 2 to wait for its next occurrence.
    return WaitUntil([&] { return CountOf(Log(), text) >= count; }, limit);
}

}  // namespace robustness
