/*
 * Keeps posted effects in a deque under a mutex and runs them one at a time on the thread that
 * drains.
 */
#include "app/effect_queue.h"

EffectQueue::EffectQueue(QObject* parent) : QObject(parent) {}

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
    if (schedule) QMetaObject::invokeMethod(this, &EffectQueue::Drain, Qt::QueuedConnection);
}

void EffectQueue::Drain()
{
    for (;;) {
        Effect effect;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                // Cleared under the same lock that found the queue empty, so the next Post is sure
                // to schedule a new call.
                drainScheduled_ = false;
                return;
            }
            effect = std::move(pending_.front());
            pending_.pop_front();
        }
        // Runs outside the lock, so an effect may post another without a deadlock.
        effect();
    }
}
