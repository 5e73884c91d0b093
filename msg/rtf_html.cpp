#include "msg/rtf_html.h"

#include <glib.h>

#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "msg/code_page.h"

namespace msg {
namespace {

// The header holds its markers within its first few hundred bytes.
constexpr std::size_t kHeaderScan = 1024;

// Groups deeper than this are skipped whole, so hostile nesting costs no memory.
constexpr std::size_t kMaxDepth = 1000;

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct ControlWord {
    std::string_view Name;  // empty for a control symbol
    char Symbol = 0;
    std::optional<int> Parameter;
};

struct GroupState {
    bool Skipped = false;   // an ignored destination (font table, pictures, other \* groups)
    bool RtfOnly = false;   // inside \htmlrtf ... \htmlrtf0
    bool HtmlTag = false;   // inside {\*\htmltag} or {\*\mhtmltag}
    bool MhtmlTag = false;  // this very group is an {\*\mhtmltag}
    int UnicodeSkip = 1;    // \ucN: fallback characters after each \uN
};

class Deencapsulator {
public:
    Deencapsulator(std::string_view rtf, std::uint32_t codePage) : rtf_(rtf), codePage_(codePage) {}

    std::string Run()
    {
        states_.push_back({});
        while (position_ < rtf_.size() && !states_.empty()) {
            const char c = rtf_[position_];
            if (c == '{') {
                ++position_;
                OpenGroup();
            } else if (c == '}') {
                ++position_;
                CloseGroup();
            } else if (c == '\\') {
                ++position_;
                HandleControl(ReadControl());
            } else {
                ++position_;
                if (c != '\r' && c != '\n') EmitByte(c);
            }
        }
        Flush();
        return html_;
    }

private:
    GroupState& State() { return states_.back(); }
    bool Emitting()
    {
        return uncountedDepth_ == 0 && !State().Skipped && (State().HtmlTag || !State().RtfOnly);
    }

