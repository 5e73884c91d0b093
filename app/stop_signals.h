#pragma once
// SIGINT and SIGTERM turned into a call on the event loop: the signal handler only writes a byte
// to a pipe, and a QSocketNotifier on the pipe's other end makes the call, so that the stop runs
// as ordinary code. While an object exists, those signals no longer end the process.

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
    // Main thread, with its event loop; one object at a time. stop runs on that thread once for
    // each signal received.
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
