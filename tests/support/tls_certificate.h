#pragma once
// A throw-away self-signed certificate for TLS tests, made with the openssl command: ECDSA P-256,
// for localhost, 127.0.0.1 and ::1, valid for a few days, in a temporary folder.

#include <string>

#include "tests/support/temp_dir.h"

namespace testsupport {

class TlsCertificate {
public:
    // Throws std::runtime_error when openssl fails.
    TlsCertificate();

    const std::string& CertificateFile() const { return certificate_; }
    const std::string& KeyFile() const { return key_; }
    // "AB:CD:…", as clients that pin a certificate by its digest take it ("sha256" or "md5").
    std::string Fingerprint(const std::string& digest = "sha256") const;

private:
    TempDir folder_;
    std::string certificate_;
    std::string key_;
};

}  // namespace testsupport