    ControlWord ReadControl()
    {
        ControlWord word;
        if (position_ >= rtf_.size()) return word;
        const std::size_t start = position_;
        while (position_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[position_]))) {
            ++position_;
        }
        if (position_ == start) {
            word.Symbol = rtf_[position_++];
            return word;
        }
        word.Name = rtf_.substr(start, position_ - start);
        const std::size_t numberStart = position_;
        if (position_ < rtf_.size() && rtf_[position_] == '-') ++position_;
        while (position_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[position_]))) {
            ++position_;
        }
        if (position_ > numberStart) {
            int value = 0;
            const auto [end, error] = std::from_chars(rtf_.data() + numberStart, rtf_.data() + position_, value);
            if (error == std::errc()) word.Parameter = value;
        }
        if (position_ < rtf_.size() && rtf_[position_] == ' ') ++position_;
        return word;
    }

    void OpenGroup()
    {
        if (states_.size() >= kMaxDepth) {
            ++uncountedDepth_;
            return;
        }
        GroupState state = State();
        state.MhtmlTag = false;
        states_.push_back(state);
        // A group's first control word decides whether it is a destination to skip.
        const std::size_t saved = position_;
        if (position_ < rtf_.size() && rtf_[position_] == '\\') {
            ++position_;
            ControlWord first = ReadControl();
            if (first.Symbol == '*' && position_ < rtf_.size() && rtf_[position_] == '\\') {
                ++position_;
                first = ReadControl();
                OpenStarredGroup(first.Name);
                return;
            }
            if (IsSkippedDestination(first.Name)) {
                State().Skipped = true;
                return;
            }
        }
        position_ = saved;
    }

    void CloseGroup()
    {
        if (uncountedDepth_ > 0) {
            --uncountedDepth_;
            return;
        }
        if (State().MhtmlTag) skipNextHtmlTag_ = true;
        states_.pop_back();
    }

    void OpenStarredGroup(std::string_view name)
    {
        if (name == "mhtmltag") {
            State().HtmlTag = true;
            State().MhtmlTag = true;
        } else if (name == "htmltag" && !skipNextHtmlTag_) {
            State().HtmlTag = true;
        } else {
            // Also the plain tag that repeats an \mhtmltag with the original link.
            State().Skipped = true;
            if (name == "htmltag") skipNextHtmlTag_ = false;
        }
    }

    static bool IsSkippedDestination(std::string_view name)
    {
        static constexpr std::string_view kDestinations[] = {
            "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer",
            "listtable", "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "generator"};
        for (const std::string_view destination : kDestinations) {
            if (name == destination) return true;
        }
        return false;
    }

    void HandleControl(const ControlWord& word)
    {
        if (word.Name.empty()) {
            HandleSymbol(word.Symbol);
            return;
        }
        const std::string_view name = word.Name;
        if (name == "htmlrtf") {
            State().RtfOnly = word.Parameter.value_or(1) != 0;
        } else if (name == "ansicpg" && word.Parameter && *word.Parameter > 0) {
            codePage_ = static_cast<std::uint32_t>(*word.Parameter);
        } else if (name == "uc" && word.Parameter && *word.Parameter >= 0) {
            State().UnicodeSkip = *word.Parameter;
        } else if (name == "u" && word.Parameter) {
            EmitCodePoint(static_cast<char32_t>(static_cast<std::uint16_t>(*word.Parameter)));
            SkipFallback(State().UnicodeSkip);
        } else if (name == "par" || name == "line") {
            EmitText("\r\n");
        } else if (name == "tab") {
            EmitText("\t");
        } else if (name == "bin" && word.Parameter && *word.Parameter > 0) {
            position_ += std::min<std::size_t>(*word.Parameter, rtf_.size() - position_);
        }
    }

    void HandleSymbol(char symbol)
    {
        switch (symbol) {
        case '\'': EmitByte(static_cast<char>(ReadHexByte())); break;
        case '{':
        case '}':
        case '\\': EmitByte(symbol); break;
        case '~': EmitCodePoint(0xA0); break;
        case '_': EmitCodePoint(0x2011); break;
        case '\r':
        case '\n': EmitText("\r\n"); break;
        default: break;
        }
    }

    int ReadHexByte()
    {
        int value = 0;
        for (int i = 0; i < 2 && position_ < rtf_.size(); ++i) {
            const int digit = g_ascii_xdigit_value(rtf_[position_]);
            if (digit < 0) break;
            value = value * 16 + digit;
            ++position_;
        }
        return value;
    }

    // The characters an RTF reader without Unicode would show instead of a \uN.
    void SkipFallback(int count)
    {
        for (int i = 0; i < count && position_ < rtf_.size(); ++i) {
            const char c = rtf_[position_];
            if (c == '{' || c == '}') return;
            ++position_;
            if (c != '\\') continue;
            const ControlWord word = ReadControl();
            if (word.Symbol == '\'') ReadHexByte();
        }
    }

    void EmitByte(char byte)
    {
        if (!Emitting()) return;
        if (!State().HtmlTag && !std::isspace(static_cast<unsigned char>(byte))) skipNextHtmlTag_ = false;
        pending_ += byte;
    }

    void EmitText(std::string_view text)
    {
        if (!Emitting()) return;
        Flush();
        html_ += text;
    }

    // \uN carries UTF-16 units; a pair of surrogates makes one character.
    void EmitCodePoint(char32_t unit)
    {
        if (!Emitting()) return;
        if (!pending_.empty()) Flush();
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low && highSurrogate_) {
            AppendCodePoint(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        if (highSurrogate_) AppendCodePoint(kReplacementCharacter);
        highSurrogate_ = high ? unit : 0;
        if (!high) AppendCodePoint(low ? kReplacementCharacter : unit);
    }

    void AppendCodePoint(char32_t codePoint)
    {
        char utf8[6];
        html_.append(utf8, g_unichar_to_utf8(codePoint, utf8));
    }

    void Flush()
    {
        if (highSurrogate_) {
            AppendCodePoint(kReplacementCharacter);
            highSurrogate_ = 0;
        }
        if (pending_.empty()) return;
        html_ += CodePageToUtf8(pending_, codePage_);
        pending_.clear();
    }

    std::string_view rtf_;
    std::uint32_t codePage_;
    std::size_t position_ = 0;
    std::vector<GroupState> states_;
    std::size_t uncountedDepth_ = 0;  // groups opened past kMaxDepth, all skipped
    bool skipNextHtmlTag_ = false;
    char32_t highSurrogate_ = 0;  // a \uN high surrogate waiting for its low half
    std::string pending_;  // bytes in codePage_ not yet converted
    std::string html_;
};

}  // namespace

RtfOrigin OriginOf(std::string_view rtf)
{
    const std::string_view header = rtf.substr(0, kHeaderScan);
    if (header.find("\\fromhtml1") != std::string_view::npos) return RtfOrigin::Html;
    if (header.find("\\fromtext") != std::string_view::npos) return RtfOrigin::PlainText;
    return RtfOrigin::Rtf;
}

std::string HtmlFromRtf(std::string_view rtf, std::uint32_t codePage)
{
    return Deencapsulator(rtf, codePage).Run();
}

}  // namespace msg
