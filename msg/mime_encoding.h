#pragma once
// The encodings a converted message is written in, appended straight to the output: base64 and
// quoted-printable bodies, RFC 2047 words for header text, RFC 2231 parameters, folded header
// fields and dates. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace msg {

// Base64 of data in lines of 76 columns, each ended by CR LF. state carries the bytes of a line
// not yet complete between calls; Finish writes the rest.
class Base64Writer {
public:
    explicit Base64Writer(std::string& out) : out_(out) {}
    void Write(std::string_view data);
    void Finish();

private:
    std::string& out_;
    unsigned char pending_[3] = {};
    std::size_t pendingCount_ = 0;
    std::size_t column_ = 0;
};

// text (LF line ends) as quoted-printable with CR LF line ends and lines of at most 76 columns;
// "From " and "." at a line start are encoded, so that no transport changes them.
void AppendQuotedPrintable(std::string& out, std::string_view text);

// text with every LF as CR LF.
void AppendWithCrLf(std::string& out, std::string_view text);

enum class TextEncoding { SevenBit, QuotedPrintable, Base64 };

// What suits text (UTF-8, LF line ends) under a 7-bit transport: itself when it is 7-bit with
// short lines, else quoted-printable when it is mostly ASCII, else base64.
TextEncoding BestEncodingOf(std::string_view text);

// Header text (UTF-8, one line) as RFC 5322 allows it: ASCII as it is, each run of words with
// other characters as RFC 2047 encoded words.
std::string EncodedText(std::string_view text);

// A display name as a phrase: atoms as they are, else a quoted string, else (non-ASCII) encoded
// words.
std::string EncodedPhrase(std::string_view name);

// "name: value" with CR LF, folded at spaces so that lines keep to 78 columns where they can.
void AppendField(std::string& out, std::string_view name, std::string_view value);

// A Content-Type or Content-Disposition parameter: ;CRLF SP name="value" (quoted as needed), or
// for non-ASCII and long values the RFC 2231 form in continuation lines.
void AppendParameter(std::string& out, std::string_view name, std::string_view value);

// Unix time as an RFC 5322 date in UTC; nothing beyond the years a Date field can show.
std::optional<std::string> FormatDate(std::int64_t unixSeconds);

}  // namespace msg
