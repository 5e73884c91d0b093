#pragma once
// The form of the "From " line that starts each message of an mbox file: "From ", the sender,
// then the date as asctime writes it ("Sat Jan  3 01:05:34 1996", the seconds optional, a time
// zone allowed before the year) and any trailing fields ("remote from …", a zone after the year).
// Any thread.

#include <string_view>

namespace source {

enum class SeparatorForm {
    None,   // no separator line
    Loose,  // "From " and a sender alone, or with a time of day and a year somewhere after it
    Full,   // "From ", a sender and an asctime date
};

// The form of a line (its break may be included). Full lines are Loose lines too.
SeparatorForm SeparatorFormOf(std::string_view line);

}  // namespace source
