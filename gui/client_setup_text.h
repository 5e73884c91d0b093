#pragma once
// What a user enters in a mail client to fetch from the bridge: the values, short steps for the
// common desktop clients and configurations ready to copy for the command-line ones, all filled
// in with the window's current settings, in the interface's language; the configuration files
// stay as their programs read them. Any thread, all of them.

#include <QString>

#include <optional>

#include "net/tls_settings.h"

namespace app {

inline const QString kLocalServer = QStringLiteral("127.0.0.1");
// The values of connection security and authentication, in the interface's language.
QString NoEncryption();
QString NormalPassword();

struct ClientSetup {
    QString networkAddress;  // this computer's address for other computers; empty when unknown
    bool onlyThisComputer = true;
    int port = 0;
    QString user;
    std::optional<int> imapPort;  // when IMAP is served too
    net::TlsSettings tls{};       // what the services offer of TLS
    // The certificate's fingerprints ("3A:0F:…") while TLS is offered; empty when it cannot be read.
    QString sha256Fingerprint{};
    QString md5Fingerprint{};
};

// The connection security a client chooses: none, or STARTTLS (and SSL/TLS on the TLS port).
QString ConnectionSecurity(const ClientSetup& setup);
// Who may connect where, and whether they must start TLS: "This computer only, at 127.0.0.1:
// POP3 port 110. No TLS."
QString ListeningSummary(const ClientSetup& setup);

// The server a client on another computer enters, or why there is none.
QString OtherComputersServer(const ClientSetup& setup);
// Whether OtherComputersServer is an address to enter.
bool ReachableFromOtherComputers(const ClientSetup& setup);

// How to keep the folders with IMAP; empty when IMAP is not served.
QString ImapNote(const ClientSetup& setup);

QString ThunderbirdSteps(const ClientSetup& setup);
QString EvolutionSteps(const ClientSetup& setup);
QString OutlookSteps(const ClientSetup& setup);
QString FetchmailConfig(const ClientSetup& setup);
QString GetmailConfig(const ClientSetup& setup);
QString MpopConfig(const ClientSetup& setup);
// An mbsync configuration pulling every folder over IMAP; a note instead while IMAP is not served.
QString MbsyncConfig(const ClientSetup& setup);

}  // namespace app
