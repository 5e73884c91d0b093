// HTML recovered from RTF that encapsulates it.

#include <gtest/gtest.h>

#include <string>

#include "msg/rtf_html.h"

namespace {

struct Case {
    const char* Name;
    const char* Rtf;
    const char* Html;
};

class HtmlFromRtf : public testing::TestWithParam<Case> {};

TEST_P(HtmlFromRtf, RecoversTheOriginal)
{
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
    Case{"other_destinations_skipped",
         "{\\rtf1\\ansi\\fromhtml1 {\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator W;}"
         "{\\pict\\bin3 {}x}A}",
         "A"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RtfOrigin, ReadsTheHeaderMarker)
{
    EXPECT_EQ(msg::OriginOf("{\\rtf1\\ansi\\fromhtml1 x}"), msg::RtfOrigin::Html);
    EXPECT_EQ(msg::OriginOf("{\\rtf1\\ansi\\fromtext x}"), msg::RtfOrigin::PlainText);
    EXPECT_EQ(msg::OriginOf("{\\rtf1\\ansi x}"), msg::RtfOrigin::Rtf);
}

TEST(HtmlFromRtfLimits, DeepNestingAndStrayBracesEndQuietly)
{
    const std::string deep = "{\\rtf1\\fromhtml1 " + std::string(100000, '{') + "x" +
                             std::string(100000, '}') + "y}}}}";
    EXPECT_EQ(msg::HtmlFromRtf(deep, 1252), "y");
}

}  // namespace
