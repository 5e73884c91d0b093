#pragma once
// EffectQueue: hands window effects from connection and listener threads to the window's thread.
// Posting never waits; the window's thread carries the effects out in the order they were posted,
// from its event loop or when Drain is called (deactivation drains what the ended connections
// left before the controller writes its stop line). The event loop takes the effects in batches
// and handles its input between two batches, so that clients posting faster than the window
// carries effects out cannot freeze it.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class EffectQueue : public QObject {
    Q_OBJECT

public:
    using Effect = std::function<void()>;

    explicit EffectQueue(QObject* parent = nullptr);

    // Any thread.
    void Post(Effect effect);

    // Window thread: carries out every effect posted so far, and those they post themselves.
    void Drain();

private:
    // Event loop: the effects posted before it began, then the loop's own events before the rest.
    // Invoked by name, so that the toolkit makes the queued call itself: the effects then pass
    // from thread to thread only through mutex_, which the thread sanitizer sees.
    Q_INVOKABLE void DrainBatch();
    bool TakeNext(Effect& effect);

    std::mutex mutex_;
    std::deque<Effect> pending_;   // guarded by mutex_
    bool drainScheduled_ = false;  // guarded by mutex_
};
