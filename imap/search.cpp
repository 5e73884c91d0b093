/*
 * Parses SEARCH arguments into a tree of keys and tests messages against it. SearchCriteria::Parse
 * handles an optional CHARSET, then a KeyParser walks the tokens by recursive descent, with a
 * parser of its own for each parenthesised list. The first problem found is kept as text and stops
 * the reading, and a tree is handed out only when there was none, so matching can rely on its
 * shape. Matching walks the tree and asks the SearchTarget for what a key needs. PieceSearch
 * separately finds a text in a body that arrives in pieces.
 */
#include "imap/search.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "base/ascii.h"
#include "imap/message_structure.h"
#include "imap/search_text.h"

namespace imap {

// One node of the tree; kind decides which of the other fields count. And takes any number of
// children, Or exactly two and Not exactly one.
struct SearchKey {
    enum class Kind {
        All,
        And,
        Or,
        Not,
        Flag,
        NoFlag,
        Numbers,
        Uids,
        Header,
        Body,
        Text,
        Before,
        On,
        Since,
        Larger,
        Smaller,
        // Matches no message. It also fills the place of a key that could not be read, in a tree
        // that is then dropped.
        Never,
    };
    Kind kind = Kind::All;
    std::vector<std::unique_ptr<SearchKey>> children;
    FlagSet flag = 0;
    std::optional<SequenceSet> set;
    std::string field;        // for Header
    std::string text;         // what to find
    std::int64_t number = 0;  // a day since 1970, or a size
};

namespace {

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so that the leap day falls at the end and January and February
    // belong to the year before. 1-Feb-1994 becomes year 1993, era 4, year of era 393, day of year
    // 337 and day of era 143877, which gives 8797.
    year -= month <= 2;
    // Division truncates towards zero, so negative years are lowered by 399 first to round down.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // March is month 0 and February month 11. The -3 wraps as an unsigned value, and the sum wraps
    // back to the right month.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// "1-Feb-1994" as its day number.
std::optional<std::int64_t> ParseSearchDate(std::string_view text)
{
    static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::size_t first = text.find('-');
    const std::size_t second = text.find('-', first + 1);
    // The second dash must stand four places after the first, which leaves exactly three letters
    // for the month: in "1-Feb-1994" they are at 1 and 5.
    if (first == std::string_view::npos || second != first + 4) return std::nullopt;
    unsigned day = 0;
    int year = 0;
    const std::string_view dayText = text.substr(0, first);
    const std::string_view yearText = text.substr(second + 1);
    const auto dayEnd = std::from_chars(dayText.data(), dayText.data() + dayText.size(), day);
    const auto yearEnd = std::from_chars(yearText.data(), yearText.data() + yearText.size(), year);
    // Both numbers must use up their text, so trailing characters fail as well as missing digits.
    if (dayEnd.ec != std::errc() || dayEnd.ptr != dayText.data() + dayText.size() ||
        yearEnd.ec != std::errc() || yearEnd.ptr != yearText.data() + yearText.size() ||
        yearText.size() != 4 || day < 1 || day > 31) {
        return std::nullopt;
    }
    const std::string month = base::AsciiUpperCase(text.substr(first + 1, 3));
    const auto found = std::find(std::begin(kMonths), std::end(kMonths), month);
    if (found == std::end(kMonths)) return std::nullopt;
    return DaysFromCivil(year, static_cast<unsigned>(found - std::begin(kMonths) + 1), day);
}

std::int64_t DayOf(const DateTime& time)
{
    // The day is taken in the message's own time zone, as its date is written, not in UTC.
    const std::int64_t local = time.Seconds + time.OffsetMinutes * 60;
    // Rounds down for times before 1970: -1 gives day -1, where plain division would give 0.
    return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

// Keys are read, tested and freed by recursion, so their nesting (OR, NOT, lists) is bounded far
// beyond what a client writes by hand or builds from a filter.
constexpr int kMaxNesting = 1000;

// Reads keys from a token list through one cursor, at_. Once failure_ is set, the keys returned
// are placeholders or incomplete, so a caller must look at Failure() before using the tree. The
// tokens are held by reference and must outlive the parser.
class KeyParser {
public:
    KeyParser(const std::vector<Token>& tokens, std::size_t at, int depth = 0)
        : tokens_(tokens), at_(at), depth_(depth)
    {
    }

    // Every remaining token as keys that must all hold.
    std::unique_ptr<SearchKey> ReadAll()
    {
        auto all = std::make_unique<SearchKey>();
        all->kind = SearchKey::Kind::And;
        while (at_ < tokens_.size() && failure_.empty()) all->children.push_back(ReadKey());
        // This refuses an empty list "()" as well as a command without criteria, since an And
        // without children would match every message.
        if (all->children.empty() && failure_.empty()) failure_ = "Search criteria expected";
        return all;
    }

    const std::string& Failure() const { return failure_; }

private:
    using Kind = SearchKey::Kind;

    // Running out of tokens is a failure, not an end: ReadAll checks for the end itself, so a key
    // only gets here without a token when its arguments are missing.
    const Token* NextToken()
    {
        if (at_ >= tokens_.size()) {
            if (failure_.empty()) failure_ = "Search criteria incomplete";
            return nullptr;
        }
        return &tokens_[at_++];
    }

    // Returns a string even on failure, so callers go on and build a key; failure_ alone tells
    // that it is worthless.
    std::string ReadString()
    {
        const Token* token = NextToken();
        if (!token) return {};
        if (!token->IsAString()) failure_ = "Search string expected";
        return token->text;
    }

    std::unique_ptr<SearchKey> Make(Kind kind)
    {
        auto key = std::make_unique<SearchKey>();
        key->kind = kind;
        return key;
    }

    std::unique_ptr<SearchKey> MakeFlag(Kind kind, FlagSet flag)
    {
        auto key = Make(kind);
        key->flag = flag;
        return key;
    }

    std::unique_ptr<SearchKey> MakeText(Kind kind, std::string field)
    {
        auto key = Make(kind);
        key->field = std::move(field);
        key->text = ReadString();
        return key;
    }

    std::unique_ptr<SearchKey> MakeDate(Kind kind)
    {
        auto key = Make(kind);
        const auto day = ParseSearchDate(ReadString());
        // When the argument was missing, the message that the criteria are incomplete is already
        // set and must not be replaced by this one.
        if (!day && failure_.empty()) failure_ = "Invalid search date";
        key->number = day.value_or(0);
        return key;
    }

    std::unique_ptr<SearchKey> MakeSize(Kind kind)
    {
        auto key = Make(kind);
        const std::string text = ReadString();
        // The whole text must be a number that fits 64 bits: "12k" stops before the end and an
        // overflow sets ec, and both are refused.
        const auto end = std::from_chars(text.data(), text.data() + text.size(), key->number);
        if ((end.ec != std::errc() || end.ptr != text.data() + text.size()) && failure_.empty()) {
            failure_ = "Invalid size in search";
        }
        return key;
    }

    std::unique_ptr<SearchKey> MakeSet(Kind kind, std::string_view text)
    {
        auto key = Make(kind);
        key->set = SequenceSet::Parse(text);
        if (!key->set && failure_.empty()) failure_ = "Invalid sequence set in search";
        return key;
    }

    // A key that holds others, read one level deeper.
    std::unique_ptr<SearchKey> ReadNested(Kind kind, int count)
    {
        auto key = Make(kind);
        if (depth_ >= kMaxNesting) {
            failure_ = "Search criteria nested too deeply";
            return key;
        }
        ++depth_;
        // A failure in the first key of an OR leaves it with fewer children than matching expects,
        // which is one reason why a failed tree must never be matched.
        for (int i = 0; i < count && failure_.empty(); ++i) key->children.push_back(ReadKey());
        --depth_;
        return key;
    }

    std::unique_ptr<SearchKey> ReadKey()
    {
        const Token* token = NextToken();
        if (!token) return Make(Kind::Never);
        if (token->kind == Token::Kind::List) {
            if (depth_ >= kMaxNesting) {
                failure_ = "Search criteria nested too deeply";
                return Make(Kind::Never);
            }
            // A list is a single token here, so the cursor has already passed it. The inner parser
            // starts at 0 in the list's items and carries the depth on, so lists, NOT and OR count
            // against the same limit.
            KeyParser inner(token->items, 0, depth_ + 1);
            auto key = inner.ReadAll();
            if (failure_.empty()) failure_ = inner.Failure();
            return key;
        }
        if (token->kind != Token::Kind::Atom) {
            failure_ = "Search key expected";
            return Make(Kind::Never);
        }
        const std::string name = base::AsciiUpperCase(token->text);
        if (name == "ALL") return Make(Kind::All);
        if (name == "SEEN") return MakeFlag(Kind::Flag, kSeen);
        if (name == "UNSEEN") return MakeFlag(Kind::NoFlag, kSeen);
        if (name == "ANSWERED") return MakeFlag(Kind::Flag, kAnswered);
        if (name == "UNANSWERED") return MakeFlag(Kind::NoFlag, kAnswered);
        if (name == "FLAGGED") return MakeFlag(Kind::Flag, kFlagged);
        if (name == "UNFLAGGED") return MakeFlag(Kind::NoFlag, kFlagged);
        if (name == "DELETED") return MakeFlag(Kind::Flag, kDeleted);
        if (name == "UNDELETED") return MakeFlag(Kind::NoFlag, kDeleted);
        if (name == "DRAFT") return MakeFlag(Kind::Flag, kDraft);
        if (name == "UNDRAFT") return MakeFlag(Kind::NoFlag, kDraft);
        if (name == "NEW" || name == "RECENT") return Make(Kind::Never);  // nothing is recent
        if (name == "OLD") return Make(Kind::All);
        // Keywords are never kept, so no message has one.
        if (name == "KEYWORD" || name == "UNKEYWORD") {
            // The keyword's name has to be consumed although it changes nothing, or it would be
            // read as the next search key.
            ReadString();
            return Make(name == "KEYWORD" ? Kind::Never : Kind::All);
        }
        for (const char* field : {"FROM", "TO", "CC", "BCC", "SUBJECT"}) {
            if (name == field) return MakeText(Kind::Header, field);
        }
        // The field name is read as an argument, before MakeText reads the text to find, which
        // matches their order in the command.
        if (name == "HEADER") return MakeText(Kind::Header, ReadString());
        if (name == "BODY") return MakeText(Kind::Body, {});
        if (name == "TEXT") return MakeText(Kind::Text, {});
        if (name == "BEFORE" || name == "SENTBEFORE") return MakeDate(Kind::Before);
        if (name == "ON" || name == "SENTON") return MakeDate(Kind::On);
        if (name == "SINCE" || name == "SENTSINCE") return MakeDate(Kind::Since);
        if (name == "LARGER") return MakeSize(Kind::Larger);
        if (name == "SMALLER") return MakeSize(Kind::Smaller);
        if (name == "UID") return MakeSet(Kind::Uids, ReadString());
        if (name == "NOT") return ReadNested(Kind::Not, 1);
        if (name == "OR") return ReadNested(Kind::Or, 2);
        // Tried last, after all the names. The set is parsed once to recognise it and again by
        // MakeSet to store it.
        if (SequenceSet::Parse(token->text)) return MakeSet(Kind::Numbers, token->text);
        failure_ = "Unknown search key " + token->text;
        return Make(Kind::Never);
    }

    const std::vector<Token>& tokens_;
    std::size_t at_;
    int depth_;
    std::string failure_;
};

// A field may occur several times, and one matching occurrence is enough. HeaderValue is given
// just this occurrence's text, because on the whole header it would return the first one each
// time. The value is decoded before it is compared.
bool HeaderContains(SearchTarget& message, const std::string& field, const std::string& text)
{
    for (const HeaderField& candidate : HeaderFieldsOf(message.Header())) {
        if (!base::EqualsIgnoringAsciiCase(candidate.Name, field)) continue;
        const auto value = HeaderValue(candidate.Text, candidate.Name);
        if (value && base::ContainsIgnoringAsciiCase(DecodeHeaderText(*value), text)) return true;
    }
    return false;
}

// And and Or stop at the first child that settles the result, in the client's order, so in "SEEN
// BODY x" an unseen message never has its body searched.
bool Matches(const SearchKey& key, SearchTarget& message)
{
    using Kind = SearchKey::Kind;
    switch (key.kind) {
        case Kind::All:
            return true;
        case Kind::Never:
            return false;
        case Kind::And:
            return std::all_of(key.children.begin(), key.children.end(),
                               [&](const auto& child) { return Matches(*child, message); });
        case Kind::Or:
            return Matches(*key.children[0], message) || Matches(*key.children[1], message);
        case Kind::Not:
            return !Matches(*key.children[0], message);
        case Kind::Flag:
            return (message.Flags() & key.flag) != 0;
        case Kind::NoFlag:
            return (message.Flags() & key.flag) == 0;
        case Kind::Numbers:
            return key.set->Contains(message.Number(), message.Largest());
        case Kind::Uids:
            return key.set->Contains(message.Uid(), message.LastUid());
        case Kind::Header:
            return HeaderContains(message, key.field, key.text);
        case Kind::Body:
            return message.BodyContains(key.text);
        case Kind::Text:
            // The body is searched only when the header does not hold the text.
            return HeaderTextContains(message.Header(), key.text) || message.BodyContains(key.text);
        case Kind::Before:
            // Only whole days are compared. For 1-Feb-1994 (8797), Before takes days up to 8796,
            // On takes 8797, and Since takes 8797 and later.
            return DayOf(message.InternalDate()) < key.number;
        case Kind::On:
            return DayOf(message.InternalDate()) == key.number;
        case Kind::Since:
            return DayOf(message.InternalDate()) >= key.number;
        case Kind::Larger:
            // Both size tests are strict: a message of exactly the given size is neither larger
            // nor smaller.
            return message.Size() > static_cast<std::uint64_t>(key.number);
        case Kind::Smaller:
            return message.Size() < static_cast<std::uint64_t>(key.number);
    }
    return false;
}

}  // namespace

// Empty text counts as found from the start, which also keeps Feed from computing a length of 0 -
// 1.
PieceSearch::PieceSearch(std::string_view text) : text_(text), found_(text.empty()) {}

bool PieceSearch::Feed(std::string_view piece)
{
    if (found_) return true;
    carried_ += piece;
    found_ = base::ContainsIgnoringAsciiCase(carried_, text_);
    // Keeps the last size - 1 bytes, the longest start of a match that could still be completed.
    // For "hello", the piece "xxhel" leaves "xhel", and a following "lo" makes "xhello", which
    // matches.
    if (carried_.size() >= text_.size()) carried_.erase(0, carried_.size() - (text_.size() - 1));
    return found_;
}

SearchCriteria::SearchCriteria(std::unique_ptr<SearchKey> key) : key_(std::move(key)) {}
// The move operations and destructor are defined here because deleting the key needs the complete
// SearchKey, which is defined in this file.
SearchCriteria::SearchCriteria(SearchCriteria&&) noexcept = default;
SearchCriteria& SearchCriteria::operator=(SearchCriteria&&) noexcept = default;
SearchCriteria::~SearchCriteria() = default;

std::optional<SearchCriteria> SearchCriteria::Parse(const std::vector<Token>& arguments,
                                                    std::string& failure)
{
    std::size_t at = 0;
    if (!arguments.empty() && arguments[0].kind == Token::Kind::Atom &&
        base::AsciiUpperCase(arguments[0].text) == "CHARSET") {
        // A CHARSET without a name gives an empty string and is refused like an unknown one, so at
        // = 2 never points past the arguments.
        const std::string charset = arguments.size() > 1 ? base::AsciiUpperCase(arguments[1].text) : "";
        if (charset != "US-ASCII" && charset != "UTF-8") {
            failure = "[BADCHARSET (US-ASCII UTF-8)] Unsupported character set";
            return std::nullopt;
        }
        at = 2;
    }
    KeyParser parser(arguments, at);
    auto key = parser.ReadAll();
    // On success this clears whatever the caller's string held before.
    failure = parser.Failure();
    if (!failure.empty()) return std::nullopt;
    return SearchCriteria(std::move(key));
}

bool SearchCriteria::Matches(SearchTarget& message) const
{
    // The namespace is needed: inside the class, the plain name would find this member and not the
    // function that walks the tree.
    return imap::Matches(*key_, message);
}

}  // namespace imap
