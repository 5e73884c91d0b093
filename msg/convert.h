#pragma once
// Outlook .msg files (a compound file of MAPI properties) turned into the RFC 5322 / MIME message
// they hold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msg {

struct Conversion {
    std::string Mime;     // the RFC 5322 / MIME message, CR LF line ends
    std::string Problem;  // empty when converted; else a plain reason (the Mime is then the
                          // short explanatory message with the original file attached)
    // What the reader should know about a converted message: "signed (S/MIME)", "encrypted
    // (S/MIME)", the code page its text was found in when not the declared one.
    std::vector<std::string> Notes;
};

// Any thread: readies GMime, once in the process. ConvertMsg does it itself; another
// user of GMime calls it first, so that the two never initialise it at once.
void InitialiseLibraries();

// Any thread. fileName: the file's name, used for the attached original on failure.
// The same bytes always give the same output.
Conversion ConvertMsg(std::string_view fileBytes, std::string_view fileName);

class PropertyStore;

// Any thread. An Outlook item held elsewhere (an Outlook data file's) as the MIME message it
// holds, by the same rules as a .msg file. seed names the item: its multipart boundaries are made
// from it, so that the same item always gives the same output. A message that holds no time at
// all is dated fallbackDate (Unix time), as every message needs a date. Throws ReadError with the
// reason it cannot be read.
Conversion ConvertItem(const PropertyStore& message, std::string_view seed,
                       std::int64_t fallbackDate);

// Any thread. A short message from Mailferry in place of a file that cannot be served as it
// stands: subject and text say why, and the file's bytes are attached unchanged (base64) under
// its name, as mediaType, so that nothing is lost; dated dateSeconds (Unix time) when given.
// CR LF line ends.
std::string NoteWithOriginal(std::string_view fileBytes, std::string_view fileName,
                             std::string_view subject, std::string_view text, const char* mediaType,
                             std::optional<std::int64_t> dateSeconds = std::nullopt);

}  // namespace msg
