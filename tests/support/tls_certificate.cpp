#include "tests/support/tls_certificate.h"

#include <stdexcept>
#include <utility>

#include "tests/support/program_run.h"

namespace testsupport {
namespace {

std::string Output(const std::string& commandLine)
{
    ProgramResult result = RunProgram(commandLine);
    if (result.exitCode != 0) throw std::runtime_error("failed: " + commandLine);
    return std::move(result.output);
}

}  // namespace

TlsCertificate::TlsCertificate()
    : certificate_((folder_.Path() / "certificate.pem").string()),
      key_((folder_.Path() / "key.pem").string())
{
    // mbsync matches a certificate's host names as text, never its addresses: "127.0.0.1" among
    // the names lets it check the certificate while connecting by address, so that no test needs
    // "localhost" to resolve.
    Output("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3"
           " -subj /CN=localhost"
           " -addext subjectAltName=DNS:localhost,DNS:127.0.0.1,IP:127.0.0.1,IP:::1"
           " -keyout '" + key_ + "' -out '" + certificate_ + "' 2>/dev/null");
}

std::string TlsCertificate::Fingerprint(const std::string& digest) const
{
    std::string line = Output("openssl x509 -noout -fingerprint -" + digest + " -in '" + certificate_ + "'");
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) throw std::runtime_error("no fingerprint: " + line);
    line.erase(0, equals + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace testsupport
