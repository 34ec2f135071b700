// What reading a document holds in memory: in proportion to the document, whatever its shape.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/json_read.h"
#include "instrument/core/patch.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

constexpr std::size_t kDocumentBytes = 4 << 20;

// `open`, then `item` repeated with commas until the text is about kDocumentBytes, then `close`.
std::string repeated(const std::string& open, const std::string& item, const std::string& close) {
  std::string text = open;
  text.reserve(kDocumentBytes + item.size() + close.size() + 1);
  while (text.size() < kDocumentBytes) {
    if (text.size() > open.size()) text += ',';
    text += item;
  }
  return text + close;
}

// Nesting as deep as a document may go, repeated.
std::string deep_item() { return std::string(127, '[') + "0" + std::string(127, ']'); }

// One object of many members; keys must differ, as a document may not repeat one.
std::string many_keys() {
  std::string text = "{";
  for (std::size_t i = 0; text.size() < kDocumentBytes; ++i) {
    if (i) text += ',';
    text += "\"" + std::to_string(i) + "\":0";
  }
  return text + "}";
}

// A kit whose unknown member holds a large array, which the kit reader skips.
std::string kit_with_unknown_member() {
  Patch kit;
  for (int i = 0; i < kSounds; ++i) kit.sounds[std::size_t(i)] = Sound::blank(i);
  std::string text = Patch::to_json(kit);
  text.pop_back();
  return repeated(text + ",\"unknown\":[", "0", "]}");
}

TEST(JsonReadMemory, PeakIsInProportionToTheDocument) {
  struct Case {
    const char* shape;
    std::string text;
    bool kit = false;
  };
  const std::vector<Case> cases = {
      {"zeros", repeated("[", "0", "]")},
      {"empty arrays", repeated("[", "[]", "]")},
      {"empty objects", repeated("[", "{}", "]")},
      {"small objects", repeated("[", R"({"a":1})", "]")},
      {"many keys", many_keys()},
      {"deep nesting", repeated("[", deep_item(), "]")},
      {"floats", repeated("[", "-0.123456789e-5", "]")},
      {"long string", "[\"" + std::string(kDocumentBytes, 'x') + "\"]"},
      {"escaped string", "[\"" + repeated("", "\\u00e9", "") + "\"]"},
      {"kit with a large unknown member", kit_with_unknown_member(), true},
  };
  for (const Case& c : cases) {
    const std::string& text = c.text;
    testing::AllocCounter counter;
    bool read = c.kit ? Patch::from_json(text).has_value() : read_json_doc(text).has_value();
    const std::ptrdiff_t peak = counter.peak_bytes();
    EXPECT_TRUE(read) << c.shape;
    EXPECT_LE(peak, std::ptrdiff_t(10 * text.size() + (64 << 10)))
        << c.shape << ": " << peak / double(text.size()) << " times the document";
  }
}

// The cap, lowered for the test: a document whose tree would pass it is refused with the reader's
// error before anything near the cap is held, and one just within it reads.
TEST(JsonReadMemory, DocumentsPastTheCapAreRefusedBeforeTheyGrow) {
  const std::string zeros = repeated("[", "0", "]");
  const std::size_t values = zeros.size() / 2;
  const std::size_t tree = (values + 1) * JsonDoc::kNodeBytes + values;
  struct Case {
    std::string text;
    std::size_t cap;
    bool read;
  };
  const std::vector<Case> cases = {
      {zeros, tree, true},
      {zeros, tree - 1, false},
      {zeros, tree / 4, false},
      {"[\"" + std::string(1000, 'x') + "\"]", 1000 + 2 * JsonDoc::kNodeBytes, true},
      {"[\"" + std::string(1000, 'x') + "\"]", 999 + 2 * JsonDoc::kNodeBytes, false},
  };
  for (const Case& c : cases) {
    std::string error;
    testing::AllocCounter counter;
    const bool read = read_json_doc(c.text, &error, c.cap).has_value();
    const std::ptrdiff_t peak = counter.peak_bytes();
    EXPECT_EQ(read, c.read) << c.text.size() << " bytes, cap " << c.cap;
    if (!c.read) {
      EXPECT_NE(error.find("too large"), std::string::npos) << error;
      EXPECT_LT(peak, std::ptrdiff_t(64 << 10)) << error;
    }
  }
}

}  // namespace
}  // namespace dobrix
