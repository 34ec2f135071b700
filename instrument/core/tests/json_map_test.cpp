/*
 * Checks how parsed JSON values become typed C++ values: integers, floats, enumerations, records,
 * optionals and fixed arrays. A text is parsed first, often through a helper that wraps a lone
 * token in an array, and the value then goes to a mapping function that either converts it or
 * refuses it. Record readers take a list of fields bound to the caller's variables, and the same
 * reader serves for the data inside an enumeration.
 */
#include "instrument/core/json_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/json_read.h"

namespace dobrix {
namespace {

// The single value of the array text "[token]".
JsonValue token(const std::string& text) {
  std::optional<JsonValue> doc = read_json("[" + text + "]");
  EXPECT_TRUE(doc) << text;
  return doc ? doc->items.at(0) : JsonValue{};
}

// The token's spelling counts as well as its value: 2.0 and 1e2 are whole numbers yet refused,
// while -0 reads as 0. Several refused values would look plausible if cut to the field's width:
// 256 would become 0 in 8 bits, 300 would become 44, and -9223372036854775808 would become 0 in 32
// bits.
TEST(JsonMap, IntegerFieldsTakeOnlyIntegerTokensInRange) {
  enum Width { U8, U16, I32, U32 };
  struct Case {
    Width width;
    std::string text;
    std::optional<int64_t> expected;
  };
  const std::vector<Case> cases = {
      {U8, "0", 0},
      {U8, "255", 255},
      {U8, "200", 200},
      {U8, "-0", 0},
      {U8, "256", std::nullopt},
      {U8, "300", std::nullopt},
      {U8, "-1", std::nullopt},
      {U8, "2.0", std::nullopt},
      {U8, "1e2", std::nullopt},
      {U8, "\"1\"", std::nullopt},
      {U8, "true", std::nullopt},
      {U8, "null", std::nullopt},
      {U16, "65535", 65535},
      {U16, "65536", std::nullopt},
      {U16, "-1", std::nullopt},
      {I32, "-2147483648", -2147483648LL},
      {I32, "2147483647", 2147483647},
      {I32, "-12", -12},
      {I32, "-0", 0},
      {I32, "2147483648", std::nullopt},
      {I32, "-2147483649", std::nullopt},
      {I32, "12.0", std::nullopt},
      {I32, "-9223372036854775808", std::nullopt},
      {U32, "4294967295", 4294967295LL},
      {U32, "4294967296", std::nullopt},
      {U32, "-1", std::nullopt},
      {U32, "18446744073709551615", std::nullopt},
      {U32, "99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    JsonValue v = token(c.text);
    std::optional<int64_t> got;
    if (c.width == U8) {
      uint8_t x = 0;
      if (read_u8(v, x)) got = x;
    } else if (c.width == U16) {
      uint16_t x = 0;
      if (read_u16(v, x)) got = x;
    } else if (c.width == I32) {
      int32_t x = 0;
      if (read_i32(v, x)) got = x;
    } else {
      uint32_t x = 0;
      if (read_u32(v, x)) got = x;
    }
    EXPECT_EQ(got, c.expected) << "width " << c.width << ", token " << c.text;
  }
}

// A number outside float's range is no error: 1e39 gives infinity and -1e-50 gives -0.0. Ties go
// to the even neighbour: 16777217 lies midway between 16777216 and 16777218 and becomes the
// former, while -16777219 becomes -16777220. The integer token -0 loses its sign, unlike -0.0.
TEST(JsonMap, FloatFieldsTakeAnyNumberRoundedOnce) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string text;
    float expected;
  };
  const std::vector<Case> cases = {
      {"1e39", inf},
      {"-1e39", -inf},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0f},
      {"497.7371", 497.7371f},
      {"18400", 18400.0f},
      {"-3", -3.0f},
      {"-0", 0.0f},
      {"-0.0", -0.0f},
      {"16777217", 16777216.0f},
      {"-16777219", -16777220.0f},
      {"18446744073709551615", 18446744073709551615.0f},
      {"3.4028235e38", 3.4028235e38f},
      {"1e-45", 1.4e-45f},
      // Through a double this lands exactly between two floats and ties to the lower one.
      {"1.000000059604644775390625000000001", std::nextafter(1.0f, 2.0f)},
  };
  for (const Case& c : cases) {
    // A value no case expects, so a reader that returns true without writing is caught.
    float got = 12345.0f;
    ASSERT_TRUE(read_f32(token(c.text), got)) << c.text;
    EXPECT_EQ(got, c.expected) << c.text;
    // -0.0 == 0.0 holds in C++, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.text;
  }
  for (std::string bad : {"\"1\"", "true", "null", "[]"}) {
    float got = 0;
    EXPECT_FALSE(read_f32(token(bad), got)) << bad;
  }
}

