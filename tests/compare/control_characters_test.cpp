// Text from outside shown on a terminal: every control character escaped, printable text as it is.
#include "control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Escape {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    // A string rather than a pointer, so that a text can hold a NUL byte: "a\0b" given with length
    // 3 keeps its last letter.
    std::string text;
    std::string shown;
};

class EscapeControlCharacters : public ::testing::TestWithParam<Escape> {};

TEST_P(EscapeControlCharacters, ShowsTheTextWithoutAnyControlCharacter) {
    EXPECT_EQ(escape_control_characters(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeControlCharacters,
    ::testing::Values(Escape{"PlainPath", "build/first/ccbench", "build/first/ccbench"},
                      Escape{"BackslashStays", "a\\b", "a\\b"},
                      Escape{"LineBreaks", "a\nb\rc\td", "a\\nb\\rc\\td"},
                      Escape{"ColourSequence", "\x1b[31mred", "\\e[31mred"},
                      Escape{"BellAndDelete", std::string("x\x07y\x7f", 4), "x\\x07y\\x7f"},
                      Escape{"NulByte", std::string("a\0b", 3), "a\\x00b"},
                      Escape{"Utf8Stays", "caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80",
                             "caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80"},
                      Escape{"C1ControlInUtf8",
                             "a\xc2\x9b"
                             "1m",
                             "a\\u009b1m"},
                      Escape{"LoneC1Byte",
                             "a\x9b"
                             "1m",
                             "a\\x9b1m"},
                      Escape{"CutSequence", "a\xe2\x80", "a\\xe2\\x80"},
                      Escape{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
                      Escape{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      Escape{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const ::testing::TestParamInfo<Escape>& info) { return info.param.name; });

}  // namespace
