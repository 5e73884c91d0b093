/*
 * Operates the window through its own widgets and checks its state after each step, throwing when
 * a step did not take effect. StartBridge runs Search first and needs the expected number of
 * messages listed; StopBridge belongs after the clients' download. Waits run the event loop,
 * because the window's work goes on there, and end at a deadline so that a stuck benchmark fails
 * instead of hanging.
 */
#include "bench/bridge_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <stdexcept>
#include <string>

#include "bench/event_loop_wait.h"
#include "gui/main_window.h"
#include "tests/support/loopback_client.h"

namespace bench {
namespace {

// The window drains every effect of the download here, the log lines of every RETR among them.
constexpr int kDisconnectLimitMs = 300'000;
// The search converts every .msg entry once in its check.
constexpr int kSearchLimitMs = 300'000;

}  // namespace

void Search(TForm2& window, const QString& folder, const QString& fileType)
{
    window.edtSourceDir->setText(folder);
    window.ComboBox1->setCurrentIndex(window.ComboBox1->findText(fileType));
    window.btnSearch->click();
    const QDeadlineTimer deadline(kSearchLimitMs);
    const auto idle = [&] { return window.State() == TForm2::WindowState::Idle; };
    // The click must already have moved the window out of Idle, or this wait would end at once. It
    // also ends at the deadline, hence the second look at the state below.
    RunEventLoopUntil([&] { return idle() || deadline.hasExpired(); });
    if (!idle()) throw std::runtime_error("the search did not end");
}

int StartBridge(TForm2& window, const QString& folder, int messages, const BridgeAccount& account,
                const QString& fileType)
{
    Search(window, folder, fileType);
    // A wrong count stops the run before the bridge starts, so no figures are taken on the wrong
    // set of messages.
    if (window.MessageList().Count() != messages)
        throw std::runtime_error("the search listed " + std::to_string(window.MessageList().Count()) +
                                 " files, expected " + std::to_string(messages));
    window.edtUserName->setText(account.User);
    window.edtPassword->setText(account.Password);
    // The bridge has to outlive the disconnect, since StopBridge presses the stop button itself.
    window.chbStopOnDisconnect->setChecked(false);
    const int port = testsupport::FreePort();
    window.spnPort->setValue(port);
    window.btnStartServer->click();
    if (!window.IdPOP3Server1.Active()) throw std::runtime_error("the bridge did not start");
    return port;
}

void StopBridge(TForm2& window)
{
    const QDeadlineTimer deadline(kDisconnectLimitMs);
    const auto disconnected = [&] {
        // Both must hold: the list emptied and no retrieval still active.
        return window.MessageList().Count() == 0 && !window.Maildrop().RetrievalActive();
    };
    RunEventLoopUntil([&] { return disconnected() || deadline.hasExpired(); });
    if (!disconnected()) throw std::runtime_error("the client's disconnect never showed");
    window.btnStopServer->click();
    if (window.IdPOP3Server1.Active()) throw std::runtime_error("the bridge did not stop");
}

}  // namespace bench
