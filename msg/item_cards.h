#pragma once
// Outlook items that are not mail (contacts, appointments and meeting requests, tasks, notes,
// distribution lists) as a reader can take them: their fields as readable text, and a contact as
// a vCard (RFC 6350), an appointment or a task as an iCalendar object (RFC 5545) that an address
// book or a calendar imports. Any thread.

#include <optional>
#include <string>

#include "msg/property_store.h"
#include "msg/string_code_pages.h"

namespace msg {

struct ItemCard {
    std::string Fields;  // "Name: …" lines, UTF-8, LF line ends; goes before the item's own text
    std::string FileName;  // of the card; empty when the kind has none
    std::string MediaType;
    std::string Card;  // CR LF line ends
};

// Nothing for mail, posts and every class not named above.
std::optional<ItemCard> CardOf(const PropertyStore& item, StringCodePages& codePages);

}  // namespace msg
