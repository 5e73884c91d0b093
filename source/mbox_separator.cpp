#include "source/mbox_separator.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace source {
namespace {

constexpr std::string_view kFrom = "From ";
// Enough for a sender, the date and the trailing fields of any real separator line.
constexpr std::size_t kMostFields = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsLower(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return LowerAscii(a) == b; });
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// A line's first fields, without allocating: separator lines are looked at once per message.
class Fields {
public:
    void push_back(std::string_view field) { fields_[size_++] = field; }
    std::size_t size() const { return size_; }
    std::string_view operator[](std::size_t i) const { return fields_[i]; }
    const std::string_view* begin() const { return fields_.data(); }
    const std::string_view* end() const { return fields_.data() + size_; }

private:
    std::array<std::string_view, kMostFields> fields_;
    std::size_t size_ = 0;
};

// The line's fields after "From ", split at runs of blanks; at most kMostFields.
Fields FieldsOf(std::string_view rest)
{
    Fields fields;
    std::size_t at = 0;
    while (fields.size() < kMostFields) {
        while (at < rest.size() && IsBlank(rest[at])) ++at;
        if (at == rest.size()) break;
        std::size_t end = at;
        while (end < rest.size() && !IsBlank(rest[end])) ++end;
        fields.push_back(rest.substr(at, end - at));
        at = end;
    }
    return fields;
}

bool IsOneOf(std::string_view field, const std::array<std::string_view, 12>& lowerNames, std::size_t count)
{
    return std::any_of(lowerNames.begin(), lowerNames.begin() + static_cast<std::ptrdiff_t>(count),
                       [&](std::string_view name) { return EqualsLower(field, name); });
}

bool IsWeekday(std::string_view field)
{
    static constexpr std::array<std::string_view, 12> kDays{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    if (field.ends_with(',')) field.remove_suffix(1);
    return IsOneOf(field, kDays, 7);
}

bool IsMonth(std::string_view field)
{
    static constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    return IsOneOf(field, kMonths, 12);
}

bool IsDayOfMonth(std::string_view field) { return field.size() <= 2 && AllDigits(field); }

// hh:mm or hh:mm:ss, the hour of one digit or two.
bool IsTimeOfDay(std::string_view field)
{
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || !AllDigits(field.substr(0, colon)))
        return false;
    const std::string_view minutes = field.substr(colon + 1);
    if (minutes.size() == 2) return AllDigits(minutes);
    return minutes.size() == 5 && minutes[2] == ':' && AllDigits(minutes.substr(0, 2)) &&
           AllDigits(minutes.substr(3));
}

bool IsYear(std::string_view field) { return field.size() == 4 && AllDigits(field); }

// "PST", "UTC", "+0000", "-0800".
bool IsTimeZone(std::string_view field)
{
    if (field.size() == 5 && (field[0] == '+' || field[0] == '-')) return AllDigits(field.substr(1));
    return field.size() >= 1 && field.size() <= 5 && std::all_of(field.begin(), field.end(), IsLetter);
}

// Weekday, month, day, time, then the year, at once or after a time zone.
bool AsctimeDateAt(const Fields& fields, std::size_t at)
{
    if (at + 4 >= fields.size() || !IsWeekday(fields[at]) || !IsMonth(fields[at + 1]) ||
        !IsDayOfMonth(fields[at + 2]) || !IsTimeOfDay(fields[at + 3])) {
        return false;
    }
    if (IsYear(fields[at + 4])) return true;
    return at + 5 < fields.size() && IsTimeZone(fields[at + 4]) && IsYear(fields[at + 5]);
}

}  // namespace

SeparatorForm SeparatorFormOf(std::string_view line)
{
    if (!line.starts_with(kFrom)) return SeparatorForm::None;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const Fields fields = FieldsOf(line.substr(kFrom.size()));
    // The sender comes first and may hold blanks only when quoted, so the date may start later.
    for (std::size_t at = 1; at < fields.size(); ++at) {
        if (AsctimeDateAt(fields, at)) return SeparatorForm::Full;
    }
    if (fields.size() == 1) return SeparatorForm::Loose;
    const auto after = [&](auto test) { return fields.size() > 1 && std::any_of(fields.begin() + 1, fields.end(), test); };
    const auto isTime = [](std::string_view field) { return IsTimeOfDay(field); };
    const auto isYear = [](std::string_view field) { return IsYear(field.ends_with(',') ? field.substr(0, 4) : field); };
    return after(isTime) && after(isYear) ? SeparatorForm::Loose : SeparatorForm::None;
}

}  // namespace source
