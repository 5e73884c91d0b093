/*
 * Keeps a TLS certificate and its private key as two PEM files in a folder, makes a self-signed
 * pair when neither file exists, and returns the certificate's text and fingerprints. The folder's
 * lock is taken before the files are looked for and held until they have been read. A new pair is
 * read back from disk through the same checks as an old one, so both give their identity the same
 * way. OpenSSL failures become exceptions, either with the library's reason or, for a file that
 * cannot be used, with a message naming that file.
 */
#include "net/tls_certificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "base/file_write.h"
#include "base/host_name.h"
#include "base/system_error.h"
#include "base/unique_fd.h"

namespace net {
namespace {

constexpr const char* kCertificateName = "tls-certificate.pem";
constexpr const char* kKeyName = "tls-key.pem";
constexpr const char* kLockName = "tls-certificate.lock";
constexpr int kValidYears = 10;

// Makes a deleter type out of a free function, so that the OpenSSL objects below are released on
// every path, a throw from Fail included.
template <auto Free>
struct Freer {
    template <typename T>
    void operator()(T* pointer) const { Free(pointer); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Freer<X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using Names = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BN_free>>;

// The library's reason for the last failure, emptied from its queue.
std::string OpenSslReason()
{
    // ERR_get_error takes the oldest entry of this thread's queue, the one nearest the cause; the
    // rest is dropped so that a later failure does not report it.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown reason";
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + OpenSslReason()); }

bool IsPlainHostName(const std::string& name)
{
    // 253 characters is the longest DNS name in text form. A name with an underscore or a
    // non-ASCII byte fails too; it is then left out of the machine's names and replaced in the
    // subject.
    return !name.empty() && name.size() <= 253 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.';
           });
}

void AddOnce(std::vector<std::string>& list, const std::string& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Takes only AF_INET or AF_INET6, which the caller has checked: anything else would be read as
// IPv6. An empty result means that the address is to be skipped.
std::string AddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // A link-local address works only together with an interface, which an address in a
        // certificate cannot name.
        if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) return {};
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

std::string ReadWhole(const std::string& file, const char* what)
{
    base::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) throw base::SystemError(std::string("Cannot read the TLS ") + what + " " + file, errno);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw base::SystemError(std::string("Cannot read the TLS ") + what + " " + file, errno);
        if (n == 0) return text;
        // Neither a certificate nor a key is anywhere near this long; a bigger file is not one.
        if (text.size() > (1 << 20))
            throw std::runtime_error(file + " is too large to be a TLS " + what);
        // The size is tested before this append, so the text can pass 1 MiB by one buffer at most,
        // to 1052672 bytes; that also keeps the int cast in MemoryOf in range.
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The BIO reads the string's own memory without copying it, so text must outlive the result and
// stay unchanged.
Bio MemoryOf(const std::string& text)
{
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) Fail("Cannot read PEM text");
    return bio;
}

