#pragma once
// Outlook .msg files (a compound file of MAPI properties) turned into the RFC 5322 / MIME message
// they hold.

#include <string>
#include <string_view>

namespace msg {

struct Conversion {
    std::string Mime;     // the RFC 5322 / MIME message, CR LF line ends
    std::string Problem;  // empty when converted; else a plain reason (the Mime is then the
                          // short explanatory message with the original file attached)
};

// Any thread: readies GMime and libgsf, once in the process. ConvertMsg does it itself; another
// user of GMime calls it first, so that the two never initialise it at once.
void InitialiseLibraries();

// Any thread. fileName: the file's name, used for the attached original on failure.
// The same bytes always give the same output.
Conversion ConvertMsg(std::string_view fileBytes, std::string_view fileName);

}  // namespace msg
