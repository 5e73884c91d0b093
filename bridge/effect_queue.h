#pragma once
// EffectQueue: hands window effects from connection and listener threads to the window's thread.
// Posting never waits; the window's thread carries the effects out in the order they were posted,
// from its event loop or when Drain is called (deactivation drains what the ended connections
// left before the controller writes its stop line). The event loop takes the effects in batches
// and handles its input between two batches, so that clients posting faster than the window
// carries effects out cannot freeze it. While effects keep coming, the window takes them on a short
// timer instead of being woken by each post: a download that posts an effect for every message
// then wakes it a hundred times a second, not once per message.

#include <QObject>
#include <QTimer>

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
    // Timer: the next batch, or, when nothing came meanwhile, the end of the burst.
    void DrainBatchOrEndBurst();
    bool TakeNext(Effect& effect);

    QTimer nextBatch_;  // window thread
    std::mutex mutex_;
    std::deque<Effect> pending_;   // guarded by mutex_
    // A batch is queued or the timer runs: posts need not wake the window.
    bool drainScheduled_ = false;  // guarded by mutex_
};