std::string TextOf(BIO& bio)
{
    char* data = nullptr;
    // The data belongs to the BIO and has no terminating zero, hence the copy by size.
    const long size = BIO_get_mem_data(&bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// The digest covers the certificate's DER form, not its PEM text. Bytes 0A F3 become "0A:F3", so
// SHA-256 gives 95 characters and MD5 47.
std::string Fingerprint(const X509& certificate, const EVP_MD* digest)
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(&certificate, digest, bytes, &size) != 1) Fail("Cannot take the certificate's digest");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        if (i > 0) text += ':';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

// The PEM text is written anew from the parsed certificate, so anything else that stood in its
// file is left out.
CertificateIdentity IdentityOf(X509& certificate)
{
    Bio pem(BIO_new(BIO_s_mem()));
    if (!pem || PEM_write_bio_X509(pem.get(), &certificate) != 1) Fail("Cannot write the certificate");
    return {TextOf(*pem), Fingerprint(certificate, EVP_sha256()), Fingerprint(certificate, EVP_md5())};
}

// ---- Making the pair ------------------------------------------------------------------------

Names SubjectAlternativeNames(const CertificateNames& names)
{
    Names list(GENERAL_NAMES_new());
    if (!list) Fail("Cannot list the certificate's names");
    for (const std::string& host : names.HostNames) {
        GENERAL_NAME* name = GENERAL_NAME_new();
        ASN1_IA5STRING* text = ASN1_IA5STRING_new();
        // Neither object has an owner yet, so both are freed by hand before Fail throws; the free
        // functions accept null. Once set, the text belongs to the name, and the name then goes to
        // the list.
        if (!name || !text || ASN1_STRING_set(text, host.data(), static_cast<int>(host.size())) != 1) {
            GENERAL_NAME_free(name);
            ASN1_IA5STRING_free(text);
            Fail("Cannot add the name " + host);
        }
        GENERAL_NAME_set0_value(name, GEN_DNS, text);
        sk_GENERAL_NAME_push(list.get(), name);
    }
    for (const std::string& address : names.Addresses) {
        // Gives the raw address, 4 bytes for IPv4 and 16 for IPv6, or null when the text is not an
        // address.
        ASN1_OCTET_STRING* bytes = a2i_IPADDRESS(address.c_str());
        GENERAL_NAME* name = bytes ? GENERAL_NAME_new() : nullptr;
        if (!name) {
            ASN1_OCTET_STRING_free(bytes);
            Fail("Cannot add the address " + address);
        }
        GENERAL_NAME_set0_value(name, GEN_IPADD, bytes);
        sk_GENERAL_NAME_push(list.get(), name);
    }
    return list;
}

// The value is in OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. The certificate takes a copy, so the extension is freed here.
void AddExtension(X509& certificate, X509V3_CTX& context, int nid, const char* value)
{
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    if (!extension || X509_add_ext(&certificate, extension.get(), -1) != 1)
        Fail(std::string("Cannot add the certificate extension ") + OBJ_nid2sn(nid));
}

void SetValidity(X509& certificate)
{
    const std::time_t now = std::time(nullptr);
    std::tm until{};
    ::gmtime_r(&now, &until);
    // Adds calendar years, not a fixed number of seconds. From 29 February 2024 this gives 29
    // February 2034, which timegm turns into 1 March.
    until.tm_year += kValidYears;
    if (!ASN1_TIME_set(X509_getm_notBefore(&certificate), now) ||
        !ASN1_TIME_set(X509_getm_notAfter(&certificate), ::timegm(&until)))
        Fail("Cannot set the certificate's validity");
}

void SetSerialNumber(X509& certificate)
{
    // With 159 bits the top bit of the twentieth byte stays clear; 160 could need a leading zero
    // byte in DER, making 21.
    Number serial(BN_new());
    // 159 random bits: positive, and at most 20 bytes as certificates want.
    if (!serial || BN_rand(serial.get(), 159, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(&certificate)))
        Fail("Cannot choose the certificate's serial number");
}

void SetSubject(X509& certificate)
{
    // Stays empty when the host name cannot be had, which the check below treats like an unusable
    // name: the certificate is made all the same.
    std::string host;
    try {
        host = base::LocalHostName();
    } catch (const std::exception&) {
    }
    // A common name may hold 64 characters, and OpenSSL refuses a longer one. The fixed beginning
    // takes 13, which leaves 51 for the host name.
    const std::string common = ("Mailferry on " + (IsPlainHostName(host) ? host : "this computer")).substr(0, 64);
    // This points into the certificate, so the entries are added in place. The issuer is a copy of
    // the subject and must be set after them.
    X509_NAME* subject = X509_get_subject_name(&certificate);
    if (X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Vantrel Mailferry"), -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common.c_str()), -1, -1, 0) != 1 ||
        X509_set_issuer_name(&certificate, subject) != 1)
        Fail("Cannot name the certificate");
}

// A self-signed server certificate without a key usage extension: a key usage that omits
// certificate signing makes some verifiers refuse the certificate as its own trust anchor.
Certificate SelfSigned(EVP_PKEY& key, const CertificateNames& names)
{
    Certificate certificate(X509_new());
    if (!certificate || X509_set_version(certificate.get(), X509_VERSION_3) != 1) Fail("Cannot make a certificate");
    SetSerialNumber(*certificate);
    SetValidity(*certificate);
    SetSubject(*certificate);
    // The key comes before the extensions: the subject key identifier is a hash of it, and the
    // authority key identifier is taken from that one, the certificate being its own issuer in the
    // context.
    if (X509_set_pubkey(certificate.get(), &key) != 1) Fail("Cannot set the certificate's key");
    X509V3_CTX context;
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    AddExtension(*certificate, context, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(*certificate, context, NID_subject_key_identifier, "hash");
    AddExtension(*certificate, context, NID_authority_key_identifier, "keyid:always");
    AddExtension(*certificate, context, NID_ext_key_usage, "serverAuth");
    const Names alternatives = SubjectAlternativeNames(names);
    if (X509_add1_ext_i2d(certificate.get(), NID_subject_alt_name, alternatives.get(), 0, X509V3_ADD_DEFAULT) != 1)
        Fail("Cannot add the certificate's names");
    // Signing comes last because the signature covers everything set above; a later change would
    // make it invalid.
    if (X509_sign(certificate.get(), &key, EVP_sha256()) == 0) Fail("Cannot sign the certificate");
    return certificate;
}

// Writes text to file under a temporary name, then links it in place: the file appears whole,
// and an existing one is never replaced.
void WriteNew(const std::string& file, const std::string& text, mode_t mode)
{
    ::unlink((file + ".new").c_str());  // left by a run that ended before linking it
    const std::string temporary = base::WriteSyncedTemporary(file, text, O_EXCL, mode);
    // Unlike a rename, link fails with EEXIST when the file is already there.
    const int linked = ::link(temporary.c_str(), file.c_str());
    // Kept now because the unlink below may change errno.
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked != 0) throw base::SystemError("Cannot write " + file, linkError);
}

void MakePair(const CertificatePair& pair, const CertificateNames& names)
{
    Key key(EVP_EC_gen("P-256"));
    if (!key) Fail("Cannot make an ECDSA P-256 key");
    const Certificate certificate = SelfSigned(*key, names);
    Bio keyPem(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is stored unencrypted and its file mode is what keeps it
    // private.
    if (!keyPem || PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("Cannot write the key");
    // The key first: a certificate never stands without its key.
    WriteNew(pair.KeyFile, TextOf(*keyPem), 0600);
    // A run that ends between the two writes leaves the key alone; the next call of
    // EnsureGeneratedCertificate then reports it and makes no new pair.
    WriteNew(pair.CertificateFile, IdentityOf(*certificate).CertificatePem, 0644);
}

// For "/a/b/c" the loop makes "/a" and "/a/b", and the last call the whole path; the search starts
// at 1 to pass over the root's slash. A folder that exists keeps its mode.
void MakeFolder(const std::string& folder)
{
    // Each missing folder on the way, the last one private.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        if (::mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            throw base::SystemError("Cannot make the folder " + folder.substr(0, slash), errno);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw base::SystemError("Cannot make the folder " + folder, errno);
}

bool Exists(const std::string& file)
{
    struct stat status {};
    // lstat does not follow links, so a dangling symbolic link counts as there and no pair is made
    // in its place.
    return ::lstat(file.c_str(), &status) == 0;
}

void RequirePrivateKey(const std::string& keyFile)
{
    struct stat status {};
    if (::stat(keyFile.c_str(), &status) != 0) throw base::SystemError("Cannot read the TLS key " + keyFile, errno);
    // Any permission for group or others is refused: 0600 and 0400 pass, 0640 does not. stat
    // follows links, so the mode is that of the key itself.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("The TLS key " + keyFile +
                                 " may be read by other users: make it private (chmod 600) or remove "
                                 "it and its certificate, and a new pair is made on the next start");
}

// Holds the folder's lock file, so that only one program at a time makes or reads the pair.
class FolderLock {
public:
    // Waits as long as another holder has the lock, and starts again when a signal interrupts the
    // wait. The lock belongs to this one opening of the file, so two threads of one process
    // exclude each other too. O_CLOEXEC keeps a started program from inheriting the descriptor and
    // holding the lock on.
    explicit FolderLock(const std::string& folder)
        : fd_(::open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (!fd_.IsOpen()) throw base::SystemError("Cannot lock " + folder + "/" + kLockName, errno);
        while (::flock(fd_.Get(), LOCK_EX) != 0)
            if (errno != EINTR) throw base::SystemError("Cannot lock " + folder + "/" + kLockName, errno);
    }

private:
    base::UniqueFd fd_;  // closing it releases the lock
};

}  // namespace

CertificateNames MachineCertificateNames()
{
    // The loopback names come first and need no lookup, so they are there even when both the host
    // name and the interfaces cannot be read.
    CertificateNames names{{"localhost"}, {"127.0.0.1", "::1"}};
    try {
        const std::string host = base::LocalHostName();
        if (IsPlainHostName(host)) AddOnce(names.HostNames, host);
    } catch (const std::exception&) {
        // Without a host name the certificate still serves localhost and the addresses.
    }
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return names;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP)) continue;
        if (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6) continue;
        if (const std::string text = AddressText(entry->ifa_addr); !text.empty()) AddOnce(names.Addresses, text);
    }
    ::freeifaddrs(interfaces);
    return names;
}

