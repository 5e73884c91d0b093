#include "bench/event_loop_wait.h"

#include <QEventLoop>

#include <algorithm>

namespace bench {
namespace {

constexpr int kPollMs = 5;

}  // namespace

void RunEventLoopUntil(const std::function<bool()>& done)
{
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(kPollMs);
    loop.exec();
}

LongestStall::LongestStall()
{
    clock_.start();
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
        const qint64 now = clock_.nsecsElapsed();
        longestNs_ = std::max(longestNs_, now - lastNs_);
        lastNs_ = now;
    });
    tick_.start(1);
}

}  // namespace bench
