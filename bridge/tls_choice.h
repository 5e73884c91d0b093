#pragma once
// What the user chose about TLS, on the command line or in the window, and what the services
// then do. Serving this computer alone stays plain unless TLS is asked for, so that local clients
// set up without it see what they always saw; serving other computers offers TLS and requires it
// of them, unless plain logins from other computers are allowed. Any thread, all of them.

#include <string>

#include "net/tls_certificate.h"
#include "net/tls_settings.h"

namespace app {

struct TlsChoice {
    bool Offered = false;           // TLS on this computer's connections too
    bool RequiredForAll = false;    // every client must start TLS, this computer's too
    bool AllowPlainLogins = false;  // other computers may log in without TLS
    // The user's own pair; both empty for the one made on the first start.
    std::string CertificateFile;
    std::string KeyFile;
    int Pop3sPort = 0;  // the implicit-TLS ports while TLS is offered; 0 for none
    int ImapsPort = 0;  // only while IMAP is served
};

// The services' settings for choice; the certificate is the user's pair, else the generated pair
// of dataFolder. A choice of the user's own certificate or of TLS required offers TLS.
net::TlsSettings TlsSettingsFor(const TlsChoice& choice, bool loopbackOnly, bool imapServed,
                                const std::string& dataFolder);

// The certificate that settings (which offer TLS) name, read, or made first when it is the
// generated pair of dataFolder and not there yet. Throws std::runtime_error saying what is wrong.
net::CertificateIdentity PrepareCertificate(const net::TlsSettings& settings,
                                            const std::string& dataFolder);

}  // namespace app
