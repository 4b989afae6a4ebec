// The JSON reader and the writer's pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json.h"

namespace {

TEST(Json, ReadsNestedValues) {
    JsonValue value;
    std::string error;
    ASSERT_TRUE(parse_json(" {\"a\": [1, -2.5e3, true, false, null], \"b\": {\"c\": \"d\"}, "
                           "\"e\": []} \n",
                           value, error))
        << error;
    ASSERT_EQ(value.type, JsonValue::Type::object);
    const JsonValue* a = value.find("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->array.size(), 5u);
    EXPECT_EQ(a->array[0].number, 1);
    EXPECT_EQ(a->array[1].number, -2500);
    EXPECT_TRUE(a->array[2].boolean);
    EXPECT_EQ(a->array[3].type, JsonValue::Type::boolean);
    EXPECT_FALSE(a->array[3].boolean);
    EXPECT_EQ(a->array[4].type, JsonValue::Type::null);
    EXPECT_EQ(value.find("b")->find("c")->string, "d");
    EXPECT_TRUE(value.find("e")->array.empty());
    EXPECT_EQ(value.find("missing"), nullptr);
}

TEST(Json, ReadsEscapes) {
    JsonValue value;
    std::string error;
    ASSERT_TRUE(parse_json(R"("q\" b\\ s\/ \b\f\n\r\t \u00e9 \u20ac \ud83d\ude00")", value, error))
        << error;
    EXPECT_EQ(value.string, "q\" b\\ s/ \b\f\n\r\t \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
}

struct Bad {
    const char* name;
    std::string text;
    std::string error;
};

class BadJson : public ::testing::TestWithParam<Bad> {};

TEST_P(BadJson, SaysWhereAndWhy) {
    JsonValue value;
    std::string error;
    EXPECT_FALSE(parse_json(GetParam().text, value, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BadJson,
    ::testing::Values(
        Bad{"Empty", "", "line 1: unexpected end of text"},
        Bad{"TrailingComma", "[1, 2,]", "line 1: unexpected character"},
        Bad{"MissingColon", "{\"a\" 1}", "line 1: expected ':'"},
        Bad{"UnquotedName", "{a: 1}", "line 1: expected a member name"},
        Bad{"Unterminated", "\n\n\"abc", "line 3: unterminated string"},
        Bad{"ControlCharacter", "\"a\tb\"", "line 1: control character in a string"},
        Bad{"BadEscape", "\"\\x41\"", "line 1: bad escape in a string"},
        Bad{"LoneSurrogate", "\"\\ud83d\"", "line 1: lone surrogate in \\u escape"},
        Bad{"LeadingZero", "012", "line 1: more text after the value"},
        Bad{"BareDot", "1.", "line 1: bad number"},
        Bad{"TwoValues", "{} {}", "line 1: more text after the value"},
        Bad{"NestedTooDeeply", std::string(100, '[') + std::string(100, ']'),
            "line 1: nested too deeply"}),
    [](const ::testing::TestParamInfo<Bad>& info) { return info.param.name; });

TEST(Json, WritesStringsThatReadBack) {
    const std::string text = "tab\t quote\" back\\ line\n bell\x07 \xc3\xa9";
    EXPECT_EQ(json_string(text), "\"tab\\t quote\\\" back\\\\ line\\n bell\\u0007 \xc3\xa9\"");
    JsonValue value;
    std::string error;
    ASSERT_TRUE(parse_json(json_string(text), value, error)) << error;
    EXPECT_EQ(value.string, text);
}

TEST(Json, WritesNumbers) {
    EXPECT_EQ(json_number(16234), "16234");
    EXPECT_EQ(json_number(4294967295.0), "4294967295");
    EXPECT_EQ(json_number(0.5), "0.5");
    EXPECT_EQ(json_number(2.0 / 924), "0.002164502165");
    EXPECT_EQ(json_number(1e-20), "1e-20");
    EXPECT_EQ(json_number(NAN), "null");
    EXPECT_EQ(json_number(INFINITY), "null");
}

}  // namespace
