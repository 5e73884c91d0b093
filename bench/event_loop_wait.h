#pragma once
// Keeps this thread's Qt event loop running until a condition holds, testing it every few
// milliseconds; and measures how long the loop was kept from running meanwhile. Window thread.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace bench {

void RunEventLoopUntil(const std::function<bool()>& done);

// From its construction on, the longest time between two turns of this thread's event loop, by
// a timer that asks for a turn every millisecond: the longest the window could not answer.
class LongestStall {
public:
    LongestStall();
    double Milliseconds() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

}  // namespace bench
