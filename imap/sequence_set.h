#pragma once
// Sequence sets ("1:4,7,9:*"), read once and resolved against a mailbox's largest number. Any
// thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace imap {

class SequenceSet {
public:
    // Nothing when text is not a sequence set.
    static std::optional<SequenceSet> Parse(std::string_view text);

    // Whether number lies in the set when "*" stands for largest (the last message's number, or
    // its UID). An "n:*" with n beyond largest still holds largest, as a range's ends are
    // unordered.
    bool Contains(std::uint32_t number, std::uint32_t largest) const;
    // The same as inclusive spans (first <= last), one per range as written.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Spans(std::uint32_t largest) const;

private:
    struct Range {
        std::uint32_t first;  // 0: "*"
        std::uint32_t last;
    };
    std::vector<Range> ranges_;
};

}  // namespace imap
