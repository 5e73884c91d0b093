/*
 * Hashes the text in one OpenSSL call and spells the digest out as hex, throwing if the call
 * fails.
 */
#include "tests/support/md5_hex.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace testsupport {

std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half goes first: 0xA3 becomes "a3".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace testsupport
