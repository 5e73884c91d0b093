/*
 * Walks an RTF text once, from start to end, and builds UTF-8 HTML in one of two modes fixed when
 * the reader is made. Run hands braces to OpenGroup and CloseGroup, which push and pop a
 * GroupState, control words to HandleControl and text to EmitByte. Text bytes gather in pending_
 * until Flush converts them from their code page, so code that writes to html_ directly has to
 * flush first to keep the order. In a rendering, OpenText puts paragraph, cell and format tags in
 * place before text, and the open flags record what must still be closed.
 */
#include "msg/rtf_html.h"

#include <glib.h>

#include <cctype>
#include <charconv>
#include <map>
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

// Name is a view into the RTF text. Parameter is empty when there was no number or it did not fit
// an int, so \b and \b0 stay distinct.
struct ControlWord {
    std::string_view Name;  // empty for a control symbol
    char Symbol = 0;
    std::optional<int> Parameter;
};

// Character formatting that the rendering shows, as bits.
enum Format : unsigned { kBold = 1, kItalic = 2, kUnderline = 4 };

// Settings that a closing brace undoes: OpenGroup copies the enclosing group's state, control
// words change the copy on top, and CloseGroup drops it. In {\b A{\b0 B}C} only B is not bold.
struct GroupState {
    bool Skipped = false;   // an ignored destination (font table, pictures, other \* groups)
    bool FontTable = false;  // inside {\fonttbl}: \fN and \fcharsetN define fonts
    bool RtfOnly = false;   // inside \htmlrtf ... \htmlrtf0
    bool HtmlTag = false;   // inside {\*\htmltag} or {\*\mhtmltag}
    bool MhtmlTag = false;  // this very group is an {\*\mhtmltag}
    bool InTable = false;   // \intbl: the paragraph is in a table cell
    int UnicodeSkip = 1;    // \ucN: fallback characters after each \uN
    int Font = -1;          // \fN; -1: the document's default font
    unsigned Formats = 0;   // Format bits
};

