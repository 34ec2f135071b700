/*
 * Checks the JSON text produced for single floats and strings, by a streaming writer and by an
 * indenting printer for whole documents. The writer appends to the caller's string as the begin,
 * key, value and end calls arrive in document order. Several tests feed the result back to the
 * reader to show that it is valid or keeps its value.
 */
#include "instrument/core/json_write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "instrument/core/json_map.h"
#include "instrument/core/json_pretty.h"
#include "instrument/core/json_read.h"

namespace dobrix {
namespace {

using namespace std::string_literals;

std::string f32_text(float v) {
  std::string out;
  append_json_f32(out, v);
  return out;
}

// The .0 on whole numbers keeps them float tokens when read again, and shortest means 0.1 rather
// than 0.100000001. JSON has no NaN or infinity, so these become null.
TEST(JsonWrite, FloatsAreShortestWithAFractionWhenIntegral) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {18400.0f, "18400.0"},   {6541.6875f, "6541.6875"},
      {497.7371f, "497.7371"}, {-0.0f, "-0.0"},
      {0.0f, "0.0"},           {-3.0f, "-3.0"},
      {0.1f, "0.1"},           {20.0f, "20.0"},
      {std::nanf(""), "null"}, {inf, "null"},
      {-inf, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(f32_text(c.value), c.text) << c.text;
}

TEST(JsonWrite, FloatsWithExponentReadBackExactly) {
  // Includes the extremes: 3.4028235e38 is the largest finite float and 1.4e-45 the smallest above
  // zero.
  for (float v : {1e20f, -1e20f, 1e-20f, 3.4028235e38f, 1.4e-45f, 1e10f, 123456789.0f}) {
    std::string text = f32_text(v);
    std::optional<JsonValue> doc = read_json("[" + text + "]");
    ASSERT_TRUE(doc) << text;
    float back = 0;
    ASSERT_TRUE(read_f32(doc->items[0], back)) << text;
    EXPECT_EQ(back, v) << text;
  }
}

// Slash, DEL and the two bytes of é pass unchanged. Control characters take the short escape where
// JSON has one, and the four-digit form otherwise.
TEST(JsonWrite, StringsEscapeOnlyWhatJsonNeeds) {
  std::string out;
  append_json_string(out, "\x01\x08\"\\/\xC3\xA9\x7F");
  EXPECT_EQ(out, "\"\\u0001\\b\\\"\\\\/\xC3\xA9\x7F\"");
  out.clear();
  append_json_string(out, "\t\n\f\r\x1F\0x"s);
  EXPECT_EQ(out, R"("\t\n\f\r\u001f\u0000x")");
}

TEST(JsonWrite, StreamsCompactDocumentsInCallerOrder) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("z");
  w.integer(-5);
  w.key("a");
  w.begin_array();
  w.boolean(true);
  w.null();
  w.unsigned_integer(4294967295u);
  w.f32(18400.0f);
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("s");
  w.string("x\0y"s);
  w.key("e");
  w.begin_array();
  w.end_array();
  w.end_object();
  EXPECT_EQ(out, R"({"z":-5,"a":[true,null,4294967295,18400.0,{}],"s":"x\u0000y","e":[]})");
  EXPECT_TRUE(read_json(out));
}

TEST(JsonWrite, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("k\xFF");
  w.begin_array();
  w.string("\xC3\xA9");
  // E9 announces a three-byte sequence that C3 does not continue, and C3 itself is cut off by the
  // end, so each gives its own replacement character.
  w.string("caf\xE9\xC3");
  w.end_array();
  w.end_object();
  EXPECT_EQ(out, "{\"k\xEF\xBF\xBD\":[\"\xC3\xA9\",\"caf\xEF\xBF\xBD\xEF\xBF\xBD\"]}");
  EXPECT_TRUE(read_json(out));
}

TEST(JsonWrite, PrettyPrintsWithTwoSpacesAndOneTrailingNewline) {
  std::optional<JsonValue> empty = read_json(R"({"folders":[],"banks":{}})");
  ASSERT_TRUE(empty);
  // Empty containers stay on one line. Comparing the optional with a string also fails if no text
  // was returned.
  EXPECT_EQ(pretty_json(*empty), "{\n  \"folders\": [],\n  \"banks\": {}\n}\n");

  std::optional<JsonValue> nested =
      read_json(R"({"a":[1,{"b":null,"c":-2.5}],"d":{"e":["x"]},"f":true})");
  ASSERT_TRUE(nested);
  const std::string expected = R"({
  "a": [
    1,
    {
      "b": null,
      "c": -2.5
    }
  ],
  "d": {
    "e": [
      "x"
    ]
  },
  "f": true
}
)";
  std::optional<std::string> text = pretty_json(*nested);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(read_json(*text), nested);

  EXPECT_EQ(pretty_json(*read_json(R"({"a":[1],"b":{}})"), 4),
            "{\n    \"a\": [\n        1\n    ],\n    \"b\": {}\n}\n");
}

TEST(JsonWrite, PrettyPrintRefusesInvalidUtf8) {
  JsonValue doc = JsonValue::object();
  doc.add("ok", JsonValue::from_f32(0.5f));
  EXPECT_EQ(pretty_json(doc), "{\n  \"ok\": 0.5\n}\n");
  // One bad string, or a bad key as below, costs the whole text; unlike JsonWriter, the printer
  // puts in no replacement characters.
  doc.add("bad", JsonValue::from_string("\xFF"));
  EXPECT_FALSE(pretty_json(doc));
  JsonValue bad_key = JsonValue::object();
  bad_key.add("\xFF", JsonValue::null());
  EXPECT_FALSE(pretty_json(bad_key));
}

}  // namespace
}  // namespace dobrix
