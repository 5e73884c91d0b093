/*
 * Checks how a self-signed TLS certificate and its key are generated, reused and refused, using
 * real files in temporary folders. Results are read back by other means than the code under test:
 * OpenSSL's library, stat and the openssl program. In the fixture the first Ensure() of a test
 * creates the pair and later calls find it on disk. Tests that expect a refusal look for part of
 * the exception's text, so rewording those messages breaks them.
 */
#include "net/tls_certificate.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/host_name.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for comparisons. A file that cannot be opened gives "" and no
// error.
std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

// Gives null when the file holds no PEM certificate, so callers check the result before
// dereferencing it.
Certificate ReadCertificate(const fs::path& file)
{
    const std::string text = FileText(file);
    // The memory BIO reads straight from text without copying it. text is declared first and
    // therefore destroyed last, after the BIO.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  &BIO_free);
    return Certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// The subject alternative names as "DNS:name" and "IP:address".
std::vector<std::string> AlternativeNames(X509& certificate)
{
    std::vector<std::string> names;
    // The result is a decoded copy owned by this function, or null when the certificate has no
    // such extension. The loop condition covers null, and GENERAL_NAMES_free accepts it.
    auto* list = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(&certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; list && i < sk_GENERAL_NAME_num(list); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(list, i);
        if (name->type == GEN_DNS) {
            names.push_back("DNS:" + std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                                                 static_cast<std::size_t>(ASN1_STRING_length(name->d.dNSName))));
        } else if (name->type == GEN_IPADD) {
            char text[INET6_ADDRSTRLEN] = {};
            const int length = ASN1_STRING_length(name->d.iPAddress);
            inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(name->d.iPAddress), text, sizeof text);
            names.push_back(std::string("IP:") + text);
        }
    }
    GENERAL_NAMES_free(list);
    return names;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type but keeps setuid, setgid and sticky beside the permission bits,
    // so a stray one of those also fails a comparison with 0700. After a failed stat the zeroed
    // struct gives 0.
    return status.st_mode & 07777;
}

// What a program prints and whether it exited 0.
std::pair<bool, std::string> RunCommand(const std::string& command)
{
    // Standard error is merged in so that a failing expectation can show the program's own
    // complaint.
    const testsupport::ProgramResult result = testsupport::RunProgram(command + " 2>&1");
    return {result.exitCode == 0, result.output};
}

// The message of what call throws, or "" when it does not.
std::string Refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

class GeneratedCertificate : public ::testing::Test {
protected:
    // A folder two levels below one that exists, as ~/.local/share/mailferry on a new account.
    fs::path Folder() const { return temp_.Path() / "share" / "mailferry"; }
    net::CertificatePair Pair() const { return net::GeneratedPairIn(Folder().string()); }
    net::CertificateIdentity Ensure() const
    {
        // The arguments are the same at each call within a test, so a second call differs only in
        // what it finds on disk.
        return net::EnsureGeneratedCertificate(Folder().string(), net::MachineCertificateNames());
    }

    testsupport::TempDir temp_;
};

TEST_F(GeneratedCertificate, IsMadeForThisMachineWithAPrivateKey)
{
    const net::CertificateIdentity identity = Ensure();
    const net::CertificatePair pair = Pair();
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(pair.KeyFile), 0600u);
    EXPECT_EQ(FileText(pair.CertificateFile), identity.CertificatePem);

    const Certificate certificate = ReadCertificate(pair.CertificateFile);
    ASSERT_TRUE(certificate);
    const std::vector<std::string> names = AlternativeNames(*certificate);
    std::vector<std::string> expected{"DNS:localhost", "IP:127.0.0.1", "IP:::1"};
    const std::string host = base::LocalHostName();
    // A machine without a host name has no fourth entry to look for. The loop below tests only for
    // presence, so further names in the certificate are accepted.
    if (!host.empty()) expected.push_back("DNS:" + host);
    for (const std::string& name : expected)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // An ECDSA P-256 key, ten years of validity from now.
    EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    ASSERT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_EC);
    char curve[64] = {};
    // "prime256v1" is OpenSSL's name for the P-256 curve.
    ASSERT_EQ(EVP_PKEY_get_utf8_string_param(key, "group", curve, sizeof curve, nullptr), 1);
    EXPECT_STREQ(curve, "prime256v1");
    int days = 0, seconds = 0;
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate.get()),
                             X509_get0_notAfter(certificate.get())),
              1);
    // Ten years hold two or three leap days: 3650 + 2 = 3652 or 3650 + 3 = 3653, depending on the
    // start date.
    EXPECT_TRUE(days == 3652 || days == 3653) << days;
    // The comparison is negative for a time at or before now, so a start of validity in the future
    // fails here.
    EXPECT_LE(X509_cmp_current_time(X509_get0_notBefore(certificate.get())), 0);

    // Two hex digits per byte and a separator between bytes: 32 * 3 - 1 = 95 characters here, 16 *
    // 3 - 1 = 47 for MD5.
    EXPECT_EQ(identity.Sha256Fingerprint.size(), 32u * 3 - 1);
    EXPECT_EQ(identity.Md5Fingerprint.size(), 16u * 3 - 1);
}