TEST(JsonMap, HugeNumbersInFloatFieldsStillRead) {
  std::optional<JsonValue> doc = read_json(R"({"freq_hz":1e400,"low":-1e400})");
  ASSERT_TRUE(doc);
  float freq = 0, low = 0;
  ASSERT_TRUE(read_record(*doc, {required("freq_hz", into(freq)), required("low", into(low))}));
  EXPECT_EQ(freq, std::numeric_limits<float>::infinity());
  EXPECT_EQ(low, -std::numeric_limits<float>::infinity());
}

// A name must match exactly, case included, and may stand alone or as the key of a one-member
// object whose value is null. A second member, or data other than null, makes the value refused.
TEST(JsonMap, EnumerationsWithoutData) {
  static constexpr std::array<std::string_view, 3> kNames = {"Sin", "Saw", "drop"};
  struct Case {
    std::string text;
    std::optional<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {R"("Saw")", 1},
      {R"("drop")", 2},
      {R"({"Saw":null})", 1},
      {R"("saw")", std::nullopt},
      {R"("Drop")", std::nullopt},
      {R"("Tri")", std::nullopt},
      {R"({"Saw":1})", std::nullopt},
      {R"({"Saw":{}})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"Saw":null,"Sin":null})", std::nullopt},
      {R"(["Saw"])", std::nullopt},
      {"1", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_name_index(token(c.text), kNames), c.expected) << c.text;
  }
  // The enumerators stand in the order of kNames, because the index of the name found becomes the
  // enumerator: "drop" is index 2.
  enum class E : uint8_t { Sin, Saw, drop };
  E e = E::Sin;
  EXPECT_TRUE(read_enum(token(R"("drop")"), kNames, e));
  EXPECT_EQ(e, E::drop);
}

