#pragma once
// TIdReplyPOP3: a POP3 reply, a status code and text lines, and the exact output lines it becomes.
// Plain values: any thread, one thread at a time per reply.

#include <string>
#include <string_view>
#include <vector>

namespace pop3 {

// The text-to-lines rule: the text up to its first NUL, cut at every CR LF, lone CR and lone LF;
// empty pieces are lines; a break at the very end starts no further line; "" gives no lines.
std::vector<std::string> SplitTextLines(std::string_view text);

class TIdReplyPOP3 {
public:
    TIdReplyPOP3() = default;  // "+OK", no text, no enhanced code
    TIdReplyPOP3(std::string code, std::string_view text);

    const std::string& Code() const { return code_; }
    // Same code (case counts): nothing changes. Invalid code: throws EIdReplyInvalidCode
    // "Reply Code is not valid: %s", reply unchanged. Else the text lines are emptied.
    void SetCode(const std::string& code);

    const std::vector<std::string>& Text() const { return text_; }
    std::vector<std::string>& Text() { return text_; }
    void SetText(std::string_view text);  // by SplitTextLines

    const std::string& EnhancedCode() const { return enhancedCode_; }
    // Throws EIdPOP3ReplyInvalidEnhancedCode "Invalid Enhanced Code: " + value, unchanged.
    void SetEnhancedCode(std::string_view value);

    void SetReply(const std::string& code, std::string_view text);
    void Clear();
    void Assign(const TIdReplyPOP3& other);
    bool ReplyExists() const { return !code_.empty(); }

    std::vector<std::string> FormattedReply() const;

private:
    std::string code_ = "+OK";
    std::vector<std::string> text_;
    std::string enhancedCode_;
};

}  // namespace pop3
