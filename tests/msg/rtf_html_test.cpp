// HTML recovered from RTF that encapsulates it.

#include <gtest/gtest.h>

#include <string>

#include "msg/rtf_html.h"

namespace {

// Html is the expected result in UTF-8, whatever code pages the RTF uses.
struct Case {
    const char* Name;
    const char* Rtf;
    const char* Html;
};

class HtmlFromRtf : public testing::TestWithParam<Case> {};

TEST_P(HtmlFromRtf, RecoversTheOriginal)
{
    // The 1252 has to give way to the document's own code page: escapes_and_code_page declares
    // \ansicpg1251, so its \'cf\'f0 must come out as the Cyrillic letters П and р.
    EXPECT_EQ(msg::HtmlFromRtf(GetParam().Rtf, 1252), GetParam().Html);
}

INSTANTIATE_TEST_SUITE_P(Documents, HtmlFromRtf, testing::Values(
    Case{"tags_and_text",
         "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
         "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\\htmlrtf {\\htmlrtf0 "
         "{\\*\\htmltag64 <p>}Hello \\htmlrtf\\par\\htmlrtf0 world{\\*\\htmltag72 </p>}}\\htmlrtf0 "
         "{\\*\\htmltag42 </body>}{\\*\\htmltag27 </html>}}",
         "<html><body><p>Hello world</p></body></html>"},
    Case{"escapes_and_code_page",
         "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 {\\*\\htmltag64 <p>}\\'cf\\'f0\\{x\\}\\\\{\\*\\htmltag72 </p>}}",
         "<p>\xD0\x9F\xD1\x80{x}\\</p>"},
    Case{"unicode_with_fallback_and_surrogates",
         "{\\rtf1\\ansi\\fromhtml1 \\uc1\\u8364?\\u-10179?\\u-8704?{\\*\\htmltag64 <br>}}",
         "\xE2\x82\xAC\xF0\x9F\x98\x80<br>"},
    Case{"newlines_inside_tags",
         "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag241 <style>\\par p \\{ color: red \\}\\par </style>}}",
         "<style>\r\np { color: red }\r\n</style>"},
    Case{"rewritten_links_win",
         "{\\rtf1\\ansi\\fromhtml1 {\\*\\mhtmltag84 <img src=\"cid:a@b\">}"
         "{\\*\\htmltag84 <img src=\"file.png\">}x}",
         "<img src=\"cid:a@b\">x"},
    Case{"each_font_in_its_charset",
         "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
         "{\\f1\\fnil\\fcharset134 SimSun;}{\\f2\\fswiss\\fcharset238 Arial CE;}}"
         "{\\*\\htmltag64 <p>}{\\f1 \\'b1\\'b3\\'be\\'b0\\'d2\\'f4\\'c0\\'d6}"
         " {\\f2 organiza\\'e8n\\'e1} \\'e9{\\*\\htmltag72 </p>}}",
         "<p>背景音乐 organizačná é</p>"},
    Case{"unicode_skip_count_and_default_font",
         "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 \\deff1{\\fonttbl{\\f1\\fcharset238 X;}}"
         "\\uc2\\u269\\'e8\\'e8\\'e8{\\uc0\\u353}\\'9a}",
         "ččšš"},
    Case{"other_destinations_skipped",
         "{\\rtf1\\ansi\\fromhtml1 {\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator W;}"
         "{\\pict\\bin3 {}x}A}",
         "A"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct RenderCase {
    const char* Name;
    const char* Rtf;
    const char* Body;  // the rendering between <body> and </body>
};

class RenderedRtf : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderedRtf, ShowsTheDocument)
{
    const std::string html = msg::RenderRtfAsHtml(GetParam().Rtf, 1252);
    const std::string start = "<body>\r\n";
    const std::size_t body = html.find(start);
    const std::size_t end = html.rfind("</body>");
    // Both positions have to exist, since npos would wrap around in the arithmetic below.
    ASSERT_NE(body, std::string::npos) << html;
    ASSERT_NE(end, std::string::npos) << html;
    EXPECT_EQ(html.substr(body + start.size(), end - body - start.size()), GetParam().Body);
}

INSTANTIATE_TEST_SUITE_P(Documents, RenderedRtf, testing::Values(
    RenderCase{"paragraphs_breaks_and_formats",
               "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
               "{\\*\\generator Riched20;}\\pard Plain {\\b bold {\\i both}}\\par\\par"
               "\\ul under\\ulnone  a<b> & c\\line next\\par}",
               "<p>Plain <b>bold </b><b><i>both</i></b></p>\r\n<p>&nbsp;</p>\r\n"
               "<p><u>under</u> a&lt;b&gt; &amp; c<br>next</p>\r\n"},
    RenderCase{"tables_as_rows",
               "{\\rtf1\\ansi\\pard Before\\par\\trowd\\cellx1000\\cellx2000"
               "\\pard\\intbl A1\\cell B1\\cell\\row\\trowd\\pard\\intbl A2\\cell\\cell\\row"
               "\\pard After\\par}",
               "<p>Before</p>\r\n<table border=\"1\" cellspacing=\"0\">\r\n"
               "<tr><td>A1</td><td>B1</td></tr>\r\n"
               "<tr><td>A2</td><td></td></tr>\r\n</table>\r\n<p>After</p>\r\n"},
    RenderCase{"font_charsets",
               "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}"
               "{\\f2\\fcharset238 Arial CE;}}\\f1 \\'b1\\'b3\\'be\\'b0\\'d2\\'f4\\'c0\\'d6\\f2  "
               "organiza\\'e8n\\'e1\\f0  \\'e9\\par}",
               "<p>背景音乐 organizačná é</p>\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RtfOrigin, ReadsTheHeaderMarker)
{
    // The marker in the header decides; a document with neither \fromhtml nor \fromtext counts as
    // plain RTF.
    EXPECT_EQ(msg::OriginOf("{\\rtf1\\ansi\\fromhtml1 x}"), msg::RtfOrigin::Html);
    EXPECT_EQ(msg::OriginOf("{\\rtf1\\ansi\\fromtext x}"), msg::RtfOrigin::PlainText);
    EXPECT_EQ(msg::OriginOf("{\\rtf1\\ansi x}"), msg::RtfOrigin::Rtf);
}

TEST(HtmlFromRtfLimits, DeepNestingAndStrayBracesEndQuietly)
{
    // 100001 groups open and 100000 close before y, so y stands in the outermost group; of the
    // four braces after it, one closes that group and three have no partner. The x sits too deep
    // and is dropped, yet its braces must still be counted, or y would land at the wrong depth.
    const std::string deep = "{\\rtf1\\fromhtml1 " + std::string(100000, '{') + "x" +
                             std::string(100000, '}') + "y}}}}";
    EXPECT_EQ(msg::HtmlFromRtf(deep, 1252), "y");
}

}  // namespace