// The Windows code page of an RTF \fcharset; 0 for the document's own (ANSI, default, symbol).
std::uint32_t CodePageOfCharset(int charset)
{
    // For example 204 gives 1251, while an unlisted charset such as 0 gives 0, which TextCodePage
    // takes as no answer.
    switch (charset) {
    case 77: return 10000;
    case 78: return 10001;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

bool IsSkippedDestination(std::string_view name)
{
    // Matched by whole name. fldrslt is not listed, so a field's result is read although its
    // instruction is skipped.
    static constexpr std::string_view kDestinations[] = {
        "colortbl", "stylesheet", "info", "pict", "object", "header", "footer", "headerl",
        "headerr", "footerl", "footerr", "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "xmlnstbl", "generator", "fldinst", "nonshppict", "filetbl", "template", "xe", "tc"};
    for (const std::string_view destination : kDestinations) {
        if (name == destination) return true;
    }
    return false;
}

void AppendEscaped(std::string& html, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        default: html += c; break;
        }
    }
}

class RtfReader {
public:
    // rendering: false to recover encapsulated HTML, true to render an RTF document.
    RtfReader(std::string_view rtf, std::uint32_t codePage, bool rendering)
        : rtf_(rtf), codePage_(codePage), rendering_(rendering)
    {
    }

    std::string Run()
    {
        // This base state lies below the document's outer group, so text outside all braces has a
        // state too. One closing brace too many pops it and ends the loop, after which nothing may
        // call State().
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
        // The last run is still in pending_ and must reach html_ before the closing tags do.
        Flush();
        if (!rendering_) return html_;
        CloseFormats();
        CloseParagraph();
        CloseTable();
        return "<html><head><meta charset=\"utf-8\"></head><body>\r\n" + html_ +
               "</body></html>\r\n";
    }

private:
    GroupState& State() { return states_.back(); }
    bool Emitting()
    {
        if (uncountedDepth_ > 0 || State().Skipped) return false;
        // Text in an \htmltag group counts even within an \htmlrtf stretch; a rendering ignores
        // \htmlrtf altogether.
        return rendering_ || State().HtmlTag || !State().RtfOnly;
    }

    // The code page of the text now read: its font's charset, else the document's.
    std::uint32_t TextCodePage()
    {
        // If \f1 was defined with \fcharset204, its text is read as 1251; a font that is unknown
        // or mapped to 0 falls back to codePage_.
        const int font = State().Font >= 0 ? State().Font : defaultFont_;
        if (const auto known = fontCodePages_.find(font);
            known != fontCodePages_.end() && known->second)
            return known->second;
        return codePage_;
    }

    // Expects position_ just past the backslash and leaves it after the word, its number and one
    // delimiting space: "\b0 text" gives Name b and Parameter 0, with "text" next. A backslash
    // that ends the input gives an empty word, which HandleSymbol ignores.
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
            // A lone minus or a number beyond int leaves Parameter empty, though its characters
            // are consumed.
            if (error == std::errc()) word.Parameter = value;
        }
        if (position_ < rtf_.size() && rtf_[position_] == ' ') ++position_;
        return word;
    }

    void OpenGroup()
    {
        // From here on groups are only counted, so that CloseGroup can still match each closing
        // brace to its group. With the base state, 999 groups fit in states_.
        if (states_.size() >= kMaxDepth) {
            ++uncountedDepth_;
            return;
        }
        GroupState state = State();
        // If inherited, this mark would make a group nested in the \mhtmltag set skipNextHtmlTag_
        // on closing, before the tag itself has ended.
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
            if (first.Name == "fonttbl") {
                // Skipped keeps the font names out of the text, while HandleControl still runs
                // and, seeing FontTable, records the fonts.
                State().FontTable = true;
                State().Skipped = true;
                return;
            }
            if (IsSkippedDestination(first.Name)) {
                State().Skipped = true;
                return;
            }
        }
        // Not a destination: Run reads the word again, as it may have an effect of its own, like
        // the \b in {\b text}.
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

    // Of an \mhtmltag and the \htmltag after it, one is written. The first is emitted and sets
    // skipNextHtmlTag_ as it closes; the next \htmltag is then skipped and clears the flag. A
    // visible byte emitted outside the tags clears it too, in EmitByte, so that a later, unrelated
    // tag is kept.
    void OpenStarredGroup(std::string_view name)
    {
        if (rendering_) {
            State().Skipped = true;
        } else if (name == "mhtmltag") {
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

    // Runs in skipped groups too, where fonts are still defined and \bin data must still be passed
    // over; the Emit functions decide whether anything is written.
    void HandleControl(const ControlWord& word)
    {
        if (word.Name.empty()) {
            HandleSymbol(word.Symbol);
            return;
        }
        const std::string_view name = word.Name;
        if (State().FontTable) {
            DefineFont(name, word.Parameter);
        } else if (name == "f" && word.Parameter) {
            State().Font = *word.Parameter;
        } else if (name == "deff" && word.Parameter) {
            defaultFont_ = *word.Parameter;
        } else if (name == "htmlrtf") {
            State().RtfOnly = word.Parameter.value_or(1) != 0;
        } else if (name == "ansicpg" && word.Parameter && *word.Parameter > 0) {
            Flush();
            codePage_ = static_cast<std::uint32_t>(*word.Parameter);
        } else if (name == "uc" && word.Parameter && *word.Parameter >= 0) {
            State().UnicodeSkip = *word.Parameter;
        } else if (name == "u" && word.Parameter) {
            EmitCodePoint(static_cast<char32_t>(static_cast<std::uint16_t>(*word.Parameter)));
            SkipFallback(State().UnicodeSkip);
        } else if (name == "bin" && word.Parameter && *word.Parameter > 0) {
            // The raw bytes may hold braces and backslashes, so they are jumped over unread; a
            // count past the end stops at the end.
            position_ += std::min<std::size_t>(*word.Parameter, rtf_.size() - position_);
        } else if (!HandleCharacterWord(name) && rendering_) {
            HandleLayoutWord(name, word.Parameter);
        }
    }

    // An entry gives \fN first and its charset after, and definedFont_ links the two:
    // \f2\fcharset238 maps font 2 to 1250. A \cpg that follows replaces that code page.
    void DefineFont(std::string_view name, std::optional<int> parameter)
    {
        if (!parameter) return;
        if (name == "f") {
            definedFont_ = *parameter;
        } else if (name == "fcharset") {
            fontCodePages_[definedFont_] = CodePageOfCharset(*parameter);
        } else if (name == "cpg" && *parameter > 0) {
            fontCodePages_[definedFont_] = static_cast<std::uint32_t>(*parameter);
        }
    }

    // Words that stand for a character; false when name is none of them.
    bool HandleCharacterWord(std::string_view name)
    {
        static const std::pair<std::string_view, char32_t> kCharacters[] = {
            {"emdash", 0x2014}, {"endash", 0x2013},    {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
            {"bullet", 0x2022}, {"emspace", 0x2003},   {"enspace", 0x2002}};
        for (const auto& [word, character] : kCharacters) {
            if (name == word) {
                EmitCodePoint(character);
                return true;
            }
        }
        if (name == "par" || name == "line") {
            if (rendering_) {
                // In a cell a paragraph end is only a line break, because Markup::Paragraph would
                // find no paragraph open and close the table to start one.
                EmitMarkup(name == "par" && !State().InTable ? Markup::Paragraph
                                                             : Markup::LineBreak);
            } else {
                EmitText("\r\n");
            }
            return true;
        }
        if (name == "tab") {
            // HTML folds a tab into an ordinary space, so a rendering writes an em space instead.
            if (rendering_)
                EmitCodePoint(0x2003);
            else
                EmitText("\t");
            return true;
        }
        return false;
    }

    // Paragraph, table and character formatting words of a rendered document.
    void HandleLayoutWord(std::string_view name, std::optional<int> parameter)
    {
        const bool on = parameter.value_or(1) != 0;
        if (name == "b")
            SetFormat(kBold, on);
        else if (name == "i")
            SetFormat(kItalic, on);
        else if (name == "ul")
            SetFormat(kUnderline, on);
        else if (name == "ulnone")
            SetFormat(kUnderline, false);
        else if (name == "plain")
            State().Formats = 0;
        else if (name == "intbl")
            State().InTable = true;
        else if (name == "pard")
            State().InTable = false;
        else if (name == "cell")
            EmitMarkup(Markup::CellEnd);
        else if (name == "row")
            EmitMarkup(Markup::RowEnd);
    }

    void SetFormat(unsigned format, bool on)
    {
        if (on)
            State().Formats |= format;
        else
            State().Formats &= ~format;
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
        // A backslash before a line end means \par. Of a CR LF pair the CR counts here and Run
        // drops the LF, so one paragraph ends, not two.
        case '\n': HandleCharacterWord("par"); break;
        default: break;
        }
    }

    // Reads up to two hex digits and stops before any other character: e9 gives 14 * 16 + 9 = 233,
    // and no digit at all gives 0.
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

    // Holds bytes back instead of converting them singly, since a multi-byte code page needs them
    // together: \'82\'a0 in 932 is one character.
    void EmitByte(char byte)
    {
        if (!Emitting()) return;
        if (!State().HtmlTag && !std::isspace(static_cast<unsigned char>(byte))) skipNextHtmlTag_ = false;
        const std::uint32_t codePage = TextCodePage();
        // A run ends where its code page or (in a rendering) its formatting changes.
        if (!pending_.empty() &&
            (codePage != pendingCodePage_ || (rendering_ && State().Formats != openFormats_)))
            Flush();
        if (pending_.empty()) {
            // Opening tags go straight to html_, so this has to happen while no earlier text is
            // pending.
            if (rendering_) OpenText();
            pendingCodePage_ = codePage;
        }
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
        // Flush turns a waiting high surrogate into U+FFFD, so it runs only when bytes have come
        // in between, which breaks the pair anyway.
        if (!pending_.empty()) Flush();
        if (rendering_) OpenText();
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low && highSurrogate_) {
            // For 0xD83D and 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendCodePoint(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        // The waiting half got no partner and is replaced. A new high half then waits in its turn,
        // while a low half on its own is replaced at once.
        if (highSurrogate_) AppendCodePoint(kReplacementCharacter);
        highSurrogate_ = high ? unit : 0;
        if (!high) AppendCodePoint(low ? kReplacementCharacter : unit);
    }

    void AppendCodePoint(char32_t codePoint)
    {
        char utf8[6];
        const std::string_view character(utf8, g_unichar_to_utf8(codePoint, utf8));
        if (rendering_)
            AppendEscaped(html_, character);
        else
            html_ += character;
    }

    void Flush()
    {
        // A waiting surrogate is older than the pending bytes, since EmitCodePoint empties
        // pending_ before storing one, so it is written first.
        if (highSurrogate_) {
            AppendCodePoint(kReplacementCharacter);
            highSurrogate_ = 0;
        }
        if (pending_.empty()) return;
        const std::string text = CodePageToUtf8(pending_, pendingCodePage_);
        if (rendering_)
            AppendEscaped(html_, text);
        else
            html_ += text;
        pending_.clear();
    }

    // The rendering's structure, opened as text arrives and closed as the document says.
    enum class Markup { Paragraph, LineBreak, CellEnd, RowEnd };

    // Opens only the levels that are missing, so it can run before each piece of text. An open
    // cell implies an open row, and an open row an open table; a paragraph is never open beside
    // them.
    void OpenCell()
    {
        CloseParagraph();
        if (!tableOpen_) html_ += "<table border=\"1\" cellspacing=\"0\">\r\n";
        if (!rowOpen_) html_ += "<tr>";
        if (!cellOpen_) html_ += "<td>";
        tableOpen_ = rowOpen_ = cellOpen_ = true;
    }

    // Text outside a cell ends the table; until then, successive rows share one.
    void OpenParagraph()
    {
        CloseTable();
        if (!paragraphOpen_) html_ += "<p>";
        paragraphOpen_ = true;
    }

    // Text is about to be written: into a cell or a paragraph, in the group's formatting.
    void OpenText()
    {
        if (State().InTable)
            OpenCell();
        else
            OpenParagraph();
        // Formats change as a set to keep the tags nested: going from bold to bold italic closes
        // the bold, then opens both.
        if (openFormats_ == State().Formats) return;
        CloseFormats();
        if (State().Formats & kBold) html_ += "<b>";
        if (State().Formats & kItalic) html_ += "<i>";
        if (State().Formats & kUnderline) html_ += "<u>";
        openFormats_ = State().Formats;
    }

    void EmitMarkup(Markup markup)
    {
        if (!Emitting()) return;
        Flush();
        switch (markup) {
        case Markup::LineBreak:
            // Makes sure the break lands inside a paragraph or cell.
            OpenText();
            html_ += "<br>";
            break;
        case Markup::Paragraph:
            if (!paragraphOpen_) {
                OpenParagraph();
                html_ += "&nbsp;";  // an empty paragraph keeps its line
            }
            CloseParagraph();
            break;
        case Markup::CellEnd:
            // Format tags must close inside the cell. OpenCell then makes a cell if no text did,
            // so an empty one still holds its column.
            CloseFormats();
            OpenCell();
            html_ += "</td>";
            cellOpen_ = false;
            break;
        case Markup::RowEnd:
            CloseFormats();
            // Closes a cell that had text but no \cell; tableOpen_ stays set for the next row.
            if (cellOpen_) html_ += "</td>";
            if (rowOpen_) html_ += "</tr>\r\n";
            cellOpen_ = rowOpen_ = false;
            break;
        }
    }

    void CloseFormats()
    {
        // The reverse of the order in OpenText, so that the tags nest.
        if (openFormats_ & kUnderline) html_ += "</u>";
        if (openFormats_ & kItalic) html_ += "</i>";
        if (openFormats_ & kBold) html_ += "</b>";
        openFormats_ = 0;
    }

    void CloseParagraph()
    {
        if (!paragraphOpen_) return;
        CloseFormats();
        html_ += "</p>\r\n";
        paragraphOpen_ = false;
    }

    void CloseTable()
    {
        if (!tableOpen_) return;
        CloseFormats();
        if (cellOpen_) html_ += "</td>";
        if (rowOpen_) html_ += "</tr>\r\n";
        html_ += "</table>\r\n";
        tableOpen_ = rowOpen_ = cellOpen_ = false;
    }

    // Only a view: the caller's text must outlive the reader.
    std::string_view rtf_;
    std::uint32_t codePage_;  // the document's
    const bool rendering_;
    std::size_t position_ = 0;
    std::vector<GroupState> states_;
    std::size_t uncountedDepth_ = 0;  // groups opened past kMaxDepth, all skipped
    bool skipNextHtmlTag_ = false;
    char32_t highSurrogate_ = 0;  // a \uN high surrogate waiting for its low half
    std::map<int, std::uint32_t> fontCodePages_;  // by font number, from the font table
    int definedFont_ = 0;                         // the font table entry being read
    int defaultFont_ = 0;                         // \deffN
    std::string pending_;                         // bytes in pendingCodePage_ not yet converted
    // Has a meaning only while pending_ holds bytes.
    std::uint32_t pendingCodePage_ = 0;
    bool paragraphOpen_ = false, tableOpen_ = false, rowOpen_ = false, cellOpen_ = false;
    unsigned openFormats_ = 0;  // the Format tags open in html_
    std::string html_;
};

}  // namespace

RtfOrigin OriginOf(std::string_view rtf)
{
    // A shorter text is taken whole. Past this point the markers no longer count, so body text
    // that mentions them does not decide.
    const std::string_view header = rtf.substr(0, kHeaderScan);
    if (header.find("\\fromhtml1") != std::string_view::npos) return RtfOrigin::Html;
    if (header.find("\\fromtext") != std::string_view::npos) return RtfOrigin::PlainText;
    return RtfOrigin::Rtf;
}

std::string HtmlFromRtf(std::string_view rtf, std::uint32_t codePage)
{
    // codePage serves until an \ansicpg in the text replaces it.
    return RtfReader(rtf, codePage, false).Run();
}

std::string RenderRtfAsHtml(std::string_view rtf, std::uint32_t codePage)
{
    return RtfReader(rtf, codePage, true).Run();
}

}  // namespace msg
