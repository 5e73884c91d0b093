/*
 * Turns a message's 8-bit strings into UTF-8 by trying an ordered list of code pages until one
 * fits. The constructors settle that list once, without zeros or duplicates and never empty, so
 * the front entry can stand for the declared page. Each conversion then walks the list afresh, and
 * a choice made for one string does not affect the next.
 */
#include "msg/string_code_pages.h"

#include <algorithm>
#include <optional>

#include "msg/code_page.h"
#include "msg/property_tags.h"

namespace msg {
namespace {

// U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so looking at byte pairs is enough. Writing the
// bound as i + 1 keeps an empty string from wrapping size() - 1.
bool HasC1Control(const std::string& utf8)
{
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (lead == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
    }
    return false;
}

bool IsAscii(std::string_view bytes)
{
    return std::none_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

std::vector<std::uint32_t> CandidatesOf(const PropertyStore& message)
{
    const std::uint32_t internet = message.Long(tag::kInternetCodePage).value_or(0);
    const std::uint32_t own = message.Long(tag::kMessageCodePage).value_or(0);
    const std::uint32_t locale =
        AnsiCodePageOfLocale(message.Long(tag::kMessageLocaleId).value_or(0));
    std::vector<std::uint32_t> candidates = {internet, own, locale};
    // With no page named, the default goes in ahead of the system's page and so becomes the
    // declared one. Repeats and zeros may stay here, as the constructor drops them: {65001, 0,
    // 1252, 1252} becomes {65001, 1252}.
    if (!internet && !own && !locale) candidates.push_back(kDefaultCodePage);
    candidates.push_back(SystemCodePage());
    candidates.push_back(kDefaultCodePage);
    return candidates;
}

}  // namespace

StringCodePages::StringCodePages(const PropertyStore& message, Notes& notes)
    : StringCodePages(CandidatesOf(message), notes)
{
}

StringCodePages::StringCodePages(std::vector<std::uint32_t> candidates, Notes& notes)
    : notes_(notes)
{
    for (const std::uint32_t codePage : candidates) {
        if (codePage &&
            std::find(candidates_.begin(), candidates_.end(), codePage) == candidates_.end())
            candidates_.push_back(codePage);
    }
    if (candidates_.empty()) candidates_.push_back(kDefaultCodePage);
}

std::string StringCodePages::ToUtf8(std::string_view bytes)
{
    if (IsAscii(bytes)) return CodePageToUtf8(bytes, Declared());
    std::optional<std::size_t> firstClean;
    std::string firstCleanText;
    std::optional<std::size_t> chosen;
    std::string text;
    for (std::size_t i = 0; i < candidates_.size() && !chosen; ++i) {
        Decoding decoding = DecodeCodePage(bytes, candidates_[i]);
        if (!decoding.Clean) continue;
        // A clean result from a multi-byte page is taken at once, while a single-byte page must
        // also be free of C1 controls. If page 0 is clean with controls, page 1 is not clean and
        // page 2 passes, page 2 is chosen; had page 2 failed too, page 0 would be used.
        if (!IsSingleByteCodePage(candidates_[i]) || !HasC1Control(decoding.Utf8)) {
            chosen = i;
            text = std::move(decoding.Utf8);
        } else if (!firstClean) {
            firstClean = i;
            firstCleanText = std::move(decoding.Utf8);
        }
    }
    if (!chosen && firstClean) {
        chosen = firstClean;
        text = std::move(firstCleanText);
    }
    if (!chosen) return CodePageToUtf8(bytes, Declared());
    // Index 0 is the declared page, which needs no note.
    if (*chosen != 0) {
        notes_.Add("text read in code page " + std::to_string(candidates_[*chosen]) +
                   ": its bytes do not fit the declared code page " + std::to_string(Declared()));
    }
    return text;
}

}  // namespace msg
