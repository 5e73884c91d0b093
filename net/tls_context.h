#pragma once
// TlsServerContext: the certificate, key and protocol settings every TLS connection of the
// bridge's servers starts from: TLS 1.2 and 1.3 with the system's cipher policy, no
// renegotiation, kernel TLS where the system offers it. Made on the owning thread before the
// servers start; shared read-only by every connection afterwards (any thread).

#include <memory>
#include <string>

#include "net/errors.h"
#include "net/tls_settings.h"

struct ssl_ctx_st;

namespace net {

// The certificate or key could not be read or do not belong together. The message names the file
// and the library's reason, never the key's content.
class EIdTLSSetupFailed : public EIdException {
public:
    using EIdException::EIdException;
};

class TlsServerContext {
public:
    // Reads settings.CertificateFile (PEM, the chain after the certificate) and settings.KeyFile.
    // Throws EIdTLSSetupFailed.
    explicit TlsServerContext(const TlsSettings& settings);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    ssl_ctx_st* Get() const { return context_.get(); }

private:
    struct Free {
        void operator()(ssl_ctx_st* context) const;
    };
    std::unique_ptr<ssl_ctx_st, Free> context_;
};

// The library's reasons for the last failures on this thread, "; "-joined, and clears them.
std::string TakeTlsErrors();

}  // namespace net
