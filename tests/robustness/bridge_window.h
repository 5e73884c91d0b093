#pragma once
// The real window, offscreen, with a source folder searched and the bridge account typed in,
// ready for Start Bridge on a free loopback port. Window thread only.

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/main_window.h"

namespace robustness {

// Runs the window's event loop until done() holds or the limit passes; true when it holds. The
// connection threads' effects on the window are carried out meanwhile.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// How often text occurs in log.
int CountOf(const QString& log, const QString& text);

struct BridgeOptions {
    bool stopOnDisconnect = false;
};

class BridgeWindow {
public:
    explicit BridgeWindow(const std::filesystem::path& folder, BridgeOptions options = {});

    TForm2& Window() { return window_; }
    int Port() const;
    QString Log();
    bool Serving() const { return window_.IdPOP3Server1.Active(); }

    // Types the folder into edtSourceDir and presses Search.
    void Search(const std::filesystem::path& folder);
    void ClickStart();
    void ClickStop();
    // One bridge run serving one client that quits, so that what the first run creates for good
    // (a sanitizer's helper thread, the toolkit's pool threads, the first connection's
    // allocations) exists before a test counts threads and descriptors.
    void WarmUpRun();

    // The listed path of message number (from 1), and the number of the listed file with this name.
    std::string PathOf(int number);
    int NumberOf(const std::string& fileName);

    // Runs the event loop until the log holds text at least count times.
    bool WaitForLog(const QString& text, int count = 1,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    QApplication& application_;  // made before the window
    TForm2 window_;
};

}  // namespace robustness
