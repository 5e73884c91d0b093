#pragma once
// The text that RETR and TOP send for a message file, built straight from the file's bytes.
// Pure functions; any thread.
//
// Steps, in order: EMLX framing; byte-order mark (UTF-8 mark dropped, UTF-16 LE/BE decoded to UTF-8
// with an unpaired surrogate as U+FFFD, no mark: bytes as they stand); everything from the first
// NUL on dropped; lines cut at CR LF, lone CR and lone LF; every line followed by CR LF, with one
// more "." in front of a line that begins with ".".

#include <cstdint>
#include <string>
#include <string_view>

namespace pop3 {

// For a file whose name ends in ".emlx" (any case) whose first line is a decimal byte count N ended
// by LF or CR LF, with N no more than the bytes after that line: those N bytes. Otherwise all bytes.
std::string_view MessageBytes(std::string_view fileName, std::string_view fileBytes);

// The lines after "+OK n octets": every message line, one empty line, then ".". They are appended
// to head (the reply's status line), so a large message is built once, in place.
std::string RetrText(std::string_view messageBytes, std::string head = {});

// The lines after "+OK": the header lines, the empty line that ends them, at most bodyLines body
// lines, then "." (no added empty line). A message without an empty line is all header. Appended
// to head like RetrText.
std::string TopText(std::string_view messageBytes, std::int32_t bodyLines, std::string head = {});

}  // namespace pop3
