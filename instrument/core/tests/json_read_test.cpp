/*
 * Checks what the JSON parser accepts and how it stores what it has read. Parsing gives an
 * optional document, empty on refusal, and a message in the caller's string if one is passed. The
 * tests cover strict syntax, the limit on nesting, the kind and spelling kept for tokens, and
 * equality between documents that differ in white space.
 */
#include "instrument/core/json_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dobrix {
namespace {

using namespace std::string_literals;

// Depth 1 gives "[]". The depth must not be negative, as it becomes the length of each half.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRead, AcceptsStrictJsonAndRefusesEverythingElse) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Texts with a zero byte inside need the s suffix: a plain literal would end at that byte, and
  // the one with junk after it would become the valid "{}". A repeated key is refused in nested
  // objects too, and with other keys in between.
  const std::vector<Case> cases = {
      {"{}", true},
      {" {\"a\" : [ ] }\n\t\r ", true},
      {R"([1,-2,2.5,"x",true,false,null,{}])", true},
      {R"({"a":1e400,"b":-1e400})", true},
      {R"({"k":"\ud83d\ude00 \u00e9 \n"})", true},
      {"{\"k\":\"\xC3\xA9\"}", true},
      {R"({"a":1 /* c */})", false},
      {"{\"a\":1} // c", false},
      {R"({"a":1,})", false},
      {R"([1,2,])", false},
      {R"({"a":NaN})", false},
      {R"({"a":Infinity})", false},
      {R"({"a":-Infinity})", false},
      {R"({'a':1})", false},
      {R"({"a":1e5000})", false},
      {"{} x", false},
      {"{}{}", false},
      {"{}\0junk"s, false},
      {"{\"a\":\"x\0y\"}"s, false},
      {"\xEF\xBB\xBF{}", false},
      {"{\"a\":\"x\ty\"}", false},
      {"{\"a\":\"\x01\"}", false},
      {"{\"a\":\"\xFF\"}", false},
      {"{\"a\":\"\xC3\"}", false},
      {"{\"a\":\"\xC0\xAF\"}", false},
      {"{\"a\":\"\xED\xA0\x80\"}", false},
      {R"({"a":"\ud800"})", false},
      {R"({"a":"\ud800x"})", false},
      {R"({"a":"\udc00"})", false},
      {R"({"a":1,"a":1})", false},
      {R"({"a":1,"b":2,"a":3})", false},
      {R"({"unknown":{"x":1,"x":2}})", false},
      {R"([{"b":1,"c":2,"b":3}])", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<JsonValue> doc = read_json(c.text, &error);
    EXPECT_EQ(doc.has_value(), c.valid) << "text: " << c.text << "\nerror: " << error;
    if (!c.valid) {
      EXPECT_NE(error.find("byte"), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(JsonRead, NestingOf128LevelsReadsAnd129Fails) {
  EXPECT_TRUE(read_json(nested_arrays(128)));
  EXPECT_FALSE(read_json(nested_arrays(129)));
  // 127 objects around an empty array make 128 levels, so objects and arrays count towards one
  // limit; the array added further down makes 129.
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"k\":";
  objects += "[]" + std::string(127, '}');
  EXPECT_TRUE(read_json(objects));
  std::string error;
  EXPECT_FALSE(read_json("[" + objects + "]", &error));
  EXPECT_NE(error.find("nesting"), std::string::npos) << error;
}

// Integers are kept as a sign and an unsigned 64-bit magnitude, which holds both
// 18446744073709551615 and the 2^63 of the lowest signed value. Floats keep their spelling, so
// 2.50 does not become 2.5.
TEST(JsonRead, KeepsOrderAndTokenKinds) {
  std::optional<JsonValue> doc = read_json(
      R"({"b":1,"a":-2,"c":2.50,"d":18446744073709551615,"e":-9223372036854775808,"f":-0,)"
      R"("g":"x\"y","h":[null,true]})");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->members.size(), 8u);
  std::vector<std::string> keys;
  for (const JsonMember& m : doc->members) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c", "d", "e", "f", "g", "h"}));
  const JsonValue& a = *doc->find("a");
  EXPECT_EQ(a.type, JsonType::Integer);
  EXPECT_TRUE(a.negative);
  EXPECT_EQ(a.magnitude, 2u);
  const JsonValue& c = *doc->find("c");
  EXPECT_EQ(c.type, JsonType::Float);
  EXPECT_EQ(c.text, "2.50");
  EXPECT_EQ(doc->find("d")->magnitude, 18446744073709551615u);
  EXPECT_EQ(doc->find("e")->magnitude, 9223372036854775808u);
  EXPECT_TRUE(doc->find("e")->negative);
  EXPECT_EQ(*doc->find("f"), JsonValue::from_int(0));
  EXPECT_EQ(doc->find("g")->text, "x\"y");
  EXPECT_EQ(doc->find("h")->items.size(), 2u);

  std::optional<JsonValue> nul = read_json(R"(["x\u0000y"])");
  ASSERT_TRUE(nul);
  // The explicit length keeps the zero byte and the y after it.
  EXPECT_EQ(nul->items[0].text, std::string("x\0y", 3));
}

TEST(JsonRead, IndentedDocumentEqualsItsCompactForm) {
  const std::string compact =
      R"({"name":"Kick","color":{"r":1,"g":2,"b":3},"freq":18400.0,"osc":[{"wave":"Sin",)"
      R"("sample":null},[1,2,[]]],"empty":{}})";
  const std::string indented = R"({
    "name" : "Kick",
    "color" : { "r" : 1, "g" : 2, "b" : 3 },
    "freq" : 18400.0,
    "osc" : [
      { "wave" : "Sin", "sample" : null },
      [ 1, 2, [ ] ]
    ],
    "empty" : { }
  }
)";
  std::optional<JsonValue> a = read_json(compact);
  std::optional<JsonValue> b = read_json(indented);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Guards against a comparison that calls any two documents equal.
  EXPECT_NE(*a, *read_json(R"({"name":"Kick"})"));
}

}  // namespace
}  // namespace dobrix