// The fingerprints are those OpenSSL's own program prints, and the certificate is its own trust
// anchor for the names and addresses clients on this computer use.
TEST_F(GeneratedCertificate, OpensslVerifiesItForLocalhostAndTheLoopbackAddresses)
{
    const net::CertificateIdentity identity = Ensure();
    const std::string file = Pair().CertificateFile;
    // The program prints a label before the digits, so the fingerprint is searched for instead of
    // compared whole. A match also pins its format, upper-case hex pairs joined by colons.
    const auto [sha256Ran, sha256] = RunCommand("openssl x509 -noout -fingerprint -sha256 -in '" + file + "'");
    ASSERT_TRUE(sha256Ran) << sha256;
    EXPECT_NE(sha256.find(identity.Sha256Fingerprint), std::string::npos) << sha256;
    const auto [md5Ran, md5] = RunCommand("openssl x509 -noout -fingerprint -md5 -in '" + file + "'");
    ASSERT_TRUE(md5Ran) << md5;
    EXPECT_NE(md5.find(identity.Md5Fingerprint), std::string::npos) << md5;
    for (const std::string check : {"-verify_hostname localhost", "-verify_ip 127.0.0.1", "-verify_ip ::1"}) {
        const auto [verified, output] =
            RunCommand("openssl verify -purpose sslserver -CAfile '" + file + "' " + check + " '" + file + "'");
        EXPECT_TRUE(verified) << check << ": " << output;
    }
    // The counterpart of the loop above: with the same trust anchor, a name the certificate lacks
    // must make the program fail.
    const auto [otherName, output] =
        RunCommand("openssl verify -CAfile '" + file + "' -verify_hostname mail.example.org '" + file + "'");
    EXPECT_FALSE(otherName) << output;
}

TEST_F(GeneratedCertificate, NextStartReusesThePair)
{
    const net::CertificateIdentity first = Ensure();
    // The fingerprint covers the certificate alone, so a rewritten key would go unnoticed without
    // comparing its text too.
    const std::string key = FileText(Pair().KeyFile);
    const net::CertificateIdentity second = Ensure();
    EXPECT_EQ(second.Sha256Fingerprint, first.Sha256Fingerprint);
    EXPECT_EQ(second.CertificatePem, first.CertificatePem);
    EXPECT_EQ(FileText(Pair().KeyFile), key);
}

