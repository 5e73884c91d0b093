#pragma once
// The certificate the services present: the user's own, or one made on the first start that
// needs it and kept in the user's data folder from then on, and the fingerprints by which a user
// recognises it when a mail client asks whether to trust it. Any thread, all of them.

#include <string>
#include <vector>

namespace net {

// The names a generated certificate is valid for (its subject alternative names).
struct CertificateNames {
    std::vector<std::string> HostNames;
    std::vector<std::string> Addresses;  // IPv4 and IPv6, in text form
};

// localhost, 127.0.0.1 and ::1, then this machine's host name and the addresses of its
// interfaces that are up (not IPv6 link-local ones, which need a zone no certificate holds).
CertificateNames MachineCertificateNames();

struct CertificatePair {
    std::string CertificateFile;  // PEM
    std::string KeyFile;          // PEM
};

// What a user recognises the certificate by.
struct CertificateIdentity {
    std::string CertificatePem;
    std::string Sha256Fingerprint;  // "3A:0F:…", 32 bytes
    std::string Md5Fingerprint;     // the same form, 16 bytes, for clients that ask for MD5
};

// Where the generated pair is kept in folder.
CertificatePair GeneratedPairIn(const std::string& folder);

// Reads pair and checks that the key belongs to the certificate. Throws std::runtime_error with
// a message naming the file at fault.
CertificateIdentity ReadCertificatePair(const CertificatePair& pair);

// The generated pair of folder: read when both files are there; made when neither is (an ECDSA
// P-256 key and a self-signed certificate for names, valid ten years; the folder made 0700, the
// key 0600, each file written whole before it appears). Anything else — one file without the
// other, a file that cannot be read, a key that does not belong to the certificate or that other
// users may read — throws std::runtime_error saying what to do; the pair is never replaced.
// Two programs that start at once agree on one pair.
CertificateIdentity EnsureGeneratedCertificate(const std::string& folder,
                                               const CertificateNames& names);

}  // namespace net