CertificatePair GeneratedPairIn(const std::string& folder)
{
    return {folder + "/" + kCertificateName, folder + "/" + kKeyName};
}

CertificateIdentity ReadCertificatePair(const CertificatePair& pair)
{
    const std::string certificateText = ReadWhole(pair.CertificateFile, "certificate");
    const std::string keyText = ReadWhole(pair.KeyFile, "key");
    Bio certificateBio = MemoryOf(certificateText);
    // Reads the first certificate in the text; any that follow it are not looked at.
    Certificate certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    if (!certificate) {
        // The queue is emptied because the message below replaces its reason; left there, the
        // entry could be reported for a later, unrelated failure.
        ERR_clear_error();
        throw std::runtime_error(pair.CertificateFile + " holds no PEM certificate");
    }
    Bio keyBio = MemoryOf(keyText);
    // No pass phrase: the services start without anyone to type one.
    Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, const_cast<char*>("")));
    if (!key) {
        ERR_clear_error();
        throw std::runtime_error(pair.KeyFile + " holds no PEM private key without a pass phrase");
    }
    // Compares the certificate's public key with that of the private key, which catches two files
    // from different pairs.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("The TLS key " + pair.KeyFile + " does not belong to the certificate " +
                                 pair.CertificateFile);
    }
    return IdentityOf(*certificate);
}

// The names matter only when a pair is made; an existing certificate is returned with the names it
// already has.
CertificateIdentity EnsureGeneratedCertificate(const std::string& folder, const CertificateNames& names)
{
    MakeFolder(folder);
    // Taken before the files are looked for: otherwise two programs starting together could both
    // find none and both make a pair.
    const FolderLock lock(folder);
    const CertificatePair pair = GeneratedPairIn(folder);
    const bool hasCertificate = Exists(pair.CertificateFile);
    const bool hasKey = Exists(pair.KeyFile);
    if (!hasCertificate && !hasKey) MakePair(pair, names);
    else if (!hasCertificate || !hasKey)
        throw std::runtime_error((hasKey ? pair.KeyFile : pair.CertificateFile) + " is there without " +
                                 (hasKey ? pair.CertificateFile : pair.KeyFile) +
                                 ": put it back, or remove both, and a new pair is made on the next start");
    RequirePrivateKey(pair.KeyFile);
    return ReadCertificatePair(pair);
}

}  // namespace net
