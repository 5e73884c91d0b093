/*
 * Turns the text of a sequence set into ranges and resolves them later against a given largest
 * number. Parsing keeps "*" as 0, so one parsed set can be tested against different largest
 * numbers; Contains tests the spans that Spans works out anew on each call.
 */
#include "imap/sequence_set.h"

#include <algorithm>
#include <charconv>

namespace imap {
namespace {

// A number from 1 to 4294967295, or "*" as 0.
std::optional<std::uint32_t> ParseNumber(std::string_view text)
{
    if (text == "*") return 0;
    std::uint32_t number = 0;
    // Refusing a leading zero keeps 0 free to mean "*"; "07" fails too.
    if (text.empty() || text.front() == '0') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Both checks are needed: 4294967296 overflows, while "12a" reads as 12 but stops before the
    // end.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

}  // namespace

std::optional<SequenceSet> SequenceSet::Parse(std::string_view text)
{
    SequenceSet set;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t colon = item.find(':');
        const auto first = ParseNumber(item.substr(0, colon));
        const auto last =
            colon == std::string_view::npos ? first : ParseNumber(item.substr(colon + 1));
        // An empty item fails here, so "1,,2" and "1," are refused whole.
        if (!first || !last) return std::nullopt;
        set.ranges_.push_back({*first, *last});
        if (comma == std::string_view::npos) return set;
        text.remove_prefix(comma + 1);
    }
}

bool SequenceSet::Contains(std::uint32_t number, std::uint32_t largest) const
{
    return std::ranges::any_of(Spans(largest), [number](const auto& span) {
        return number >= span.first && number <= span.second;
    });
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> SequenceSet::Spans(std::uint32_t largest) const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    for (const Range& range : ranges_) {
        const std::uint32_t a = range.first == 0 ? largest : range.first;
        const std::uint32_t b = range.last == 0 ? largest : range.last;
        // With largest 5, "9:*" becomes 5 to 9, which holds 5.
        spans.emplace_back(std::min(a, b), std::max(a, b));
    }
    return spans;
}

}  // namespace imap
