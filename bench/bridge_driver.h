#pragma once
// Drives the window as its user does for the benchmarks: search a folder, start the
// bridge with the account and a free port, and stop it once the client has gone. Window thread.

#include <QString>

class TForm2;

namespace bench {

struct BridgeAccount {
    QString User;
    QString Password;
};

// Presses Search for folder and fileType and waits (running the event loop) until the listing and
// its check have ended.
void Search(TForm2& window, const QString& folder, const QString& fileType = QStringLiteral("*.EML"));

// Searches folder for fileType through the window, checks that it listed `messages` entries, and
// starts the bridge on a free port with Stop on disconnect unticked. Returns the port.
int StartBridge(TForm2& window, const QString& folder, int messages, const BridgeAccount& account,
                const QString& fileType = QStringLiteral("*.EML"));

// Waits (running the event loop) until the downloading client's disconnect has emptied the message
// list, then presses Stop Bridge.
void StopBridge(TForm2& window);

}  // namespace bench
