#include "tests/robustness/warm_up_run.h"

#include <QThreadPool>

#include <chrono>

#include "tests/robustness/deadline_latch.h"
#include "tests/support/pop3_session.h"

namespace robustness {
namespace {

// The toolkit's painting borrows threads from its global pool as it needs them: have every one of
// them running, and kept, before a test counts threads.
void StartEveryPoolThread()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1);
    const int count = pool.maxThreadCount();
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

void WarmUpRun(testsupport::BridgeWindow& bridge)
{
    StartEveryPoolThread();
    bridge.ClickStart();
    {
        testsupport::Pop3Session client(bridge.Port());
        client.Command("QUIT");
        client.Client().WaitClosed();
    }
    bridge.ClickStop();
}

std::size_t ListDescriptors(testsupport::BridgeWindow& bridge)
{
    // The searched folder stays open while a list holds its entries: the one the window shows, or
    // the run's, which outlasts the POP3 view a download empties.
    const bool listed = bridge.Window().MessageList().Count() > 0 || bridge.Window().Delivery().Listed().Count() > 0;
    return listed ? 1 : 0;
}

}  // namespace robustness
