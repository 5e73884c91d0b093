#pragma once
// SIGINT and SIGTERM turned into a call on the event loop: the signal handler only writes a byte
// to a pipe, and a QSocketNotifier on the pipe's other end makes the call, so that the stop runs
// as ordinary code. While an object exists, the first such signal no longer ends the process; the
// second ends it at once from the handler (exit status 1, a line on standard error), even while
// the event loop waits for a connection that does not end.

#include <QObject>

#include <functional>
#include <memory>

#include <csignal>

#include "base/unique_fd.h"

class QSocketNotifier;

namespace app {

class StopSignals : public QObject {
    Q_OBJECT

public:
    // Main thread, with its event loop; one object at a time. stop runs on that thread for the
    // first signal received. Whatever the process writes to standard output must be flushed as it
    // is written: the second signal leaves no time to flush it.
    explicit StopSignals(std::function<void()> stop);
    // Puts the handlers that were there before back.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void Received();

    std::function<void()> stop_;
    base::UniqueFd readEnd_;
    base::UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

}  // namespace app
