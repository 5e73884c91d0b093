/*
 * Carries a signal from its handler to the event loop through a non-blocking pipe. WriteWakeUp
 * counts the signal and writes a byte, the notifier sees the read end become readable, and
 * Received drains it and calls stop_. The handler reaches the object only through the two globals,
 * which the constructor sets and the destructor detaches.
 */
#include "cli/stop_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/system_error.h"

namespace app {

namespace {

// The pipe's write end for the handler; -1 while no StopSignals exists.
volatile std::sig_atomic_t gWriteEnd = -1;
volatile std::sig_atomic_t gReceived = 0;

// May interrupt any code, so it uses only async-signal-safe calls. SIGINT and SIGTERM share the
// count: one of each makes two.
void WriteWakeUp(int)
{
    gReceived = gReceived + 1;
    if (gReceived >= 2) {
        static constexpr char kLine[] = "mailferry: stopped at once by a second signal\n";
        [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
        ::_exit(EXIT_FAILURE);
    }
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: losing this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = savedErrno;
}

void Install(int signal, struct sigaction& previous)
{
    struct sigaction action {};
    action.sa_handler = WriteWakeUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(signal, &action, &previous) != 0) throw base::SystemError("sigaction", errno);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw base::SystemError("pipe2", errno);
    readEnd_ = base::UniqueFd(ends[0]);
    writeEnd_ = base::UniqueFd(ends[1]);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::Received);
    // Set before the handlers are installed, as a signal may arrive right after.
    gWriteEnd = writeEnd_.Get();
    gReceived = 0;
    Install(SIGINT, previousInterrupt_);
    Install(SIGTERM, previousTerminate_);
}

StopSignals::~StopSignals()
{
    // Handlers go back before the members close the pipe.
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
    gWriteEnd = -1;
}

void StopSignals::Received()
{
    // Drained until the non-blocking read fails; bytes left behind would activate the notifier
    // again.
    char bytes[64];
    ssize_t n = 0;
    int received = 0;
    while ((n = ::read(readEnd_.Get(), bytes, sizeof bytes)) > 0) received += static_cast<int>(n);
    if (received > 0) stop_();
}

}  // namespace app
