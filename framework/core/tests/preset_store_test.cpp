/*
 * Runs the preset store against real files in a temporary home folder: saving, listing, finding
 * and loading, and what happens when a write fails. The fixture points the process-wide home at
 * that folder before a store is made, and some tests place files there directly to control what a
 * listing meets. Fault and event hooks, also process-wide, make writes or folder flushes fail at a
 * chosen step. Every test leaves through a tear-down that resets them, so tests in one process do
 * not affect each other.
 */
#include "framework/core/preset_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/mint_uuid.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_paths.h"
#include "framework/core/preset_uri.h"
#include "framework/core/preset_walk.h"
#include "framework/utils/home_dir.h"
#include "framework/utils/replace_file.h"

// Outside namespace varne: the fixture is named after the suite, `PresetStore`, like the class
// under test, which these tests call `Store`.
namespace {

using Store = varne::PresetStore;
using varne::clear_home_for_tests;
using varne::DeserializedState;
using varne::fnv1a64;
using varne::mint_uuid;
using varne::parse_preset_file;
using varne::parse_preset_uri;
using varne::preset_uri;
using varne::PresetError;
using varne::PresetFile;
using varne::PresetKind;
using varne::PresetMeta;
using varne::PresetRef;
using varne::PresetUri;
using varne::SavedPreset;
using varne::serialize_state;
using varne::set_home_for_tests;
using varne::set_replace_file_fault_for_tests;
using varne::user_preset_root;
using varne::write_preset_file;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The store under test and the states written by default share this hash. A preset whose state
// carries another one counts as another plugin's and is not listed.
const std::uint64_t kHash = fnv1a64("ostl.dobrix");
// ^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$, checked by hand:
// std::regex trips g++ 12's uninitialised-use warning in the sanitizer build.
bool is_v4_uuid(std::string_view text) {
  // The length check comes first because the fixed indexes 14 and 19 below rely on it.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // One comparison refuses both a missing dash at the four dash positions and a dash anywhere
    // else.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Index 14 is the first digit of the third group, the version; index 19 is the first digit of
  // the fourth, the variant.
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator. A file that cannot be opened gives empty
  // bytes and no error, so a comparison with earlier contents fails instead of throwing.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Serializes a state with the single parameter id 1 and no custom or persisted data; tests change
// the hash to imitate another plugin.
Bytes state_of(double value, std::uint64_t hash = kHash) {
  const std::uint32_t ids[] = {1};
  const double values[] = {value};
  return serialize_state(hash, ids, values, {}, {});
}

// Writes a preset file of the given metadata (and hash) at `path`, making its folders.
void put_preset(const fs::path& path, PresetMeta meta, std::uint64_t hash = kHash) {
  fs::create_directories(path.parent_path());
  // Written with a plain stream and not through the store, so no uuid is minted and no fault or
  // event hook is involved. An existing file at the path is replaced.
  std::ofstream out(path, std::ios::binary);
  Bytes file = write_preset_file(meta, state_of(0.5, hash));
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Text joins written out: g++ 12 misreads `"literal" + std::string` under -O3 (-Wrestrict).
std::string cat(std::string_view a, std::string_view b) {
  std::string out(a);
  out += b;
  return out;
}
std::string numbered(std::string_view prefix, int n) { return cat(prefix, std::to_string(n)); }

// Keeps the order of the list, so a test can check the sorting and the contents in one comparison.
std::vector<std::string> names(const std::vector<PresetRef>& refs) {
  std::vector<std::string> out;
  for (const PresetRef& ref : refs) out.push_back(ref.name);
  return out;
}

// Gives each test its own home folder and removes it afterwards. The store's folder below it is
// not created here, so the first save has to make it.
class PresetStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes that run at the same time out
    // of each other's folders.
    home = fs::temp_directory_path() /
           cat(numbered("presets-", ::getpid()),
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have stopped before its tear-down, so leftovers are
    // removed first.
    fs::remove_all(home);
    fs::create_directories(home);
    set_home_for_tests(home.string());
    root = home / "Library/Audio/Presets/varne/Ostrel/Dobrix";
  }
  void TearDown() override {
    // These hooks outlive the test object. Clearing them here also covers a test that returned
    // early from a failed ASSERT, whose fault would otherwise hit the next test.
    set_replace_file_fault_for_tests(std::nullopt);
    varne::set_file_events_for_tests(nullptr);
    varne::set_folder_open_fault_for_tests(std::nullopt);
    clear_home_for_tests();
    fs::remove_all(home);
  }

  // A store takes its user root from the home in force when it is made, so a test that changes the
  // home does so before calling this.
  Store store() const { return Store("Ostrel", "Dobrix", kHash); }

  // Saves two parameters, ids 1 and 2, and the custom bytes "kit". Only the value of parameter 1
  // varies, so a later load shows which save it reads.
  PresetRef save(const Store& s, PresetMeta meta, double value = 0.25) {
    const std::pair<std::uint32_t, double> values[] = {{1, value}, {2, 3.0}};
    const Bytes custom = {'k', 'i', 't'};
    auto result = s.save(std::move(meta), values, custom);
    // ASSERT macros need a function that returns void, so an error is recorded as a failure and an
    // empty ref is returned; the test goes on.
    if (auto* error = std::get_if<PresetError>(&result)) {
      ADD_FAILURE() << error->display();
      return {};
    }
    return std::get<SavedPreset>(result).ref;
  }

  // The temporary folder that stands in for the user's home.
  fs::path home;
  // Where the store is expected to keep user presets of this vendor and plugin below home.
  fs::path root;
};

TEST_F(PresetStore, SavesIntoTheCategoryFolderAndReusesUuidAndPath) {
  Store s = store();
  ASSERT_EQ(s.user_root, root);
  PresetRef first = save(s, PresetMeta{.name = "My: Lead", .category = "Synth/Lead"});
  // The slash in the category becomes a dash, so it makes one folder and not two nested ones. The
  // ref still carries the category as it was typed, as checked below.
  EXPECT_EQ(first.path, root / "Synth-Lead/My- Lead.varnepreset");
  EXPECT_TRUE(is_v4_uuid(first.uuid)) << first.uuid;
  EXPECT_EQ(first.uri, cat("varne-preset://Ostrel/Dobrix/", first.uuid));
  EXPECT_EQ(first.kind, PresetKind::User);
  EXPECT_EQ(first.category, "Synth/Lead");
  struct stat st {};
  ASSERT_EQ(::stat(first.path.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::chmod(first.path.c_str(), 0600);

  // No uuid is passed here, so the store must find the earlier file by name and category and take
  // the uuid from it.
  PresetRef again = save(s, PresetMeta{.name = "My: Lead", .category = "Synth/Lead"}, 0.75);
  EXPECT_EQ(again.uuid, first.uuid);
  EXPECT_EQ(again.path, first.path);
  ASSERT_EQ(::stat(first.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a replaced file keeps its mode";
  EXPECT_EQ(s.enumerate().size(), 1u);

  auto loaded = s.load(first.uri);
  ASSERT_TRUE(std::holds_alternative<DeserializedState>(loaded));
  const auto& state = std::get<DeserializedState>(loaded);
  // 0.75 is the value of the second save, so the file was really replaced and not just left in
  // place.
  EXPECT_EQ(state.params, (std::vector<std::pair<std::uint32_t, double>>{{1, 0.75}, {2, 3.0}}));
  EXPECT_EQ(state.custom, (Bytes{'k', 'i', 't'}));
  EXPECT_TRUE(state.persist.empty());
}

// "A:B", "A/B" and "A\B" all clean to "A-B". Since the name stored in a file decides whether it is
// the same preset, later ones take " 2" and " 3" and do not overwrite the first.
TEST_F(PresetStore, NewNameThatMapsToATakenFileGetsANumber) {
  Store s = store();
  PresetRef colon = save(s, PresetMeta{.name = "A:B", .category = "C"});
  const Bytes before = read_file(colon.path);
  PresetRef slash = save(s, PresetMeta{.name = "A/B", .category = "C"});
  EXPECT_EQ(read_file(colon.path), before);
  EXPECT_EQ(slash.path, root / "C/A-B 2.varnepreset");
  PresetRef third = save(s, PresetMeta{.name = "A\\B", .category = "C"});
  EXPECT_EQ(third.path, root / "C/A-B 3.varnepreset");
  std::vector<PresetRef> list = s.enumerate();
  // The order is that of the stored names by character code: slash, then colon, then backslash.
  // The numbered file names play no part.
  EXPECT_EQ(names(list), (std::vector<std::string>{"A/B", "A:B", "A\\B"}));
  EXPECT_NE(colon.uuid, slash.uuid);
  EXPECT_NE(slash.uuid, third.uuid);
}

TEST_F(PresetStore, FailedWriteLeavesTheOldFileWhole) {
  Store s = store();
  PresetRef saved = save(s, PresetMeta{.name = "Keep"});
  const Bytes before = read_file(saved.path);
  // Set after the first save, so there is an old file to protect, and cleared right after the
  // second so that nothing else here can fail by it.
  set_replace_file_fault_for_tests(std::size_t(10));
  auto result = s.save(PresetMeta{.name = "Keep", .comment = "a longer text than before"}, {}, {});
  set_replace_file_fault_for_tests(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<PresetError>(result));
  EXPECT_EQ(std::get<PresetError>(result).kind, PresetError::Kind::Io);
  // rfind with position 0 matches at the start alone, so this tests the prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(std::get<PresetError>(result).display().rfind("preset io: ", 0), 0u);
  EXPECT_EQ(read_file(saved.path), before);
  std::vector<fs::path> left;
  // The preset has no category, so its file lies directly in the root, where a leftover temporary
  // file would show up as a second entry.
  for (const auto& entry : fs::directory_iterator(root)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"Keep.varnepreset"}) << "no temporary file remains";
}

// Flushes of folders fail once a file has been renamed into place.
void fail_flushes_after_a_rename(std::string_view what, const fs::path&) {
  // The fault is set from inside the save, on the rename event, so whatever happens before the
  // rename works normally. It stays set until the test clears it.
  if (what == "rename") varne::set_folder_open_fault_for_tests(EIO);
}

// A preset file renamed into place is the preset, also when its folder cannot be flushed after:
// the save gives it with the flush's error, and a uuid written back is the listed one.
TEST_F(PresetStore, AFileInPlaceWhoseFolderCannotBeFlushedIsSaved) {
  Store s = store();
  varne::set_file_events_for_tests(&fail_flushes_after_a_rename);
  auto result = s.save(PresetMeta{.name = "Kept"}, {}, {});
  // Clears the fault but leaves the event hook in place, so the next rename sets the fault again.
  varne::set_folder_open_fault_for_tests(std::nullopt);
  const auto* saved = std::get_if<SavedPreset>(&result);
  ASSERT_TRUE(saved);
  // The error travels inside a successful result: the caller gets the ref and learns that the
  // folder was not flushed.
  EXPECT_EQ(saved->unflushed, std::errc::io_error);
  EXPECT_EQ(saved->ref.path, root / "Kept.varnepreset");
  EXPECT_EQ(s.find("Kept")->uuid, saved->ref.uuid);

  // This file has no uuid, so the lookup has to mint one and rewrite the file, which runs into the
  // same failing flush after its rename.
  put_preset(root / "fresh.varnepreset", PresetMeta{.name = "fresh"});
  std::optional<PresetRef> fresh = s.find("fresh");
  varne::set_folder_open_fault_for_tests(std::nullopt);
  varne::set_file_events_for_tests(nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(is_v4_uuid(fresh->uuid)) << fresh->uuid;
  // Reads the file again to prove that the uuid handed out is the one on disk; otherwise the next
  // listing would give another.
  EXPECT_EQ(parse_preset_file(read_file(fresh->path))->meta.uuid, fresh->uuid);
}

TEST_F(PresetStore, SaveErrors) {
  // The slash and the colon turn into a dash, and spaces, dots and dashes are cut from the ends,
  // so nothing is left for a file name.
  auto empty = store().save(PresetMeta{.name = " ./: "}, {}, {});
  ASSERT_TRUE(std::holds_alternative<PresetError>(empty));
  EXPECT_EQ(std::get<PresetError>(empty).display(), "preset name is empty");

  // The store in the next statement is made after this and so has no user root to save into.
  set_home_for_tests(std::nullopt);
  auto no_home = store().save(PresetMeta{.name = "x"}, {}, {});
  ASSERT_TRUE(std::holds_alternative<PresetError>(no_home));
  EXPECT_EQ(std::get<PresetError>(no_home).display(),
            "user preset directory could not be resolved");
  EXPECT_EQ(PresetError{PresetError::Kind::NotFound}.display(), "preset not found");
  EXPECT_EQ(PresetError{PresetError::Kind::BadState}.display(),
            "preset state is malformed or from another plugin");
}

TEST_F(PresetStore, UserRootNeedsAnAbsoluteHome) {
  struct Case {
    std::optional<std::string> home;
    std::optional<std::string_view> override_dir;
    std::optional<fs::path> expected;
  };
  // An override takes the place of "varne/Ostrel/Dobrix" below this folder; it does not replace
  // the folder itself.
  const fs::path presets = home / "Library/Audio/Presets";
  // An override is split at slashes and backslashes, and its parts are trimmed and cleaned; empty
  // and "." parts fall away, so "/x//./y " becomes "x/y". A ".." part discards the whole override,
  // and so does having no part left, and both fall back to the default folder. A home that is
  // unset, empty or relative gives no root at all.
  const std::vector<Case> cases = {
      {home.string(), std::nullopt, presets / "varne/Ostrel/Dobrix"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"relative/home", std::nullopt, std::nullopt},
      {home.string(), "a/../b", presets / "varne/Ostrel/Dobrix"},
      {home.string(), "/x//./y ", presets / "x/y"},
      {home.string(), "\\ My:Co \\ . \\", presets / "My-Co"},
      {home.string(), "/ . /", presets / "varne/Ostrel/Dobrix"},
  };
  for (const Case& c : cases) {
    set_home_for_tests(c.home);
    EXPECT_EQ(user_preset_root("Ostrel", "Dobrix", c.override_dir), c.expected)
        << c.home.value_or("(unset)") << " " << c.override_dir.value_or("(none)");
  }
}

TEST_F(PresetStore, WithoutHomeListsOnlyFactoryPresets) {
  // This file exists on disk, so its absence from the list shows that the unset home, and not an
  // empty folder, keeps it out.
  put_preset(root / "user.varnepreset", PresetMeta{.uuid = "u", .name = "user"});
  const fs::path factory = home / "factory";
  put_preset(factory / "f.varnepreset", PresetMeta{.uuid = "f", .name = "factory"});
  set_home_for_tests(std::nullopt);
  Store s = store();
  EXPECT_EQ(s.user_root, std::nullopt);
  s.factory_root = factory;
  std::vector<PresetRef> list = s.enumerate();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, PresetKind::Factory);
}

// Factory presets come first, then the user's, then packs. Within the user's, "b" has no category
// and leads, followed by "c" in category A and "a" in category Z, so category outranks name.
TEST_F(PresetStore, ListsInKindCategoryNameOrder) {
  put_preset(root / "b.varnepreset", PresetMeta{.uuid = "1", .name = "b"});
  put_preset(root / "a.varnepreset", PresetMeta{.uuid = "2", .name = "a", .category = "Z"});
  put_preset(root / "c.varnepreset", PresetMeta{.uuid = "3", .name = "c", .category = "A"});
  put_preset(root / "packs/p.varnepreset", PresetMeta{.uuid = "4", .name = "p"});
  const fs::path factory = home / "factory";
  put_preset(factory / "f.varnepreset", PresetMeta{.uuid = "5", .name = "f"});
  // Shares uuid 2 with the user preset "a", so just one of the two may appear.
  put_preset(factory / "shadowed.varnepreset", PresetMeta{.uuid = "2", .name = "shadowed"});
  Store s = store();
  s.factory_root = factory;
  std::vector<PresetRef> list = s.enumerate();
  EXPECT_EQ(names(list), (std::vector<std::string>{"f", "b", "c", "a", "p"}))
      << "the user preset shadows the factory one of the same uuid";
}

// A category in the metadata wins over the folder, as "own" shows. Otherwise the folder's name is
// used, and a file directly in the root has none. Below "packs" the kind becomes Pack, and a file
// loose in that folder takes "packs" itself as its category.
TEST_F(PresetStore, CategoriesComeFromFolders) {
  put_preset(root / "top.varnepreset", PresetMeta{.uuid = "1", .name = "top"});
  put_preset(root / "Drums/kick.varnepreset", PresetMeta{.uuid = "2", .name = "kick"});
  put_preset(root / "packs/Vintage/old.varnepreset", PresetMeta{.uuid = "3", .name = "old"});
  put_preset(root / "packs/loose.varnepreset", PresetMeta{.uuid = "4", .name = "loose"});
  put_preset(root / "Drums/own.varnepreset",
             PresetMeta{.uuid = "5", .name = "own", .category = "Mine"});
  struct Expected {
    std::optional<std::string> category;
    PresetKind kind;
  };
  const std::map<std::string, Expected> expected = {
      {"top", {std::nullopt, PresetKind::User}}, {"kick", {"Drums", PresetKind::User}},
      {"own", {"Mine", PresetKind::User}},       {"old", {"Vintage", PresetKind::Pack}},
      {"loose", {"packs", PresetKind::Pack}},
  };
  std::vector<PresetRef> list = store().enumerate();
  ASSERT_EQ(list.size(), expected.size());
  for (const PresetRef& ref : list) {
    // A preset name that is not in the table makes at() throw, which fails the test.
    const Expected& e = expected.at(ref.name);
    EXPECT_EQ(ref.category, e.category) << ref.name;
    EXPECT_EQ(ref.kind, e.kind) << ref.name;
  }
}

TEST_F(PresetStore, SkipsWhatIsNotItsPresetFile) {
  fs::path deep = root;
  for (int level = 1; level <= 7; ++level) {
    // The path grows by one folder per turn, so level 7 lies at d1/d2/d3/d4/d5/d6/d7.
    deep /= numbered("d", level);
    put_preset(deep / "p.varnepreset",
               PresetMeta{.uuid = std::to_string(level), .name = numbered("level ", level)});
  }
  // A well-formed preset of this extension, refused just for the hash 42 in its state.
  put_preset(root / "other.varnepreset", PresetMeta{.uuid = "x", .name = "other"}, 42);
  put_preset(root / "wrong.VARNEPRESET", PresetMeta{.uuid = "y", .name = "wrong case"});
  put_preset(root / "old.varnepreset.bak", PresetMeta{.uuid = "z", .name = "backup"});
  // The temporary stream closes the file at the end of the statement, so the text is on disk
  // before the listing.
  std::ofstream(root / "junk.varnepreset") << "not a preset";
  // Opening a FIFO for reading normally blocks until a writer appears, so a walk that opened this
  // by its name alone would hang.
  ASSERT_EQ(::mkfifo((root / "fifo.varnepreset").c_str(), 0644), 0);
  fs::create_directories(root / "folder.varnepreset");

  std::vector<PresetRef> list = store().enumerate();
  std::vector<std::string> expected;
  for (int level = 1; level <= 6; ++level) expected.push_back(numbered("level ", level));
  std::vector<std::string> got = names(list);
  // Sorted so that the check is about which files were read and not about their order.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected) << "6 levels down are read, 7 are not";
}

TEST_F(PresetStore, WritesMissingUuidsIntoUserFilesOnly) {
  put_preset(root / "fresh.varnepreset", PresetMeta{.name = "fresh", .comment = "kept"});
  const fs::path factory = home / "factory";
  put_preset(factory / "bare.varnepreset", PresetMeta{.name = "bare"});
  const Bytes factory_before = read_file(factory / "bare.varnepreset");
  // Taken before the listing, because the listing rewrites this file to add its uuid.
  const Bytes state_before = parse_preset_file(read_file(root / "fresh.varnepreset"))->state;

  Store s = store();
  s.factory_root = factory;
  std::vector<PresetRef> list = s.enumerate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "bare");
  // A factory preset without a uuid is still listed, with an empty one, and its file keeps the
  // same bytes.
  EXPECT_EQ(list[0].uuid, "");
  EXPECT_EQ(read_file(factory / "bare.varnepreset"), factory_before);

  const PresetRef& fresh = list[1];
  EXPECT_TRUE(is_v4_uuid(fresh.uuid)) << fresh.uuid;
  EXPECT_EQ(fresh.uri, cat("varne-preset://Ostrel/Dobrix/", fresh.uuid));
  std::optional<PresetFile> rewritten = parse_preset_file(read_file(fresh.path));
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->meta.uuid, fresh.uuid);
  EXPECT_EQ(rewritten->meta.comment, "kept");
  // Adding the uuid rewrites the whole file, so the comment and the state must be carried over
  // from the old one.
  EXPECT_EQ(rewritten->state, state_before);
  EXPECT_EQ(s.enumerate()[1].uuid, fresh.uuid) << "minted once";
}

TEST_F(PresetStore, FindsByUriUuidOrName) {
  put_preset(root / "one.varnepreset", PresetMeta{.uuid = "u-1", .name = "One"});
  // The uuid of this preset is deliberately the name of the other, so the key "One" fits both and
  // shows which match comes first.
  put_preset(root / "two.varnepreset", PresetMeta{.uuid = "One", .name = "Two"});
  Store s = store();
  struct Case {
    std::string key;
    std::optional<std::string> name;
  };
  // A URI must fit the store's vendor and plugin too: the one for "Other" finds nothing although
  // its uuid u-1 exists. The empty key matches no preset.
  const std::vector<Case> cases = {
      {"varne-preset://Ostrel/Dobrix/u-1", "One"},
      {"varne-preset://Other/Dobrix/u-1", std::nullopt},
      {"varne-preset://Ostrel/Dobrix/missing", std::nullopt},
      {"u-1", "One"},
      {"One", "Two"},  // a uuid match comes before a name match
      {"Two", "Two"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<PresetRef> found = s.find(c.key);
    EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.name) << c.key;
  }
  auto missing = s.load("nothing");
  ASSERT_TRUE(std::holds_alternative<PresetError>(missing));
  EXPECT_EQ(std::get<PresetError>(missing).kind, PresetError::Kind::NotFound);
}

TEST_F(PresetStore, UriRoundTrip) {
  // Vendor and plugin are cleaned like file names, so a slash in them cannot shift the parts of
  // the URI. The uuid is appended as it is.
  EXPECT_EQ(preset_uri("Os: trel", "Dob/rix", "a/b"), "varne-preset://Os- trel/Dob-rix/a/b");
  struct Case {
    std::string text;
    std::optional<PresetUri> expected;
  };
  // Vendor and plugin end at the first two slashes and the rest is the uuid, slashes included, so
  // "v/p/a/b" gives "a/b". An empty or absent part makes the text no preset URI.
  const std::vector<Case> cases = {
      {"varne-preset://v/p/a/b", PresetUri{"v", "p", "a/b"}},
      {"varne-preset://v/p/u", PresetUri{"v", "p", "u"}},
      {"varne-preset://v/p/", std::nullopt},
      {"varne-preset://v//u", std::nullopt},
      {"varne-preset:///p/u", std::nullopt},
      {"varne-preset://v", std::nullopt},
      {"other://v/p/u", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_preset_uri(c.text), c.expected) << c.text;
}

TEST_F(PresetStore, MintedUuidsAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string uuid = mint_uuid();
    EXPECT_TRUE(is_v4_uuid(uuid)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
  // Tests the checker itself: the first has version 1, the second the variant digit c, and the
  // third an upper-case E.
  for (std::string_view bad :
       {"123e4567-e89b-12d3-a456-426614174000", "123e4567-e89b-42d3-c456-426614174000",
        "123E4567-e89b-42d3-a456-426614174000"}) {
    EXPECT_FALSE(is_v4_uuid(bad)) << bad;
  }
}

}  // namespace
