// The JSON reader and the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json.h"
#include "json_check.h"
#include "json_writer.h"

namespace {

TEST(Json, ReadsNestedValues) {
    JsonValue value;
    std::string error;
    // The blank before the object and the blank and newline after it must be skipped, not taken as
    // more text.
    ASSERT_TRUE(
        read_json(" {\"a\": [1, -2.5e3, true, false, null], \"b\": {\"c\": \"d\"}, "
                  "\"e\": []} \n",
                  value, error))
        << error;
    ASSERT_EQ(value.type, JsonValue::Type::object);
    // A lookup gives a pointer, null when the name is absent, so it is asserted before the
    // elements are read through it.
    const JsonValue* a = value.find("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->array.size(), 5u);
    EXPECT_EQ(a->array[0].number, 1);
    EXPECT_EQ(a->array[1].number, -2500);
    EXPECT_TRUE(a->array[2].boolean);
    // The type is checked too, since a false boolean alone would not show that the text held one.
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
    ASSERT_TRUE(read_json(R"("q\" b\\ s\/ \b\f\n\r\t \u00e9 \u20ac \ud83d\ude00")", value, error))
        << error;
    EXPECT_EQ(value.string, "q\" b\\ s/ \b\f\n\r\t \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
}

// A name is unique within its object only.
TEST(Json, ReadsTheSameNameInDifferentObjects) {
    JsonValue value;
    std::string error;
    // The outer "a" is still open when the inner one is read, so a check for repeats that spanned
    // the whole text would refuse this.
    ASSERT_TRUE(read_json("{\"a\": {\"a\": 1}, \"b\": [{\"a\": 2}, {\"a\": 3}]}", value, error))
        << error;
    EXPECT_EQ(value.find("a")->find("a")->number, 1);
    EXPECT_EQ(value.find("b")->array[1].find("a")->number, 3);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct Bad {
    const char* name;
    std::string text;
    std::string error;
};

class BadJson : public ::testing::TestWithParam<Bad> {};

TEST_P(BadJson, SaysWhereAndWhy) {
    const Result<JsonValue> value = parse_json(GetParam().text);
    EXPECT_FALSE(value);
    EXPECT_EQ(value.error(), GetParam().error);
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
            "line 1: nested too deeply"},
        // A repeated member, however it is written and however deep, with its line and name.
        Bad{"DuplicateKey", "{\"runs\": 1,\n \"runs\": 2}",
            "line 2: the member \"runs\" is given twice in one object"},
        Bad{"DuplicateKeyByEscape", "{\"runs\": 1, \"r\\u0075ns\": 2}",
            "line 1: the member \"runs\" is given twice in one object"},
        Bad{"DuplicateKeyNested", "[{}, {\"a\": {\"b\": 1, \"c\": 2, \"b\": 3}}]",
            "line 1: the member \"b\" is given twice in one object"},
        Bad{"DuplicateKeyShownEscaped", "{\"\\u001b[2J\": 1, \"\\u001b[2J\": 2}",
            "line 1: the member \"\\x1b[2J\" is given twice in one object"}),
    [](const ::testing::TestParamInfo<Bad>& info) { return info.param.name; });

// The values are bounded, each number, string, literal, array and object one: the memory a text
// takes grows with them, not with its bytes.
TEST(Json, BuildsNoMoreValuesThanAllowed) {
    const std::string text = "[1, [true], {\"a\": \"b\", \"c\": null}]";  // 7 values
    bool too_many = true;
    const Result<JsonValue> all = parse_json(text, 7, too_many);
    ASSERT_TRUE(all) << all.error();
    EXPECT_FALSE(too_many);
    EXPECT_EQ(all->array.at(2).find("a")->string, "b");
    const Result<JsonValue> fewer = parse_json(text, 6, too_many);
    ASSERT_FALSE(fewer);
    EXPECT_TRUE(too_many);
    EXPECT_EQ(fewer.error(), "line 1: more than 6 values");
    // A text that is not JSON within the bound says so, as without one.
    EXPECT_EQ(parse_json("[1, 2,]", 7, too_many).error(), "line 1: unexpected character");
    EXPECT_FALSE(too_many);
}

// The finished text ends in a newline, which the expected strings must include and the reader
// skips.
std::string written(const std::string& text) {
    JsonWriter out;
    out.string(text);
    return out.text();
}

TEST(Json, WritesStringsThatReadBack) {
    const std::string text = "tab\t quote\" back\\ line\n bell\x07 \xc3\xa9";
    EXPECT_EQ(written(text), "\"tab\\t quote\\\" back\\\\ line\\n bell\\u0007 \xc3\xa9\"\n");
    JsonValue value;
    std::string error;
    ASSERT_TRUE(read_json(written(text), value, error)) << error;
    EXPECT_EQ(value.string, text);
}

// Paths and compiler strings may hold any bytes; what is not well-formed UTF-8 becomes U+FFFD,
// as on the page, so that every JSON reader takes the file.
TEST(Json, ReplacesBytesThatAreNotUtf8) {
    // Each bad byte gets its own U+FFFD: the cut-off \xE2\x82 gives two, the encoded surrogate
    // \xED\xA0\x80 three, and \xF4\x90\x80\x80, beyond U+10FFFF, four. The literal is split after
    // \xFF because the b would otherwise be read as another hex digit.
    EXPECT_EQ(written("a\xFF"
                      "b \xC3 \xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x9F\x98\x80"),
              "\"a\xEF\xBF\xBD"
              "b \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xF0\x9F\x98\x80\"\n");
}

TEST(Json, WritesNestedValuesInBlocksAndInline) {
    JsonWriter out;
    out.begin_object();
    out.key("a").integer(1);
    // Passing true keeps the array on one line; without it each element gets its own line, two
    // spaces deeper per level.
    out.key("b").begin_array(true);
    out.number(0.5);
    out.null();
    out.boolean(true);
    out.end_array();
    out.key("c").begin_array();
    out.begin_object(true);
    // The list stays on the line of the inline object around it.
    out.key("d").strings({"x", "y"});
    out.end_object();
    out.end_array();
    // An empty object closes at once as {}, even in block form.
    out.key("e").begin_object();
    out.end_object();
    out.end_object();
    EXPECT_EQ(out.text(),
              "{\n  \"a\": 1,\n  \"b\": [0.5, null, true],\n  \"c\": [\n    {\"d\": [\"x\", "
              "\"y\"]}\n  ],\n  \"e\": {}\n}\n");
}

TEST(Json, WritesNumbers) {
    EXPECT_EQ(json_number(16234), "16234");
    EXPECT_EQ(json_number(4294967295.0), "4294967295");
    EXPECT_EQ(json_number(0.5), "0.5");
    // Ten significant digits are kept, so 0.00216450216450... rounds to 0.002164502165, and
    // 4294967295, ten digits long, stays exact.
    EXPECT_EQ(json_number(2.0 / 924), "0.002164502165");
    EXPECT_EQ(json_number(1e-20), "1e-20");
    // JSON has no form for NaN or infinity, so both become null to keep the text readable.
    EXPECT_EQ(json_number(NAN), "null");
    EXPECT_EQ(json_number(INFINITY), "null");
}

}  // namespace
