/*
 * Sorts an item by its message class and gathers its properties into text for a reader and, for
 * contacts, appointments and tasks, into a card to import. CardOf gets the kind from KindOf and
 * hands the item to ContactCard or CalendarCard; notes and distribution lists get one heading of
 * text and no card. Both card functions fill two outputs side by side: Fields takes values as they
 * are, CardWriter takes them escaped and folds the lines. Both writers are locals of one call,
 * emptied by Take at its end.
 */
#include "msg/item_cards.h"

#include <glib.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "msg/headers.h"
#include "msg/property_tags.h"

namespace msg {
namespace {

// Contact properties.
constexpr std::uint16_t kGeneration = 0x3A05;
constexpr std::uint16_t kGivenName = 0x3A06;
constexpr std::uint16_t kBusinessPhone = 0x3A08;
constexpr std::uint16_t kHomePhone = 0x3A09;
constexpr std::uint16_t kSurname = 0x3A11;
constexpr std::uint16_t kCompanyName = 0x3A16;
constexpr std::uint16_t kTitle = 0x3A17;
constexpr std::uint16_t kDepartment = 0x3A18;
constexpr std::uint16_t kMobilePhone = 0x3A1C;
constexpr std::uint16_t kBusinessFax = 0x3A24;
constexpr std::uint16_t kBirthday = 0x3A42;
constexpr std::uint16_t kMiddleName = 0x3A44;
constexpr std::uint16_t kNamePrefix = 0x3A45;
constexpr std::uint16_t kBusinessHomePage = 0x3A51;
// The contact's e-mail addresses are named properties, by their long identifiers.
constexpr std::uint16_t kEmailAddresses[] = {0x8083, 0x8093, 0x80A3};
// Appointments, meeting requests and tasks.
constexpr std::uint16_t kStartDate = 0x0060;
constexpr std::uint16_t kEndDate = 0x0061;
constexpr std::uint16_t kLocation = 0x8208;
constexpr std::uint16_t kTaskStart = 0x8104;
constexpr std::uint16_t kTaskDue = 0x8105;

enum class Kind { Contact, Appointment, Task, Note, DistributionList };

// True for the class itself or a subclass of it, whatever the ASCII case. The character after the
// prefix has to be a dot: "ipm.contact.custom" matches "IPM.Contact", "IPM.Contacts" does not. The
// length test comes first, so the comparison and the index stay inside the string.
bool HasPrefix(const std::string& messageClass, std::string_view prefix)
{
    return messageClass.size() >= prefix.size() &&
           g_ascii_strncasecmp(messageClass.data(), prefix.data(), prefix.size()) == 0 &&
           (messageClass.size() == prefix.size() || messageClass[prefix.size()] == '.');
}

// Meeting requests share a kind with appointments. CardOf passes an absent class as an empty
// string, which is shorter than each prefix and so gives nothing.
std::optional<Kind> KindOf(const std::string& messageClass)
{
    if (HasPrefix(messageClass, "IPM.Contact")) return Kind::Contact;
    if (HasPrefix(messageClass, "IPM.Appointment") ||
        HasPrefix(messageClass, "IPM.Schedule.Meeting"))
        return Kind::Appointment;
    if (HasPrefix(messageClass, "IPM.Task")) return Kind::Task;
    if (HasPrefix(messageClass, "IPM.StickyNote")) return Kind::Note;
    if (HasPrefix(messageClass, "IPM.DistList")) return Kind::DistributionList;
    return std::nullopt;
}

// A TEXT value as RFC 6350 3.4 and RFC 5545 3.3.11 escape it.
std::string Escaped(std::string_view text)
{
    // The result stays on one line whatever the input: CR LF, CR or LF becomes a backslash and an
    // n, and control characters other than tab are dropped. So "a;b", CR LF, "c" becomes a\;b\nc,
    // and a value cannot end its content line early.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
            out += c;
        } else if (c == '\r' || c == '\n') {
            out += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
            out += c;
        }
    }
    return out;
}