TEST_F(GeneratedCertificate, TwoStartsAtOnceAgreeOnOnePair)
{
    // Each thread writes only its own slot and the vectors are never resized while threads run, so
    // no lock is needed.
    std::vector<std::string> fingerprints(4);
    std::vector<std::string> failures(4);
    std::vector<std::thread> starts;
    for (std::size_t i = 0; i < fingerprints.size(); ++i)
        starts.emplace_back([&, i] {
            // An exception leaving a thread's function would terminate the whole test program, so
            // its message is kept and checked after the join.
            try {
                fingerprints[i] = Ensure().Sha256Fingerprint;
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        });
    for (std::thread& start : starts) start.join();
    for (std::size_t i = 0; i < fingerprints.size(); ++i) {
        EXPECT_EQ(failures[i], "");
        EXPECT_EQ(fingerprints[i], fingerprints[0]);
    }
    // Agreement among the threads is not enough: what they returned must also be the pair that
    // ended up on disk.
    EXPECT_EQ(fingerprints[0], net::ReadCertificatePair(Pair()).Sha256Fingerprint);
}

// A pair that is there but broken stops the start with a message; it is never replaced, so that
// clients that trust it keep trusting it once it is mended.
struct BrokenPair {
    const char* name;
    // other is a folder with a second, intact pair, for the case that swaps keys.
    std::function<void(const net::CertificatePair& pair, const fs::path& other)> breakIt;
    const char* message;
};

TEST_F(GeneratedCertificate, BrokenPairIsAnErrorNotANewCertificate)
{
    const BrokenPair cases[] = {
        {"certificate gone", [](const auto& pair, const auto&) { fs::remove(pair.CertificateFile); },
         "is there without"},
        {"key gone", [](const auto& pair, const auto&) { fs::remove(pair.KeyFile); }, "is there without"},
        {"key not PEM",
         [](const auto& pair, const auto&) { std::ofstream(pair.KeyFile, std::ios::trunc) << "not a key\n"; },
         "holds no PEM private key"},
        {"certificate not PEM",
         [](const auto& pair, const auto&) { std::ofstream(pair.CertificateFile, std::ios::trunc) << "x\n"; },
         "holds no PEM certificate"},
        {"key of another pair",
         [](const auto& pair, const fs::path& other) {
             // The copied key is valid in itself, so only the mismatch can be refused. Without
             // overwrite_existing the copy would throw, as the pair's own key is already there.
             fs::copy_file(net::GeneratedPairIn(other.string()).KeyFile, pair.KeyFile,
                           fs::copy_options::overwrite_existing);
         },
         "does not belong to the certificate"},
        {"key readable by others", [](const auto& pair, const auto&) { ::chmod(pair.KeyFile.c_str(), 0644); },
         "may be read by other users"},
        {"key cannot be read",
         [](const auto& pair, const auto&) {
             // A directory in the key's place cannot be read as a file even by root, whom
             // permission bits would not stop. Mode 0700 gives other users no access, so the
             // refusal cannot be about that.
             fs::remove(pair.KeyFile);
             fs::create_directory(pair.KeyFile);
             ::chmod(pair.KeyFile.c_str(), 0700);
         },
         "Cannot read the TLS key"},
    };
    const testsupport::TempDir otherFolder;
    net::EnsureGeneratedCertificate(otherFolder.Path().string(), net::MachineCertificateNames());
    for (const BrokenPair& broken : cases) {
        SCOPED_TRACE(broken.name);
        // Clears the damage of the previous case; otherwise the Ensure() that should make a fresh
        // pair would meet the broken one and throw. In the first round there is nothing to remove.
        fs::remove_all(Folder());
        Ensure();
        broken.breakIt(Pair(), otherFolder.Path());
        // Recorded after the damage, because a case may delete the certificate itself. A missing
        // certificate must then stay missing, and one that is present must keep its exact bytes,
        // even if they are not PEM.
        const bool hadCertificate = fs::exists(Pair().CertificateFile);
        const std::string certificate = hadCertificate ? FileText(Pair().CertificateFile) : "";
        const std::string message = Refusal([&] { Ensure(); });
        EXPECT_NE(message.find(broken.message), std::string::npos) << message;
        EXPECT_EQ(fs::exists(Pair().CertificateFile), hadCertificate);
        if (hadCertificate) {
            EXPECT_EQ(FileText(Pair().CertificateFile), certificate);
        }
    }
}

TEST(UsersOwnPair, IsReadAndAMismatchedKeyRefused)
{
    const testsupport::TempDir one, two;
    const net::CertificateIdentity first =
        net::EnsureGeneratedCertificate(one.Path().string(), net::MachineCertificateNames());
    net::EnsureGeneratedCertificate(two.Path().string(), net::MachineCertificateNames());
    const net::CertificatePair own = net::GeneratedPairIn(one.Path().string());
    EXPECT_EQ(net::ReadCertificatePair(own).Sha256Fingerprint, first.Sha256Fingerprint);

    // Both files are intact and only their combination is wrong: the certificate of one folder
    // with the key of the other.
    const net::CertificatePair mixed{own.CertificateFile, net::GeneratedPairIn(two.Path().string()).KeyFile};
    EXPECT_NE(Refusal([&] { net::ReadCertificatePair(mixed); }).find("does not belong"), std::string::npos);
    // The key exists, so the missing certificate is what the message must be about.
    const net::CertificatePair missing{(one.Path() / "none.pem").string(), own.KeyFile};
    EXPECT_NE(Refusal([&] { net::ReadCertificatePair(missing); }).find("No such file"), std::string::npos);
}

}  // namespace
