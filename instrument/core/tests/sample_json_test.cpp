/*
 * Checks how a stored sample value turns into a shared Sample or into no sample. Each text goes
 * through read_json and de_sample, and the outcome is compared with a table row that says whether
 * it reads and what it holds. The later tests call path_file_name, derived_sample_name and
 * sample_from_json directly, so the naming rule and the conversion are also checked without JSON
 * text.
 */
#include "instrument/core/sample_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "instrument/core/json_read.h"
#include "instrument/core/path_file_name.h"

namespace dobrix {
namespace {

// The defaults let a row give only name and path; rate 0 and empty frames are then still compared.
struct Expected {
  std::string name;
  std::string path;
  float rate = 0;
  std::vector<float> frames{};
};

// What de_sample makes of the value text: nothing when the document fails, else the sample or
// a null sample.
std::optional<std::shared_ptr<const Sample>> read_sample(const std::string& value) {
  std::optional<JsonValue> doc = read_json(value);
  if (!doc) return std::nullopt;
  // Starts as a real sample, so a null result shows that de_sample stored null and did not just
  // leave the pointer alone.
  std::shared_ptr<const Sample> out =
      std::make_shared<const Sample>("old", "old", 1.0f, std::vector<float>{});
  if (!de_sample(*doc, out)) return std::nullopt;
  return out;
}

TEST(SampleJson, ReadsNullPathAndLegacyForms) {
  struct Case {
    std::string value;
    bool reads;
    std::optional<Expected> sample;
  };
  // A name or a rate alone gives a null sample; a path or some frames make a real one. Unknown
  // keys are skipped, but a repeated key or a wrong type fails the read. Frames too large for a
  // float, such as 1e400, become 0.
  const std::vector<Case> cases = {
      {"null", true, std::nullopt},
      {R"("")", true, std::nullopt},
      {R"("drums/kick.wav")", true, Expected{"kick.wav", "drums/kick.wav"}},
      {R"("/")", true, Expected{"wave", "/"}},
      {R"("drums/..")", true, Expected{"wave", "drums/.."}},
      {R"({"name":"","path":"","frames":[],"rate":44100})", true, std::nullopt},
      {R"({"rate":48000})", true, std::nullopt},
      {R"({"name":"hit"})", true, std::nullopt},
      {R"({"frames":[0.5,-0.5]})", true, Expected{"wave", "", 0, {0.5f, -0.5f}}},
      {R"({"name":"hit","rate":48000,"frames":[0.1]})", true, Expected{"hit", "", 48000, {0.1f}}},
      {R"({"name":"","path":"dir/x.wav","rate":44100.5})", true,
       Expected{"x.wav", "dir/x.wav", 44100.5f}},
      {R"({"path":"a/b.wav","extra":{"x":[1]},"frames":[1,-2,1e400,-1e400,0.25]})", true,
       Expected{"b.wav", "a/b.wav", 0, {1.0f, -2.0f, 0.0f, 0.0f, 0.25f}}},
      {R"({"name":null})", false, std::nullopt},
      {R"({"path":null})", false, std::nullopt},
      {R"({"rate":"48000","path":"x"})", false, std::nullopt},
      {R"({"frames":[1,"x"]})", false, std::nullopt},
      {R"({"frames":{}})", false, std::nullopt},
      {R"({"path":"a","path":"b"})", false, std::nullopt},
      {R"(["hit","a.wav",0,[]])", false, std::nullopt},
      {"42", false, std::nullopt},
      {"[1,2]", false, std::nullopt},
      {"true", false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::shared_ptr<const Sample>> got = read_sample(c.value);
    // Both checks must stop the test on a mismatch, because the lines after them dereference the
    // results.
    ASSERT_EQ(got.has_value(), c.reads) << c.value;
    if (!got) continue;
    ASSERT_EQ(*got != nullptr, c.sample.has_value()) << c.value;
    if (!*got) continue;
    const Sample& s = **got;
    EXPECT_EQ(s.name, c.sample->name) << c.value;
    EXPECT_EQ(s.path, c.sample->path) << c.value;
    EXPECT_EQ(s.rate, c.sample->rate) << c.value;
    EXPECT_EQ(s.frames, c.sample->frames) << c.value;
  }
}

TEST(SampleJson, FileNameOfPathUsesOnlySlashes) {
  struct Case {
    std::string path;
    std::optional<std::string> file_name;
  };
  // Trailing slashes and "." parts are dropped before the last part is taken, so "a/./." gives
  // "a". A path ending in ".." has no file name, and a backslash is an ordinary character.
  const std::vector<Case> cases = {
      {"drums/kick.wav/", "kick.wav"},
      {"drums/kick.wav//", "kick.wav"},
      {"a/.", "a"},
      {"a/./.", "a"},
      {"a/..", std::nullopt},
      {"..", std::nullopt},
      {"/", std::nullopt},
      {"//", std::nullopt},
      {".", std::nullopt},
      {"./.", std::nullopt},
      {"", std::nullopt},
      {"kick.wav", "kick.wav"},
      {"/a/b/c.wav", "c.wav"},
      {"./x", "x"},
      {"a/../b", "b"},
      {"...", "..."},
      {"a\\b.wav", "a\\b.wav"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> got = path_file_name(c.path);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.file_name)
        << c.path;
    EXPECT_EQ(derived_sample_name(c.path), c.file_name.value_or("wave")) << c.path;
  }
}

TEST(SampleJson, ConvertsReadFormsDirectly) {
  EXPECT_EQ(sample_from_json({std::string()}), nullptr);
  // One frame is enough to make a sample, and its rate passes through unchanged.
  std::shared_ptr<const Sample> s =
      sample_from_json({SampleJson::Legacy{"", "", 22050.0f, {0.25f}}});
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, Sample("wave", "", 22050.0f, {0.25f}));
}

}  // namespace
}  // namespace dobrix
