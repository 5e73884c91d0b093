#pragma once
// Whether and how the services offer TLS: the certificate and key they present, and which peers
// must start TLS before they may log in. Filled in before the servers start; read-only afterwards.

#include <optional>
#include <string>

namespace net {

struct TlsSettings {
    bool Offered = false;                 // STLS / STARTTLS offered on the plain ports
    bool RequiredForRemotePeers = false;  // peers other than this computer must start TLS to log in
    bool RequiredForAll = false;          // every peer must, this computer's too
    std::string CertificateFile;          // PEM
    std::string KeyFile;                  // PEM
    std::optional<int> Pop3sPort;         // implicit-TLS POP3 port; none: not listened on
    std::optional<int> ImapsPort;         // implicit-TLS IMAP port; none: not listened on
};

}  // namespace net