// Content lines of at most 75 octets, folded between UTF-8 characters (RFC 6350 3.2, RFC 5545
// 3.1).
class CardWriter {
public:
    // Takes the line as ready to write: values must have gone through Escaped, as Property does,
    // while separators such as the semicolons of N must not.
    void Line(std::string_view line)
    {
        std::size_t width = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // UTF-8 continuation bytes have the form 10xxxxxx. A fold before one would cut a
            // character in two, so it waits for the next byte of another form.
            const bool startsCharacter = (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
            if (startsCharacter && width >= 74) {
                text_ += "\r\n ";
                // The space that opens a continuation line counts towards its width.
                width = 1;
            }
            text_ += line[i];
            ++width;
        }
        text_ += "\r\n";
    }
    void Property(std::string_view name, const std::optional<std::string>& value)
    {
        if (value) Line(std::string(name) + ":" + Escaped(*value));
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

class Fields {
public:
    void Add(std::string_view label, const std::optional<std::string>& value)
    {
        if (value) text_ += std::string(label) + ": " + *value + "\n";
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

std::string UtcStamp(std::uint64_t fileTime, bool dateOnly)
{
    // GLib gives null for a time outside the years it can hold, and the result is then empty. Unix
    // time 0 gives 19700101 with dateOnly and 19700101T000000Z without; the Z marks UTC.
    GDateTime* date = g_date_time_new_from_unix_utc(UnixSecondsOf(fileTime));
    if (!date) return {};
    gchar* text = g_date_time_format(date, dateOnly ? "%Y%m%d" : "%Y%m%dT%H%M%SZ");
    std::string stamp = text ? text : "";
    g_free(text);
    g_date_time_unref(date);
    return stamp;
}

std::string Readable(std::uint64_t fileTime)
{
    GDateTime* date = g_date_time_new_from_unix_utc(UnixSecondsOf(fileTime));
    if (!date) return {};
    gchar* text = g_date_time_format(date, "%Y-%m-%d %H:%M UTC");
    std::string readable = text ? text : "";
    g_free(text);
    g_date_time_unref(date);
    return readable;
}

// A stable identifier of the item for the card's UID: FNV-1a over what names it.
std::string StableId(std::string_view what)
{
    // The 64-bit offset basis of FNV-1a; the multiplication below wraps at 64 bits, as the
    // algorithm wants. Changing either number, or what is hashed, gives known items a new UID, and
    // a calendar that holds them already would take them for others.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : what) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[32];
    g_snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text) + "@mailferry";
}

ItemCard ContactCard(const PropertyStore& item, StringCodePages& pages)
{
    const auto text = [&](std::uint16_t id) { return item.Text(id, pages); };
    const std::optional<std::string> shown = text(tag::kDisplayName);
    const std::optional<std::string> subject = text(tag::kSubject);
    // vCard 4.0 requires FN, so there has to be some name: the display name, else the subject,
    // else a fixed word. The file name is made from it too.
    const std::string name = shown.value_or(subject.value_or("Contact"));
    std::vector<std::string> emails;
    for (const std::uint16_t id : kEmailAddresses) {
        if (auto email = text(id)) emails.push_back(*email);
    }
    Fields fields;
    fields.Add("Contact", name);
    fields.Add("Company", text(kCompanyName));
    fields.Add("Department", text(kDepartment));
    fields.Add("Job title", text(kTitle));
    for (const std::string& email : emails) fields.Add("E-mail", email);
    fields.Add("Business phone", text(kBusinessPhone));
    fields.Add("Home phone", text(kHomePhone));
    fields.Add("Mobile phone", text(kMobilePhone));
    fields.Add("Business fax", text(kBusinessFax));
    fields.Add("Web page", text(kBusinessHomePage));
    const std::optional<std::uint64_t> birthday = item.Time(kBirthday);
    if (birthday) fields.Add("Birthday", UtcStamp(*birthday, true));

    CardWriter card;
    card.Line("BEGIN:VCARD");
    card.Line("VERSION:4.0");
    card.Property("FN", name);
    // The parts of N go by position: family, given and additional names, prefix, suffix. Absent
    // ones stay as empty places, so a surname Doe alone gives N:Doe;;;;. Each part is escaped by
    // itself, as escaping the joined text would turn the separators into data.
    card.Line(
        "N:" + Escaped(text(kSurname).value_or("")) + ";" + Escaped(text(kGivenName).value_or("")) +
        ";" + Escaped(text(kMiddleName).value_or("")) + ";" +
        Escaped(text(kNamePrefix).value_or("")) + ";" + Escaped(text(kGeneration).value_or("")));
    // The department is the second part of ORG, so without a company it shows only in the text
    // fields.
    if (const auto company = text(kCompanyName)) {
        card.Line("ORG:" + Escaped(*company) +
                  (text(kDepartment) ? ";" + Escaped(*text(kDepartment)) : std::string()));
    }
    card.Property("TITLE", text(kTitle));
    for (const std::string& email : emails) card.Property("EMAIL", email);
    card.Property("TEL;TYPE=work,voice;VALUE=text", text(kBusinessPhone));
    card.Property("TEL;TYPE=home,voice;VALUE=text", text(kHomePhone));
    card.Property("TEL;TYPE=cell;VALUE=text", text(kMobilePhone));
    card.Property("TEL;TYPE=work,fax;VALUE=text", text(kBusinessFax));
    card.Property("URL", text(kBusinessHomePage));
    if (birthday) card.Line("BDAY:" + UtcStamp(*birthday, true));
    card.Property("NOTE", text(tag::kBody));
    card.Line("END:VCARD");
    std::string fileName = name;
    // Path separators and control characters have no place in a file name: "Sales/North" becomes
    // Sales_North.vcf. FN above is not affected.
    for (char& c : fileName) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    return {fields.Take(), fileName + ".vcf", "text/vcard", card.Take()};
}

ItemCard CalendarCard(const PropertyStore& item, StringCodePages& pages, bool task)
{
    const auto text = [&](std::uint16_t id) { return item.Text(id, pages); };
    const std::optional<std::string> subject = text(tag::kSubject);
    const std::optional<std::uint64_t> start = item.Time(task ? kTaskStart : kStartDate);
    const std::optional<std::uint64_t> end = item.Time(task ? kTaskDue : kEndDate);
    const std::optional<std::uint64_t> stamp = item.Time(tag::kLastModificationTime);
    Fields fields;
    fields.Add(task ? "Task" : "Appointment", subject.value_or("(no subject)"));
    if (start) fields.Add("Start", Readable(*start));
    if (end) fields.Add(task ? "Due" : "End", Readable(*end));
    fields.Add("Location", task ? std::nullopt : text(kLocation));

    CardWriter card;
    card.Line("BEGIN:VCALENDAR");
    card.Line("VERSION:2.0");
    card.Line("PRODID:-//Vantrel//Mailferry//EN");
    card.Line(task ? "BEGIN:VTODO" : "BEGIN:VEVENT");
    // The NUL keeps the parts apart: without it subject "A1" with start 2 and subject "A" with
    // start 12 would give the same text. The modification time is left out, so an edit that keeps
    // subject and times keeps the UID.
    card.Property("UID", StableId(subject.value_or("") + '\0' + std::to_string(start.value_or(0)) +
                                  '\0' + std::to_string(end.value_or(0))));
    // iCalendar requires DTSTAMP in an event or task, so there is a fallback at each step. The
    // last one is a fixed time and not the current one, so the same item gives the same card.
    const std::optional<std::uint64_t> when = stamp ? stamp : start;
    card.Line("DTSTAMP:" + (when ? UtcStamp(*when, false) : std::string("19700101T000000Z")));
    if (start) card.Line("DTSTART:" + UtcStamp(*start, false));
    if (end) card.Line(std::string(task ? "DUE:" : "DTEND:") + UtcStamp(*end, false));
    card.Property("SUMMARY", subject);
    if (!task) card.Property("LOCATION", text(kLocation));
    card.Property("DESCRIPTION", text(tag::kBody));
    card.Line(task ? "END:VTODO" : "END:VEVENT");
    card.Line("END:VCALENDAR");
    return {fields.Take(), task ? "task.ics" : "appointment.ics", "text/calendar", card.Take()};
}

}  // namespace

std::optional<ItemCard> CardOf(const PropertyStore& item, StringCodePages& codePages)
{
    const std::optional<Kind> kind = KindOf(item.Text(tag::kMessageClass, codePages).value_or(""));
    if (!kind) return std::nullopt;
    const std::optional<std::string> subject = item.Text(tag::kSubject, codePages);
    switch (*kind) {
        case Kind::Contact:
            return ContactCard(item, codePages);
        case Kind::Appointment:
            return CalendarCard(item, codePages, false);
        case Kind::Task:
            return CalendarCard(item, codePages, true);
        case Kind::Note:
            // Only Fields is filled; BuildMessage attaches a card only when Card is not empty.
            return ItemCard{"Note: " + subject.value_or("") + "\n", {}, {}, {}};
        case Kind::DistributionList:
            return ItemCard{
                "Distribution list: " +
                    item.Text(tag::kDisplayName, codePages).value_or(subject.value_or("")) + "\n",
                {},
                {},
                {}};
    }
    return std::nullopt;
}

}  // namespace msg
