#pragma once
// The window as a user drives it, for end-to-end tests: shown offscreen, a folder typed and
// searched, the bridge account filled in and Start Bridge pressed on a free loopback port.
// Window thread only.

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm2;

namespace e2e {

// Every wait of these tests ends by this limit, so a fault fails a test instead of hanging it.
inline constexpr int kWaitLimitMs = 30000;

inline const QString kUser = QStringLiteral("importer");
inline const QString kPassword = QStringLiteral("s3cret-Pa55");

// Runs the window's event loop until the condition holds or the limit passes; the result of the
// last check.
bool WaitFor(const std::function<bool()>& condition, int limitMs = kWaitLimitMs);

class BridgeWindow {
public:
    BridgeWindow();
    ~BridgeWindow();

    TForm2& Window() { return *window_; }

    // Types the folder, picks the file type and presses Search.
    void Search(const std::filesystem::path& folder, const QString& fileType = QStringLiteral("*.EML"));
    // Fills the account fields and the port (a free one when 0), then presses Start Bridge.
    void Start(const QString& user = kUser, const QString& password = kPassword, int port = 0);

    int Port() const { return port_; }
    bool Serving() const;
    QString Log() const;
    // The listed paths in list order: message n is entry n-1.
    std::vector<std::string> Listed() const;
    QString PanelText(int panel) const;
    // Waits until the log holds text.
    bool WaitForLog(const QString& text) const;

private:
    std::unique_ptr<TForm2> window_;
    int port_ = 0;
};

}  // namespace e2e
