/*
 * Drives the main window through its own widgets with simulated typing and clicks, and reads back
 * what it shows. Construction shows the window, Search fills the list, Start sets the account and
 * port and presses the button, and the getters and WaitForLog then observe the effects.
 */
#include "tests/e2e/bridge_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <stdexcept>

#include "app/main_window.h"
#include "app/process_log.h"
#include "app/status_bar.h"
#include "tests/support/loopback_client.h"

namespace e2e {

bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    return QTest::qWaitFor(condition, limitMs);
}

BridgeWindow::BridgeWindow() : window_(std::make_unique<TForm2>())
{
    window_->show();
    // When this throws, the destructor does not run, so the window is destroyed without being
    // closed first.
    if (!QTest::qWaitForWindowExposed(window_.get())) throw std::runtime_error("window not shown");
}

// Closed as a user closes it: the server is deactivated before the window goes.
BridgeWindow::~BridgeWindow() { window_->close(); }

void BridgeWindow::Search(const std::filesystem::path& folder, const QString& fileType)
{
    // Typed keys add to the text already there, so a second search would otherwise append its
    // folder to the first.
    window_->edtSourceDir->clear();
    QTest::keyClicks(window_->edtSourceDir, QString::fromStdString(folder.string()));
    window_->ComboBox1->setCurrentIndex(window_->ComboBox1->findText(fileType));
    QTest::mouseClick(window_->btnSearch, Qt::LeftButton);
}

void BridgeWindow::Start(const QString& user, const QString& password, int port)
{
    window_->edtUserName->setText(user);
    window_->edtPassword->setText(password);
    // Kept, so that Port() can tell clients where to connect.
    port_ = port != 0 ? port : testsupport::FreePort();
    window_->spnPort->setValue(port_);
    QTest::mouseClick(window_->btnStartServer, Qt::LeftButton);
}

bool BridgeWindow::Serving() const { return window_->IdPOP3Server1.Active(); }

QString BridgeWindow::Log() const { return window_->Log().Text(); }

std::vector<std::string> BridgeWindow::Listed() const { return window_->MessageList().Snapshot(); }

QString BridgeWindow::PanelText(int panel) const { return window_->StatusBar1->PanelText(panel); }

bool BridgeWindow::WaitForLog(const QString& text) const
{
    // Reads the log afresh at each check.
    return WaitFor([&] { return Log().contains(text); });
}

}  // namespace e2e
