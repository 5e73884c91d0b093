#pragma once
// What a FETCH asks for, read from its arguments. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imap/command_reader.h"

namespace imap {

struct Section {
    enum class Text { None, Header, HeaderFields, HeaderFieldsNot, Body, Mime };
    std::vector<std::uint32_t> Part;  // "1.2" as {1, 2}
    Text text = Text::None;
    std::vector<std::string> Fields;  // for HEADER.FIELDS and HEADER.FIELDS.NOT, as sent
};

struct Partial {
    std::uint64_t Start = 0;
    std::uint64_t Count = 0;
};

struct FetchItem {
    enum class Kind {
        Flags,
        Uid,
        InternalDate,
        Size,
        Envelope,
        BodyStructure,
        Body,
        BodySection,   // BODY[…] and BODY.PEEK[…]
        Rfc822,        // as BODY[], and not a peek
        Rfc822Header,  // as BODY.PEEK[HEADER]
        Rfc822Text,    // as BODY[TEXT]
    };
    Kind kind = Kind::Flags;
    Section section;
    bool peek = false;
    std::optional<Partial> partial;

    // Whether the item is the whole message, sent without reading it first.
    bool IsWholeMessage() const;
    // The name this item's data has in the response: "BODY[1.MIME]<0>", "RFC822.HEADER".
    std::string ResponseName() const;
};

// The items of a FETCH's attribute argument (a macro, one item or a list); nothing when malformed.
std::optional<std::vector<FetchItem>> ParseFetchItems(const Token& argument);

}  // namespace imap
