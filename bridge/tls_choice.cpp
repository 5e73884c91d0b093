/*
 * Turns a TLS choice into the settings the servers run with, then gets the certificate those
 * settings name. Both functions derive the generated pair's paths from dataFolder, so the second
 * recognises the pair that the first fell back on only when given the same folder.
 */
#include "bridge/tls_choice.h"

#include <optional>

namespace app {
namespace {

std::optional<int> PortOrNone(int port) { return port > 0 ? std::optional<int>(port) : std::nullopt; }

}  // namespace

net::TlsSettings TlsSettingsFor(const TlsChoice& choice, bool loopbackOnly, bool imapServed,
                                const std::string& dataFolder)
{
    const bool ownCertificate = !choice.CertificateFile.empty() || !choice.KeyFile.empty();
    net::TlsSettings settings;
    settings.Offered = choice.Offered || choice.RequiredForAll || ownCertificate || !loopbackOnly;
    // Loopback alone with nothing asked for ends here: ports given in choice are then left out of
    // the settings.
    if (!settings.Offered) return settings;
    settings.RequiredForAll = choice.RequiredForAll;
    settings.RequiredForRemotePeers = choice.RequiredForAll || !choice.AllowPlainLogins;
    const net::CertificatePair pair =
        ownCertificate ? net::CertificatePair{choice.CertificateFile, choice.KeyFile}
                       : net::GeneratedPairIn(dataFolder);
    settings.CertificateFile = pair.CertificateFile;
    settings.KeyFile = pair.KeyFile;
    settings.Pop3sPort = PortOrNone(choice.Pop3sPort);
    if (imapServed) settings.ImapsPort = PortOrNone(choice.ImapsPort);
    return settings;
}

net::CertificateIdentity PrepareCertificate(const net::TlsSettings& settings,
                                            const std::string& dataFolder)
{
    const net::CertificatePair generated = net::GeneratedPairIn(dataFolder);
    // Both paths must match the generated pair for it to be made when absent; a differing path
    // means the user's files, which are only read.
    if (settings.CertificateFile == generated.CertificateFile && settings.KeyFile == generated.KeyFile)
        return net::EnsureGeneratedCertificate(dataFolder, net::MachineCertificateNames());
    return net::ReadCertificatePair({settings.CertificateFile, settings.KeyFile});
}

}  // namespace app
