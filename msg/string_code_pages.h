#pragma once
// The code pages a message's 8-bit strings may be written in. Outlook declares one, but a message
// that went through another client or locale often holds bytes that cannot be in it; the others
// the message names are tried in turn. One conversion's, on its thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msg/notes.h"
#include "msg/property_store.h"

namespace msg {

class StringCodePages {
public:
    // PR_INTERNET_CPID (the declared page), PR_MESSAGE_CODEPAGE, the ANSI page of
    // PR_MESSAGE_LOCALE_ID and the system locale's, as far as message names them; Windows-1252
    // in place of a declared one, and as the last resort.
    StringCodePages(const PropertyStore& message, Notes& notes);
    // A list of its own, for the tests.
    StringCodePages(std::vector<std::uint32_t> candidates, Notes& notes);

    std::uint32_t Declared() const { return candidates_.front(); }

    // bytes as UTF-8 in the first page that holds them without an undefined sequence and, among
    // single-byte pages, without C1 control characters (which no real text holds but a wrong
    // single-byte page makes of the bytes of another); else the first that holds them; else the
    // declared page with U+FFFD for what it cannot hold. A page other than the declared one is
    // noted.
    std::string ToUtf8(std::string_view bytes);

private:
    std::vector<std::uint32_t> candidates_;
    Notes& notes_;
};

}  // namespace msg
