/*
 * Turns a FETCH's attribute argument, already split into tokens, into a list of items, and builds
 * the name that each item's data carries in the answer. ParseFetchItems tries a lone atom as a
 * macro and then as a single item, and reads a list member by member. ParseItem looks up plain
 * names itself and hands an atom with a bracket to the section parsers. One malformed piece makes
 * the whole argument fail with nullopt, so a partly read list never comes out. ResponseName goes
 * the other way and writes a parsed section back as text.
 */
#include "imap/fetch_items.h"

#include <cctype>
#include <charconv>

#include "base/ascii.h"

namespace imap {
namespace {

// Accepts the text only when the whole of it is one number. from_chars stops at the first
// character that does not belong, so the end check refuses "12a", and a value too large for Number
// comes back as an error, as 4294967296 does for 32 bits.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text)
{
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// "HEADER.FIELDS (From To)" and the like after the part numbers.
bool ParseSectionText(std::string_view text, Section& section)
{
    // Without a space this is npos: substr then gives the whole text as the keyword, and rest
    // stays empty.
    const std::size_t space = text.find(' ');
    const std::string keyword = base::AsciiUpperCase(text.substr(0, space));
    const std::string_view rest = space == std::string_view::npos ? "" : text.substr(space + 1);
    if (keyword == "HEADER.FIELDS" || keyword == "HEADER.FIELDS.NOT") {
        section.text = keyword == "HEADER.FIELDS" ? Section::Text::HeaderFields
                                                  : Section::Text::HeaderFieldsNot;
        const auto tokens = TokensOf(rest);
        // The field names must form exactly one parenthesised list, so "HEADER.FIELDS From" is
        // refused, and so is a second list after the first.
        if (!tokens || tokens->size() != 1 || tokens->front().kind != Token::Kind::List)
            return false;
        for (const Token& field : tokens->front().items) {
            if (!field.IsAString() || field.text.empty()) return false;
            section.Fields.push_back(field.text);
        }
        // An empty list "()" asks for no field at all and counts as malformed.
        return !section.Fields.empty();
    }
    if (!rest.empty()) return false;
    // MIME needs part numbers before it, so "1.MIME" parses and a bare "MIME" does not; HEADER and
    // TEXT work with or without them.
    if (keyword == "HEADER")
        section.text = Section::Text::Header;
    else if (keyword == "TEXT")
        section.text = Section::Text::Body;
    else if (keyword == "MIME" && !section.Part.empty())
        section.text = Section::Text::Mime;
    else
        return false;
    return true;
}

// Takes the leading part numbers one by one and leaves the remainder to ParseSectionText.
// "1.2.HEADER" gives Part {1, 2} and then the keyword "HEADER"; "1.2" returns from inside the
// loop. An empty text, as in BODY[], gives a section with no parts and Text::None.
std::optional<Section> ParseSection(std::string_view text)
{
    Section section;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
        const std::size_t dot = text.find('.');
        // Everything up to the next dot must be digits, so "1MIME" fails here. Parts are counted
        // from 1, hence the refusal of 0.
        const auto number = ParseNumber<std::uint32_t>(text.substr(0, dot));
        if (!number || *number == 0) return std::nullopt;
        section.Part.push_back(*number);
        if (dot == std::string_view::npos) return section;
        text.remove_prefix(dot + 1);
        // A dot must lead to something: "1." is malformed, not another way to write "1".
        if (text.empty()) return std::nullopt;
    }
    if (text.empty()) return section;
    if (!ParseSectionText(text, section)) return std::nullopt;
    return section;
}

// "<0.100>" gives Start 0 and Count 100. The start may be 0, but the count may not.
std::optional<Partial> ParsePartial(std::string_view text)
{
    if (!text.starts_with('<') || !text.ends_with('>')) return std::nullopt;
    // The check above wants a different character at each end, so the text has at least two and
    // the subtraction cannot wrap.
    text = text.substr(1, text.size() - 2);
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto start = ParseNumber<std::uint64_t>(text.substr(0, dot));
    const auto count = ParseNumber<std::uint64_t>(text.substr(dot + 1));
    if (!start || !count || *count == 0) return std::nullopt;
    return Partial{*start, *count};
}

// BODY[…]<…> and BODY.PEEK[…]<…>.
std::optional<FetchItem> ParseBodySection(std::string_view atom)
{
    // ParseItem calls this only for text that holds a "[", so open is a real position. The last
    // "]" ends the section, and whatever follows it must be a partial.
    const std::size_t open = atom.find('[');
    const std::size_t close = atom.rfind(']');
    if (close == std::string_view::npos || close < open) return std::nullopt;
    const std::string name = base::AsciiUpperCase(atom.substr(0, open));
    if (name != "BODY" && name != "BODY.PEEK") return std::nullopt;
    FetchItem item{FetchItem::Kind::BodySection, {}, name == "BODY.PEEK", std::nullopt};
    const auto section = ParseSection(atom.substr(open + 1, close - open - 1));
    if (!section) return std::nullopt;
    item.section = *section;
    const std::string_view after = atom.substr(close + 1);
    if (!after.empty()) {
        item.partial = ParsePartial(after);
        if (!item.partial) return std::nullopt;
    }
    return item;
}

std::optional<FetchItem> ParseItem(const Token& token)
{
    if (token.kind != Token::Kind::Atom) return std::nullopt;
    // Must come before the name comparisons, which match the whole text: "BODY[TEXT]" would equal
    // none of them.
    if (token.text.find('[') != std::string::npos) return ParseBodySection(token.text);
    using Kind = FetchItem::Kind;
    const std::string name = base::AsciiUpperCase(token.text);
    const auto simple = [](Kind kind) { return FetchItem{kind, {}, false, std::nullopt}; };
    if (name == "FLAGS") return simple(Kind::Flags);
    if (name == "UID") return simple(Kind::Uid);
    if (name == "INTERNALDATE") return simple(Kind::InternalDate);
    if (name == "RFC822.SIZE") return simple(Kind::Size);
    if (name == "ENVELOPE") return simple(Kind::Envelope);
    if (name == "BODYSTRUCTURE") return simple(Kind::BodyStructure);
    if (name == "BODY") return simple(Kind::Body);
    if (name == "RFC822") return simple(Kind::Rfc822);
    // This item and the next carry their section and peek as well as their own kind, since
    // ResponseName goes by the kind and must answer with the RFC822 name.
    if (name == "RFC822.HEADER")
        return FetchItem{Kind::Rfc822Header, {{}, Section::Text::Header, {}}, true, {}};
    if (name == "RFC822.TEXT")
        return FetchItem{Kind::Rfc822Text, {{}, Section::Text::Body, {}}, false, {}};
    return std::nullopt;
}

// Compares exactly, so the name must already be in upper case. nullopt means only that the name is
// no macro; the caller then tries it as an item.
std::optional<std::vector<FetchItem>> Macro(const std::string& name)
{
    using Kind = FetchItem::Kind;
    std::vector<Kind> kinds;
    if (name == "ALL")
        kinds = {Kind::Flags, Kind::InternalDate, Kind::Size, Kind::Envelope};
    else if (name == "FAST")
        kinds = {Kind::Flags, Kind::InternalDate, Kind::Size};
    else if (name == "FULL")
        kinds = {Kind::Flags, Kind::InternalDate, Kind::Size, Kind::Envelope, Kind::Body};
    else
        return std::nullopt;
    std::vector<FetchItem> items;
    for (const Kind kind : kinds) items.push_back({kind, {}, false, std::nullopt});
    return items;
}

// The inverse of ParseSection: {1, 2} with Mime gives "1.2.MIME", and an empty section gives an
// empty text, which ends up as "BODY[]".
std::string SectionText(const Section& section)
{
    std::string text;
    for (const std::uint32_t number : section.Part) {
        if (!text.empty()) text += '.';
        text += std::to_string(number);
    }
    // The dot goes in only after part numbers, so a keyword on its own does not start with one.
    const auto add = [&text](std::string_view keyword) {
        if (!text.empty()) text += '.';
        text += keyword;
    };
    switch (section.text) {
        case Section::Text::None:
            break;
        case Section::Text::Header:
            add("HEADER");
            break;
        case Section::Text::Body:
            add("TEXT");
            break;
        case Section::Text::Mime:
            add("MIME");
            break;
        case Section::Text::HeaderFields:
        case Section::Text::HeaderFieldsNot: {
            add(section.text == Section::Text::HeaderFields ? "HEADER.FIELDS ("
                                                            : "HEADER.FIELDS.NOT (");
            for (std::size_t i = 0; i < section.Fields.size(); ++i) {
                if (i > 0) text += ' ';
                text += section.Fields[i];
            }
            text += ')';
            break;
        }
    }
    return text;
}

}  // namespace

// peek plays no part, so BODY[] and BODY.PEEK[] both count. BODY[]<0.100> does not, because it
// asks for a piece.
bool FetchItem::IsWholeMessage() const
{
    const bool wholeSection =
        kind == Kind::BodySection && section.Part.empty() && section.text == Section::Text::None;
    return (kind == Kind::Rfc822 || wholeSection) && !partial;
}

std::string FetchItem::ResponseName() const
{
    switch (kind) {
        case Kind::Flags:
            return "FLAGS";
        case Kind::Uid:
            return "UID";
        case Kind::InternalDate:
            return "INTERNALDATE";
        case Kind::Size:
            return "RFC822.SIZE";
        case Kind::Envelope:
            return "ENVELOPE";
        case Kind::BodyStructure:
            return "BODYSTRUCTURE";
        case Kind::Body:
            return "BODY";
        case Kind::Rfc822:
            return "RFC822";
        case Kind::Rfc822Header:
            return "RFC822.HEADER";
        case Kind::Rfc822Text:
            return "RFC822.TEXT";
        case Kind::BodySection:
            break;
    }
    // Neither the peek nor the count shows in the name: BODY.PEEK[TEXT]<0.100> is answered as
    // BODY[TEXT]<0>.
    std::string name = "BODY[" + SectionText(section) + "]";
    if (partial) name += "<" + std::to_string(partial->Start) + ">";
    return name;
}

std::optional<std::vector<FetchItem>> ParseFetchItems(const Token& argument)
{
    if (argument.kind == Token::Kind::Atom) {
        // Macros are looked up only for a lone atom. Inside a list, "ALL" goes to ParseItem, which
        // does not know it, and the argument fails.
        if (auto macro = Macro(base::AsciiUpperCase(argument.text))) return macro;
        if (auto item = ParseItem(argument)) return std::vector<FetchItem>{*item};
        return std::nullopt;
    }
    if (argument.kind != Token::Kind::List || argument.items.empty()) return std::nullopt;
    std::vector<FetchItem> items;
    for (const Token& token : argument.items) {
        auto item = ParseItem(token);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

}  // namespace imap
