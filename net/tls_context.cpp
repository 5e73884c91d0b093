#include "net/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace net {
namespace {

[[noreturn]] void FailSetup(const std::string& what)
{
    const std::string reasons = TakeTlsErrors();
    throw EIdTLSSetupFailed(what + (reasons.empty() ? "" : ": " + reasons));
}

}  // namespace

std::string TakeTlsErrors()
{
    std::string reasons;
    while (const unsigned long code = ERR_get_error()) {
        const char* reason = ERR_reason_error_string(code);
        if (!reasons.empty()) reasons += "; ";
        reasons += reason ? reason : "error " + std::to_string(code);
    }
    return reasons;
}

void TlsServerContext::Free::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

TlsServerContext::TlsServerContext(const TlsSettings& settings)
    : context_(SSL_CTX_new(TLS_server_method()))
{
    SSL_CTX* context = context_.get();
    if (!context) FailSetup("TLS could not be set up");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A client that renegotiates is refused; one that closes without TLS's own closing message
    // has ended its stream as a plain client does. Session tickets stay the library's default.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF |
                                     SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_ENABLE_KTLS);
    // Writes of message text may be retried after a time-out with another buffer address.
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context, settings.CertificateFile.c_str()) != 1)
        FailSetup("The TLS certificate " + settings.CertificateFile + " could not be read");
    if (SSL_CTX_use_PrivateKey_file(context, settings.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        FailSetup("The TLS key " + settings.KeyFile + " could not be read");
    if (SSL_CTX_check_private_key(context) != 1)
        FailSetup("The TLS key " + settings.KeyFile + " does not belong to the certificate " +
                  settings.CertificateFile);
}

TlsServerContext::~TlsServerContext() = default;

}  // namespace net
