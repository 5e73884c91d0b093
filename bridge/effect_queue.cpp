#include "bridge/effect_queue.h"

namespace {

// About the interval at which a screen shows change.
constexpr int kBurstIntervalMs = 10;

}  // namespace

EffectQueue::EffectQueue(QObject* parent) : QObject(parent)
{
    nextBatch_.setSingleShot(true);
    nextBatch_.setInterval(kBurstIntervalMs);
    connect(&nextBatch_, &QTimer::timeout, this, &EffectQueue::DrainBatchOrEndBurst);
}

void EffectQueue::Post(Effect effect)
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(effect));
        schedule = !drainScheduled_;
        drainScheduled_ = true;
    }
    // One queued call per burst: the window's event loop drains everything posted up to then.
    if (schedule) QMetaObject::invokeMethod(this, "DrainBatch", Qt::QueuedConnection);
}

bool EffectQueue::TakeNext(Effect& effect)
{
    std::lock_guard lock(mutex_);
    if (pending_.empty()) {
        drainScheduled_ = false;
        return false;
    }
    effect = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

void EffectQueue::Drain()
{
    for (Effect effect; TakeNext(effect);) effect();
}

void EffectQueue::DrainBatch()
{
    std::size_t batch = 0;
    {
        std::lock_guard lock(mutex_);
        batch = pending_.size();
    }
    // One at a time from the shared queue, so that the order holds even if an effect runs a
    // nested event loop.
    for (Effect effect; batch > 0 && TakeNext(effect); --batch) effect();
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        more = !pending_.empty();
        drainScheduled_ = true;
    }
    // Queued behind what the loop already has: input and timers come before the next batch.
    if (more) {
        QMetaObject::invokeMethod(this, "DrainBatch", Qt::QueuedConnection);
    } else {
        nextBatch_.start();
    }
}

void EffectQueue::DrainBatchOrEndBurst()
{
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) {
            drainScheduled_ = false;
            return;
        }
    }
    DrainBatch();
}
