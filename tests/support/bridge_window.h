#pragma once
// The real window as a user drives it, shown offscreen: a folder typed and searched, the bridge
// account and a free loopback port filled in, Start Bridge and Stop Bridge pressed, the log read.
// Window thread only.

#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "tests/support/test_account.h"
#include "tests/support/wait_until.h"

class QApplication;

namespace testsupport {

// How often text occurs in log.
int CountOf(const QString& log, const QString& text);

class BridgeWindow {
public:
    // Shown, with kUser, kPassword and a free port filled in; Stop on disconnect as the window
    // has it.
    BridgeWindow();
    // The same with Stop on disconnect unticked and folder searched.
    explicit BridgeWindow(const std::filesystem::path& folder);
    // Closed as a user closes it: the server is deactivated before the window goes.
    ~BridgeWindow();
    BridgeWindow(const BridgeWindow&) = delete;
    BridgeWindow& operator=(const BridgeWindow&) = delete;

    TForm2& Window() { return *window_; }

    // Types the folder into edtSourceDir, picks the file type and presses Search.
    void Search(const std::filesystem::path& folder,
                const QString& fileType = QStringLiteral("*.EML"));
    // Fills the account fields and the port (a free one when 0), then presses Start Bridge.
    void Start(const QString& user = kUser, const QString& password = kPassword, int port = 0);
    // Presses Start Bridge with the account and port as they are filled in.
    void ClickStart();
    void ClickStop();

    int Port() const;
    bool Serving() const;
    QString Log() const;
    QString PanelText(int panel) const;
    // The listed paths in list order: message n is entry n-1.
    std::vector<std::string> Listed() const;
    // The listed path of message number (from 1), and the number of the listed file with this name.
    std::string PathOf(int number) const;
    int NumberOf(const std::string& fileName) const;

    // Runs the event loop until the log holds text at least count times.
    bool WaitForLog(const QString& text, int count = 1,
                    std::chrono::milliseconds limit = kWaitLimit) const;

private:
    void FillAccount(const QString& user, const QString& password, int port);

    QApplication& application_;  // made before the window
    std::unique_ptr<TForm2> window_;
};

}  // namespace testsupport
