#pragma once
// Multipart boundaries that come from the file's content rather than a clock or a random source,
// so one file always converts to the same bytes. Any thread; one instance per conversion.

#include <xxhash.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace msg {

class Boundaries {
public:
    // "=_" cannot occur in quoted-printable or base64 text, and the hash of the whole file makes a
    // clash with a 7-bit body all but impossible.
    explicit Boundaries(std::string_view fileBytes)
    {
        // XXH3 reads a whole file several times faster than std::hash, which took a seventh of a
        // conversion.
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "=_mf%016llx_",
                      static_cast<unsigned long long>(XXH3_64bits(fileBytes.data(), fileBytes.size())));
        prefix_ = prefix;
    }

    // The next boundary, in the order the message is built.
    std::string Next() { return prefix_ + std::to_string(++count_); }

private:
    std::string prefix_;
    int count_ = 0;
};

}  // namespace msg
