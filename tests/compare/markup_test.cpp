// Text made safe for SVG and HTML: whatever the bytes, the document stays well-formed.
#include "markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+FFFD as its three UTF-8 bytes.
const std::string replacement = "\xEF\xBF\xBD";

// The text is a std::string so that a case can hold a zero byte. The name ends the test's name, so
// it must be unique and made of letters, digits or underscores.
struct Escape {
    const char* name;
    std::string text;
    std::string markup;
};

class XmlText : public ::testing::TestWithParam<Escape> {};

TEST_P(XmlText, EscapesOrReplaces) { EXPECT_EQ(xml_text(GetParam().text), GetParam().markup); }

// Replacement goes by byte, not by sequence: the cut-off E2 82 gives two marks and the surrogate
// ED A0 80 three. String literals are split after a hex escape where the next letter, such as b or
// c, would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlText,
    ::testing::Values(
        Escape{"Plain", "cmin(R) -O3 -march=x86-64", "cmin(R) -O3 -march=x86-64"},
        Escape{"MarkupCharacters", "<a href=\"x\">&'</a>",
               "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;"},
        Escape{"AnEntityIsNotTakenAsOne", "&amp;", "&amp;amp;"},
        Escape{"WhiteSpaceKept", "a\tb\nc\rd", "a\tb\nc\rd"},
        Escape{"ControlCharacters",
               std::string("a\x01"
                           "b\x1F"
                           "c\x7F",
                           6) +
                   std::string(1, '\0'),
               "a" + replacement + "b" + replacement + "c" + replacement + replacement},
        Escape{"UnicodeKept", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
               "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        Escape{"StrayBytes",
               "a\xFF"
               "b\x80",
               "a" + replacement + "b" + replacement},
        Escape{"TruncatedAtTheEnd", "a\xE2\x82", "a" + replacement + replacement},
        Escape{"Overlong", "\xC0\xAF", replacement + replacement},
        Escape{"Surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        Escape{"NotACharacter", "\xEF\xBF\xBE", replacement + replacement + replacement},
        Escape{"BeyondUnicode", "\xF4\x90\x80\x80",
               replacement + replacement + replacement + replacement}),
    [](const ::testing::TestParamInfo<Escape>& info) { return info.param.name; });

}  // namespace