TEST(JsonMap, EnumerationsWithData) {
  struct Case {
    std::string text;
    std::optional<std::size_t> variant;
    uint8_t index = 0;
    std::string law = "";
  };
  const std::vector<Case> cases = {
      {R"("Off")", 0},
      {R"({"Off":null})", 0},
      {R"({"Osc":{"index":3,"law":"Exp"}})", 1, 3, "Exp"},
      {R"({"Osc":{"law":"Exp","index":9,"more":[1]}})", 1, 9, "Exp"},
      {R"({"Osc":[2,"Linear"]})", 1, 2, "Linear"},
      {R"("Osc")", std::nullopt},
      {R"({"Osc":null})", std::nullopt},
      {R"({"Osc":{"index":2}})", std::nullopt},
      {R"({"Osc":{"index":256,"law":"Exp"}})", std::nullopt},
      {R"({"Osc":[2]})", std::nullopt},
      {R"({"Osc":[2,"Exp",0]})", std::nullopt},
      {R"({"Off":1})", std::nullopt},
      {R"({"Off":null,"Osc":[1,"Exp"]})", std::nullopt},
      {R"({"Nope":null})", std::nullopt},
      {R"({})", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const Case& c : cases) {
    uint8_t index = 0;
    std::string law;
    // Fills index and law by reference, and its result decides whether the variant is accepted:
    // 256 does not fit index, so that whole value is refused.
    auto osc = [&](const JsonValue& v) {
      return read_record(v, {required("index", into(index)), required("law", into(law))});
    };
    // The result is a position in this list, 0 for Off and 1 for Osc. An empty reader marks a
    // variant without data; Osc, which has one, is refused as a bare name.
    std::optional<std::size_t> got = read_variant(token(c.text), {{"Off", {}}, {"Osc", osc}});
    EXPECT_EQ(got, c.variant) << c.text;
    if (got == 1u && c.variant == 1u) {
      EXPECT_EQ(index, c.index) << c.text;
      EXPECT_EQ(law, c.law) << c.text;
    }
  }
}

// A record with a required field, defaulted ones and a read-only one in between.
struct Rec {
  int32_t level = 0;
  uint8_t voices = 7;
  bool legacy = false;
  // Null is a legal value here and means none, while null for voices is refused.
  std::optional<uint8_t> cc;
  std::string name = "none";
  bool operator==(const Rec&) const = default;
};

std::optional<Rec> read_rec(const std::string& text) {
  std::optional<JsonValue> doc = read_json(text);
  if (!doc) return std::nullopt;
  Rec r;
  // The order of this list is the order of positions in the array form: legacy takes the third
  // place, and moving an entry would change how arrays read. Absent fields that are not required
  // keep the defaults already in r.
  bool ok =
      read_record(*doc, {required("level", into(r.level)), defaulted("voices", into(r.voices)),
                         read_only("legacy", into(r.legacy)), defaulted("cc", into(r.cc)),
                         defaulted("name", into(r.name))});
  if (!ok) return std::nullopt;
  return r;
}

// The two forms differ on surplus: an unknown object member is skipped, but a sixth array element
// is refused. An array may stop early, as [-4,2] does, though an empty one lacks the required
// level. The read-only legacy may be missing, yet a value of the wrong type still fails the
// record.
TEST(JsonMap, RecordReadsAlikeFromObjectAndPositionalArray) {
  const Rec full{-4, 2, true, 9, "x"};
  const Rec partial{-4, 2, false, std::nullopt, "none"};
  struct Case {
    std::string text;
    std::optional<Rec> expected;
  };
  const std::vector<Case> cases = {
      {R"({"level":-4,"voices":2,"legacy":true,"cc":9,"name":"x"})", full},
      {R"({"name":"x","cc":9,"legacy":true,"voices":2,"level":-4,"extra":{"a":[1]}})", full},
      {R"([-4,2,true,9,"x"])", full},
      {R"({"level":-4,"voices":2})", partial},
      {R"([-4,2])", partial},
      {R"({"level":-4,"cc":null})", Rec{-4, 7, false, std::nullopt, "none"}},
      {R"([-4,7,false,null])", Rec{-4, 7, false, std::nullopt, "none"}},
      {R"([])", std::nullopt},
      {R"({"voices":2})", std::nullopt},
      {R"({"Level":-4})", std::nullopt},
      {R"([-4,2,true,9,"x",0])", std::nullopt},
      {R"({"level":"-4"})", std::nullopt},
      {R"({"level":-4,"voices":300})", std::nullopt},
      {R"({"level":-4,"legacy":1})", std::nullopt},
      {R"([-4,null])", std::nullopt},
      {R"("level")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_rec(c.text), c.expected) << c.text;
}

// An array such as ["a"] would suit the positional form of read_record; this reader takes the
// object form alone.
TEST(JsonMap, ObjectOnlyRecordsRefuseArrays) {
  std::string name;
  EXPECT_TRUE(read_object_record(token(R"({"name":"a"})"), {defaulted("name", into(name))}));
  EXPECT_EQ(name, "a");
  EXPECT_FALSE(read_object_record(token(R"(["a"])"), {defaulted("name", into(name))}));
}

// A short array is not padded and a long one is not cut, and one bad element, such as 4.0 for an
// integer, refuses the whole.
TEST(JsonMap, FixedArraysNeedTheirExactLength) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"[1,2,3,4]", true}, {"[1,2,3]", false},     {"[1,2,3,4,5]", false},
      {"[]", false},       {"[1,2,3,4.0]", false}, {R"({"0":1})", false},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 4> out{};
    EXPECT_EQ(read_fixed_array(token(c.text), out, read_i32), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, (std::array<int32_t, 4>{1, 2, 3, 4}));
    }
  }
  std::array<std::optional<uint8_t>, 2> ccs{};
  auto cc = [](const JsonValue& v, std::optional<uint8_t>& o) {
    return read_optional(v, o, read_u8);
  };
  EXPECT_TRUE(read_fixed_array(token("[null,5]"), ccs, cc));
  EXPECT_EQ(ccs, (std::array<std::optional<uint8_t>, 2>{std::nullopt, 5}));
  EXPECT_FALSE(read_fixed_array(token("[null,\"5\"]"), ccs, cc));
}

}  // namespace
}  // namespace dobrix
