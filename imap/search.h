#pragma once
// SEARCH criteria: read from a command's arguments, then tested against one message at a time.
// Text keys match a substring, ignoring the case of ASCII letters: FROM, TO, CC, BCC, SUBJECT and
// HEADER in the decoded field, BODY in the decoded text parts, TEXT in decoded header and body. Dates compare
// by the day of the message's internal date. Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/command_reader.h"
#include "imap/flags.h"
#include "imap/header_values.h"
#include "imap/sequence_set.h"

namespace imap {

// One message as a search sees it; what needs the message's text is read only when asked.
class SearchTarget {
public:
    virtual ~SearchTarget() = default;
    virtual std::uint32_t Number() const = 0;
    virtual std::uint32_t Uid() const = 0;
    virtual std::uint32_t Largest() const = 0;  // the mailbox's message count
    virtual std::uint32_t LastUid() const = 0;  // the highest UID in the mailbox
    virtual FlagSet Flags() const = 0;
    virtual std::uint64_t Size() const = 0;
    virtual std::string_view Header() = 0;
    // Whether the body's text parts hold text, decoded as BodyTextContains reads them.
    virtual bool BodyContains(std::string_view text) = 0;
    virtual DateTime InternalDate() = 0;
};

// Finds text, ignoring the case of ASCII letters, in what is given piece by piece: a body too
// large to hold is searched as it is read.
class PieceSearch {
public:
    explicit PieceSearch(std::string_view text);
    // Whether the text has been found in the pieces so far.
    bool Feed(std::string_view piece);

private:
    std::string text_;
    std::string carried_;  // the end of the pieces so far, where the text may begin
    bool found_ = false;
};

struct SearchKey;

class SearchCriteria {
public:
    SearchCriteria(SearchCriteria&&) noexcept;
    SearchCriteria& operator=(SearchCriteria&&) noexcept;
    ~SearchCriteria();

    // The criteria of arguments (after an optional CHARSET); the failure's text when malformed.
    // A CHARSET other than US-ASCII or UTF-8 fails with "[BADCHARSET (US-ASCII UTF-8)] …".
    static std::optional<SearchCriteria> Parse(const std::vector<Token>& arguments,
                                               std::string& failure);

    bool Matches(SearchTarget& message) const;

private:
    explicit SearchCriteria(std::unique_ptr<SearchKey> key);
    std::unique_ptr<SearchKey> key_;
};

}  // namespace imap
