#include "source/mbox_separator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace source {
namespace {

constexpr std::string_view kFrom = "From ";
// Enough for a sender, the date and the trailing fields of any real separator line.
constexpr std::size_t kMostFields = 16;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool AllDigits(std::string_view text)
{
    for (const char c : text) {
        if (!IsDigit(c)) return false;
    }
    return !text.empty();
}

// A line's first fields, without allocating or clearing: separator lines are looked at once per
// message.
class Fields {
public:
    void push_back(std::string_view field) { fields_[size_++] = {field.data(), field.size()}; }
    std::size_t size() const { return size_; }
    std::string_view operator[](std::size_t i) const { return {fields_[i].data, fields_[i].size}; }

private:
    struct Field {
        const char* data;
        std::size_t size;
    };
    Field fields_[kMostFields];  // the first size_ are set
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

// Three letters, lower case, as one number: names are compared in one step.
constexpr std::uint32_t Packed(std::string_view name)
{
    std::uint32_t packed = 0;
    for (const char c : name) packed = packed << 8 | static_cast<unsigned char>(LowerAscii(c));
    return packed;
}

template <std::size_t N>
bool IsNameOf(std::string_view field, const std::array<std::string_view, N>& names)
{
    if (field.size() != 3) return false;
    const std::uint32_t packed = Packed(field);
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return Packed(name) == packed; });
}

bool IsWeekday(std::string_view field)
{
    static constexpr std::array<std::string_view, 7> kDays{"mon", "tue", "wed", "thu",
                                                           "fri", "sat", "sun"};
    if (field.ends_with(',')) field.remove_suffix(1);
    return IsNameOf(field, kDays);
}

bool IsMonth(std::string_view field)
{
    static constexpr std::array<std::string_view, 12> kMonths{
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    return IsNameOf(field, kMonths);
}

bool IsDayOfMonth(std::string_view field)
{
    return field.size() <= 2 && AllDigits(field);
}

// hh:mm or hh:mm:ss, the hour of one digit or two.
bool IsTimeOfDay(std::string_view field)
{
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 ||
        !AllDigits(field.substr(0, colon)))
        return false;
    const std::string_view minutes = field.substr(colon + 1);
    if (minutes.size() == 2) return AllDigits(minutes);
    return minutes.size() == 5 && minutes[2] == ':' && AllDigits(minutes.substr(0, 2)) &&
           AllDigits(minutes.substr(3));
}

bool IsYear(std::string_view field)
{
    return field.size() == 4 && AllDigits(field);
}

// "PST", "UTC", "+0000", "-0800".
bool IsTimeZone(std::string_view field)
{
    if (field.size() == 5 && (field[0] == '+' || field[0] == '-'))
        return AllDigits(field.substr(1));
    return field.size() >= 1 && field.size() <= 5 &&
           std::all_of(field.begin(), field.end(), IsLetter);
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

// The common case at a glance: the line ends in "Www Mmm dd hh:mm:ss yyyy" exactly as asctime
// writes it (the day padded with a space or a zero), after the sender.
bool EndsInAsctimeDate(std::string_view rest)
{
    constexpr std::size_t kLength = 24;
    if (rest.size() < kLength + 2 || rest[rest.size() - kLength - 1] != ' ' ||
        IsBlank(rest.front()))
        return false;
    const std::string_view date = rest.substr(rest.size() - kLength);
    const auto blankAt = [&](std::size_t i) { return date[i] == ' '; };
    const auto digitsAt = [&](std::size_t i, std::size_t n) {
        return AllDigits(date.substr(i, n));
    };
    return blankAt(3) && blankAt(7) && blankAt(10) && blankAt(19) && date[13] == ':' &&
           date[16] == ':' && IsWeekday(date.substr(0, 3)) && IsMonth(date.substr(4, 3)) &&
           (date[8] == ' ' || IsDigit(date[8])) && IsDigit(date[9]) && digitsAt(11, 2) &&
           digitsAt(14, 2) && digitsAt(17, 2) && digitsAt(20, 4);
}

}  // namespace

SeparatorForm SeparatorFormOf(std::string_view line)
{
    if (!line.starts_with(kFrom)) return SeparatorForm::None;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (EndsInAsctimeDate(line.substr(kFrom.size()))) return SeparatorForm::Full;
    const Fields fields = FieldsOf(line.substr(kFrom.size()));
    // The sender comes first and may hold blanks only when quoted, so the date may start later.
    for (std::size_t at = 1; at < fields.size(); ++at) {
        if (AsctimeDateAt(fields, at)) return SeparatorForm::Full;
    }
    if (fields.size() == 1) return SeparatorForm::Loose;
    bool time = false, year = false;
    for (std::size_t at = 1; at < fields.size(); ++at) {
        const std::string_view field = fields[at];
        time = time || IsTimeOfDay(field);
        year = year || IsYear(field.ends_with(',') ? field.substr(0, field.size() - 1) : field);
    }
    return time && year ? SeparatorForm::Loose : SeparatorForm::None;
}

}  // namespace source
