/*
 * Keeps a reply as a code, text lines and a bracketed enhanced code, and joins them into output
 * lines. Both code setters check their input before they store it, so a refused value leaves the
 * reply as it was. A change of code empties the text, which is why the code is set before the text
 * wherever both are given.
 */
#include "pop3/reply.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "pop3/errors.h"

namespace pop3 {
namespace {

bool IsValidCode(std::string_view code)
{
    // An empty code passes too: it marks a reply that does not exist, and FormattedReply then
    // gives the bare text lines.
    return base::IsBlank(code) || base::EqualsIgnoringAsciiCase(code, "+OK") ||
           base::EqualsIgnoringAsciiCase(code, "-ERR") ||
           code == "+";
}

bool IsKnownEnhancedCode(std::string_view name)
{
    constexpr std::array<std::string_view, 5> names = {"IN-USE", "LOGIN-DELAY", "SYS/PERM",
                                                       "SYS/TEMP", "AUTH"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lineBreak = text.find_first_of("\r\n", start);
        if (lineBreak == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, lineBreak - start));
        // CR LF counts as one break, so "a CR LF CR LF b" gives "a", "" and "b"; a CR as the last
        // character is a lone break.
        const bool crLf = text[lineBreak] == '\r' && lineBreak + 1 < text.size() &&
                          text[lineBreak + 1] == '\n';
        start = lineBreak + (crLf ? 2 : 1);
    }
    return lines;
}

TIdReplyPOP3::TIdReplyPOP3(std::string code, std::string_view text)
{
    SetReply(code, text);
}

void TIdReplyPOP3::SetCode(const std::string& code)
{
    if (code == code_) return;
    if (!IsValidCode(code)) throw EIdReplyInvalidCode("Reply Code is not valid: " + code);
    text_.clear();
    code_ = code;
}

void TIdReplyPOP3::SetText(std::string_view text) { text_ = SplitTextLines(text); }

void TIdReplyPOP3::SetEnhancedCode(std::string_view value)
{
    if (value.empty()) {
        enhancedCode_.clear();
        return;
    }
    // "in-use" and "[IN-USE]" are both stored as "[IN-USE]"; the name between the brackets is what
    // the list is searched for.
    std::string bracketed = base::AsciiUpperCase(value);
    if (!bracketed.starts_with('[')) bracketed.insert(0, 1, '[');
    if (!bracketed.ends_with(']')) bracketed += ']';
    const std::size_t close = bracketed.find(']');
    if (!IsKnownEnhancedCode(std::string_view(bracketed).substr(1, close - 1)))
        throw EIdPOP3ReplyInvalidEnhancedCode("Invalid Enhanced Code: " + std::string(value));
    enhancedCode_ = std::move(bracketed);
}

void TIdReplyPOP3::SetReply(const std::string& code, std::string_view text)
{
    SetCode(code);
    SetText(text);
}

void TIdReplyPOP3::Clear()
{
    code_.clear();
    text_.clear();
}

void TIdReplyPOP3::Assign(const TIdReplyPOP3& other)
{
    // Must come before the text is copied, since a differing code empties text_.
    SetCode(other.code_);
    enhancedCode_ = other.enhancedCode_;
    text_ = other.text_;
}

std::vector<std::string> TIdReplyPOP3::FormattedReply() const
{
    if (code_.empty()) return text_;
    if (text_.empty()) return {code_};
    // The enhanced code belongs to negative replies only.
    const std::string prefix = code_ == "-ERR" && !enhancedCode_.empty() ? enhancedCode_ + " " : "";
    std::vector<std::string> lines;
    lines.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // Every line but the last has "-" after the code: with "[AUTH]" set, the texts "a" and "b"
        // become "-ERR-[AUTH] a" and "-ERR [AUTH] b".
        const char separator = i + 1 < text_.size() ? '-' : ' ';
        lines.push_back(code_ + separator + prefix + text_[i]);
    }
    return lines;
}

}  // namespace pop3
