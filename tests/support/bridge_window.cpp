/*
 * Drives the real main window through its own widgets, the way a user would. A test constructs a
 * window, which fills in the account and a port, then searches a folder, starts the bridge and
 * reads the log, the status bar or the list. Steps that need an enabled button or a finished
 * search throw when that does not hold, so a test stops at the cause and not at a later, puzzling
 * check.
 */
#include "tests/support/bridge_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <stdexcept>

#include "gui/process_log.h"
#include "gui/status_bar.h"
#include "tests/support/application.h"
#include "tests/support/loopback_client.h"

namespace testsupport {

// Overlapping matches count too: "aa" occurs twice in "aaa".
int CountOf(const QString& log, const QString& text) { return static_cast<int>(log.count(text)); }

BridgeWindow::BridgeWindow()
    : application_(Application()), window_(std::make_unique<TForm2>())
{
    window_->show();
    // Widgets get simulated input below, so the window has to be on screen first.
    if (!QTest::qWaitForWindowExposed(window_.get())) throw std::runtime_error("window not shown");
    FillAccount(kUser, kPassword, 0);
}

BridgeWindow::BridgeWindow(const std::filesystem::path& folder) : BridgeWindow()
{
    // Unticked before the search, so a test can connect and disconnect several times without
    // ending the service.
    window_->chbStopOnDisconnect->setChecked(false);
    Search(folder);
}

BridgeWindow::~BridgeWindow() { window_->close(); }

void BridgeWindow::Search(const std::filesystem::path& folder, const QString& fileType)
{
    window_->edtSourceDir->clear();
    // Typed key by key so that the field's change handling runs as for a user. It is cleared
    // first, or a second search would append to the old path.
    QTest::keyClicks(window_->edtSourceDir, QString::fromStdString(folder.string()));
    window_->ComboBox1->setCurrentIndex(window_->ComboBox1->findText(fileType));
    // Checked here because a click on a disabled button does nothing, and the wait below could
    // then succeed at once on an idle window.
    if (!window_->btnSearch->isEnabled()) throw std::runtime_error("Search is not enabled");
    QTest::mouseClick(window_->btnSearch, Qt::LeftButton);
    if (!WaitUntil([&] { return window_->State() == TForm2::WindowState::Idle; }))
        throw std::runtime_error("the search did not end");
}

void BridgeWindow::Start(const QString& user, const QString& password, int port)
{
    FillAccount(user, password, port);
    ClickStart();
}

void BridgeWindow::ClickStart()
{
    if (!window_->btnStartServer->isEnabled())
        throw std::runtime_error("Start Bridge is not enabled");
    QTest::mouseClick(window_->btnStartServer, Qt::LeftButton);
}

void BridgeWindow::ClickStop()
{
    if (!window_->btnStopServer->isEnabled())
        throw std::runtime_error("Stop Bridge is not enabled");
    QTest::mouseClick(window_->btnStopServer, Qt::LeftButton);
}

void BridgeWindow::FillAccount(const QString& user, const QString& password, int port)
{
    window_->edtUserName->setText(user);
    window_->edtPassword->setText(password);
    // A port of 0 asks for a free one, so tests can run without colliding on a fixed number.
    window_->spnPort->setValue(port != 0 ? port : FreePort());
}

int BridgeWindow::Port() const { return window_->spnPort->value(); }

bool BridgeWindow::Serving() const { return window_->IdPOP3Server1.Active(); }

QString BridgeWindow::Log() const { return window_->Log().Text(); }

QString BridgeWindow::PanelText(int panel) const { return window_->StatusBar1->PanelText(panel); }

std::vector<std::string> BridgeWindow::Listed() const
{
    return window_->MessageList().Paths();
}

std::string BridgeWindow::PathOf(int number) const
{
    // Message numbers start at 1 and list entries at 0: message 1 is entry 0.
    return window_->MessageList().Entry(number - 1).Path();
}

// Compares the file name without its folder, and the first match wins when two folders hold the
// same name.
int BridgeWindow::NumberOf(const std::string& fileName) const
{
    const std::vector<std::string> paths = Listed();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (std::filesystem::path(paths[i]).filename() == fileName) return static_cast<int>(i) + 1;
    throw std::runtime_error(fileName + " is not listed");
}

bool BridgeWindow::WaitForLog(const QString& text, int count, std::chrono::milliseconds limit) const
{
    // Waits for at least count matches and not for an exact number, as further lines may arrive
    // between two looks at the log.
    return WaitUntil([&] { return CountOf(Log(), text) >= count; }, limit);
}

}  // namespace testsupport
