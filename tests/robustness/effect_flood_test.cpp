// Connections that post window effects faster than the window carries them out must not freeze
// the window: its event loop handles what it has queued between two batches of effects.
#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <thread>
#include <vector>

#include "bridge/effect_queue.h"
#include "tests/support/application.h"
#include "tests/support/wait_until.h"

namespace robustness {
namespace {

using testsupport::Application;
using testsupport::WaitUntil;

TEST(EffectFlood, QueuedEventsRunBetweenBatchesOfEffectsThatKeepArriving)
{
    Application();
    EffectQueue queue;
    constexpr int kChain = 20;
    int carriedOut = 0;
    int carriedOutWhenQueuedEventRan = -1;
    // Each effect posts the next, as a stream of clients would; the first also queues an event
    // as the window's input would be queued.
    std::function<void()> next = [&] {
        if (++carriedOut == 1) {
            QMetaObject::invokeMethod(
                &queue, [&] { carriedOutWhenQueuedEventRan = carriedOut; }, Qt::QueuedConnection);
        }
        if (carriedOut < kChain) queue.Post(next);
    };
    queue.Post(next);
    ASSERT_TRUE(WaitUntil([&] { return carriedOut == kChain && carriedOutWhenQueuedEventRan >= 0; }));
    EXPECT_LT(carriedOutWhenQueuedEventRan, kChain);
}

TEST(EffectFlood, DrainCarriesOutEveryPostedEffectInOrder)
{
    Application();
    EffectQueue queue;
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) queue.Post([&order, i] { order.push_back(i); });
    });
    poster.join();
    queue.Drain();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace robustness
