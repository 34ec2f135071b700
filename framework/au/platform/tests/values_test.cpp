// Shared values, their binary file form, MIDI packet lists and event listeners.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/au/platform/vau_platform.h"

namespace {

// Checks shared values, their binary form, MIDI packet lists, listeners and the shared allocator
// through their public calls. A created value starts with a count of one, which its creator must
// release. Arrays and dictionaries take references of their own, while raw arrays take none, and
// values looked up in a container are borrowed. The listener list and the block counter belong to
// the whole process, so tests remove what they add or compare with an earlier reading.
TEST(AuPlat, CountsFollowCreateCopyAndGet) {
  vcf_ref name = vcf_string_create_c("name");
  vcf_ref value = vcf_number_create_i32(7);
  vcf_ref dictionary = vcf_dictionary_create();
  struct Step {
    const char* what;
    long name_count;
    long value_count;
  };
  std::vector<Step> seen;
  // Only records the counts; they are compared at the end, so one mismatch does not stop the later
  // steps.
  auto look = [&](const char* what) {
    seen.push_back({what, vcf_retain_count(name), vcf_retain_count(value)});
  };
  look("created");
  vcf_dictionary_set(dictionary, name, value);
  look("set");
  // The result is borrowed: the count stays at 2, and there is nothing to release.
  EXPECT_EQ(vcf_dictionary_get(dictionary, "name"), value);
  look("got");
  vcf_ref array = vcf_array_create(&value, 1);
  look("in an array");
  vcf_release(array);
  look("array released");
  vcf_release(dictionary);
  look("dictionary released");
  EXPECT_EQ(vcf_retain(nullptr), nullptr);
  vcf_release(nullptr);
  look("null ignored");

  // The value peaks at 3, with one reference each for the test, the dictionary and the array. The
  // key is retained by the dictionary too, so `name` rises to 2.
  const std::vector<Step> expected = {{"created", 1, 1},       {"set", 2, 2},
                                      {"got", 2, 2},           {"in an array", 2, 3},
                                      {"array released", 2, 2}, {"dictionary released", 1, 1},
                                      {"null ignored", 1, 1}};
  // Fatal on a mismatch, because the loop indexes `expected` by the size of `seen`.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name_count, expected[i].name_count) << expected[i].what;
    EXPECT_EQ(seen[i].value_count, expected[i].value_count) << expected[i].what;
  }
  vcf_release(name);
  vcf_release(value);
}

TEST(AuPlat, RawArraysDoNotRetain) {
  vcf_ref item = vcf_string_create_c("preset");
  // The same pointer twice still adds nothing to the item's count, so the item has to outlive the
  // array.
  const void* items[] = {item, item};
  vcf_ref raw = vcf_array_create_raw(items, 2);
  EXPECT_EQ(vcf_retain_count(item), 1);
  EXPECT_EQ(vcf_array_count(raw), 2u);
  EXPECT_EQ(vcf_array_at(raw, 1), item);
  // An index equal to the count is already out of range and gives null.
  EXPECT_EQ(vcf_array_at(raw, 2), nullptr);
  vcf_release(raw);
  EXPECT_EQ(vcf_retain_count(item), 1);
  // Plain pointers have no file form.
  EXPECT_EQ(vcf_binary_write(raw = vcf_array_create_raw(items, 1)), nullptr);
  // `raw` was reassigned inside the check above, so this releases the second array; the first is
  // already gone.
  vcf_release(raw);
  vcf_release(item);
}

TEST(AuPlat, StringsMustBeUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The refused cases are a byte that never occurs in UTF-8, a two-byte sequence cut after its
  // first byte, and an encoded surrogate (U+D800).
  const std::vector<Case> cases = {
      {"", true},           {"Untitled", true},  {"\xc3\xa9t\xc3\xa9", true},
      {"\xff", false},      {"a\xc3", false},    {"\xed\xa0\x80", false},
  };
  for (const auto& c : cases) {
    vcf_ref s = vcf_string_create(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(s != nullptr, c.valid) << c.bytes;
    if (s) {
      EXPECT_EQ(std::string(vcf_string_utf8(s), vcf_string_length(s)), c.bytes);
    }
    // Also runs for the refused strings, as releasing null does nothing.
    vcf_release(s);
  }
}

TEST(AuPlat, DictionaryKeysAreWholeTexts) {
  vcf_ref dictionary = vcf_dictionary_create();
  // The length is passed separately so that a key can contain a zero byte. The dictionary holds
  // its own references, so both local ones are released here.
  auto put = [&](const char* key, std::size_t length, std::int32_t number) {
    vcf_ref k = vcf_string_create(key, length);
    vcf_ref v = vcf_number_create_i32(number);
    EXPECT_TRUE(vcf_dictionary_set(dictionary, k, v));
    vcf_release(k);
    vcf_release(v);
  };
  auto number_at = [&](const char* key) {
    std::int32_t n = -1;
    vcf_number_get_i32(vcf_dictionary_get(dictionary, key), &n);
    return n;
  };
  put("a", 1, 1);
  put("a\0b", 3, 2);  // a different key from "a", not a second write to it
  put("b", 1, 3);
  put("a", 1, 4);  // a new value in the first place
  // Four writes give three entries, because the second write to "a" replaces its value.
  EXPECT_EQ(vcf_dictionary_count(dictionary), 3u);
  EXPECT_EQ(number_at("a"), 4);
  EXPECT_EQ(number_at("b"), 3);
  EXPECT_EQ(vcf_dictionary_get(dictionary, "c"), nullptr);
  vcf_ref key = nullptr;
  vcf_ref value = nullptr;
  // "a" was written first and keeps index 0 after the replacement, so this entry pairs "a" with 4.
  ASSERT_TRUE(vcf_dictionary_entry(dictionary, 0, &key, &value));
  EXPECT_STREQ(vcf_string_utf8(key), "a");
  std::int32_t first = 0;
  EXPECT_TRUE(vcf_number_get_i32(value, &first));
  EXPECT_EQ(first, 4);
  // `key` and `value` were borrowed from the dictionary, so they are not released and must not be
  // used after this.
  vcf_release(dictionary);
}

TEST(AuPlat, DictionarySurvivesTheFileRoundTrip) {
  // Contains zero bytes and 0xFF, so the data survives only if it is stored by length and not as
  // text.
  const std::uint8_t state[] = {'O', 'A', 'S', 'T', 0, 1, 0xFF};
  vcf_ref dictionary = vcf_dictionary_create();
  // Takes over the caller's reference to `value`, so the calls below can pass a newly created
  // value without keeping it.
  auto put = [&](const char* key, vcf_ref value) {
    vcf_ref k = vcf_string_create_c(key);
    vcf_dictionary_set(dictionary, k, value);
    vcf_release(k);
    vcf_release(value);
  };
  put("type", vcf_number_create_i32(0x61756D75));
  put("version", vcf_number_create_i32(-65536));
  put("rate", vcf_number_create_f64(44100.5));
  put("name", vcf_string_create_c("Untitled"));
  put("varne_state", vcf_data_create(state, sizeof state));
  put("where", vcf_url_create_folder("/a/b", 4));
  // The array takes its own references, so the two elements are released separately once it has
  // been made; `put` releases the array itself.
  vcf_ref two[] = {vcf_string_create_c("x"), vcf_number_create_i32(2)};
  put("list", vcf_array_create(two, 2));
  vcf_release(two[0]);
  vcf_release(two[1]);

  vcf_ref file = vcf_binary_write(dictionary);
  ASSERT_NE(file, nullptr);
  // The file is itself a data value, and it stays alive because the truncation loop below reads it
  // again.
  vcf_ref back = vcf_binary_read(vcf_data_bytes(file), vcf_data_length(file));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(vcf_dictionary_count(back), 7u);
  int32_t type = 0;
  EXPECT_TRUE(vcf_number_get_i32(vcf_dictionary_get(back, "type"), &type));
  EXPECT_EQ(type, 0x61756D75);
  int32_t version = 0;
  EXPECT_TRUE(vcf_number_get_i32(vcf_dictionary_get(back, "version"), &version));
  EXPECT_EQ(version, -65536);
  double rate = 0;
  EXPECT_TRUE(vcf_number_get_f64(vcf_dictionary_get(back, "rate"), &rate));
  // 44100.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(rate, 44100.5);
  EXPECT_STREQ(vcf_string_utf8(vcf_dictionary_get(back, "name")), "Untitled");
  vcf_ref data = vcf_dictionary_get(back, "varne_state");
  ASSERT_EQ(vcf_data_length(data), sizeof state);
  EXPECT_EQ(std::memcmp(vcf_data_bytes(data), state, sizeof state), 0);
  EXPECT_STREQ(vcf_url_path(vcf_dictionary_get(back, "where")), "/a/b");
  vcf_ref list = vcf_dictionary_get(back, "list");
  ASSERT_EQ(vcf_array_count(list), 2u);
  EXPECT_STREQ(vcf_string_utf8(static_cast<vcf_ref>(vcf_array_at(list, 0))), "x");

  // Every cut of the file is refused rather than misread.
  for (std::size_t n = 0; n < vcf_data_length(file); ++n) {
    // `n` runs from 0 to one byte less than the whole file, whose full length was read
    // successfully above.
    vcf_ref cut = vcf_binary_read(vcf_data_bytes(file), n);
    EXPECT_EQ(cut, nullptr) << n;
    // Does nothing for the expected null, and avoids a leak if a cut is wrongly accepted.
    vcf_release(cut);
  }
  vcf_release(back);
  vcf_release(file);
  vcf_release(dictionary);
}

TEST(AuPlat, PacketListRefusesAnAddWhenFull) {
  // Room for the header, the note (16 bytes) and the message (24), not for a second note.
  alignas(8) std::uint8_t storage[56] = {};
  // The storage is aligned to 8 bytes, matching the step to which packet spans are rounded.
  auto* list = reinterpret_cast<vau_midi_packet_list*>(storage);
  vau_midi_packet* at = vau_midi_packet_list_init(list);
  const std::uint8_t note[] = {0x90, 60, 100};
  const std::uint8_t sysex[] = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7};
  // Each add returns the place for the next packet, which has to be passed to the following add.
  at = vau_midi_packet_list_add(list, sizeof storage, at, 5, 3, note);
  ASSERT_NE(at, nullptr);
  at = vau_midi_packet_list_add(list, sizeof storage, at, 9, sizeof sysex, sysex);
  ASSERT_NE(at, nullptr);
  // The two packets take 16 + 24 = 40 bytes after the list's header, and the rest is too small. A
  // refused add returns before it writes anything, so the count stays at 2.
  EXPECT_EQ(vau_midi_packet_list_add(list, sizeof storage, at, 10, 3, note), nullptr);
  ASSERT_EQ(list->count, 2u);

  const vau_midi_packet* p = &list->packets[0];
  EXPECT_EQ(p->time, 5u);
  EXPECT_EQ(p->length, 3u);
  EXPECT_EQ(std::memcmp(p->data, note, 3), 0);
  // Steps by the same rounded span that the add used: 16 bytes for a length of 3.
  p = vau_midi_packet_next(p);
  EXPECT_EQ(p->time, 9u);
  ASSERT_EQ(p->length, sizeof sysex);
  // Finds the data by its offset from the packet's start, the same place to which the add copied
  // it.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p) + offsetof(vau_midi_packet, data);
  EXPECT_EQ(std::memcmp(bytes, sysex, sizeof sysex), 0);
}

struct Heard {
  std::vector<vau_event> events;
};

// Copies the event, since the pointer refers to the notifier's own object.
void hear(void* user, const vau_event* event) {
  static_cast<Heard*>(user)->events.push_back(*event);
}

TEST(AuPlat, ARemovedListenerGetsNothing) {
  Heard kept;
  Heard removed;
  // A listener is identified by its function and user pointer together, so `hear` with two
  // different users makes two entries.
  vau_listener_add(hear, &kept);
  vau_listener_add(hear, &removed);
  vau_listener_add(hear, &kept);  // once only
  const vau_event begin{VAU_EVENT_BEGIN_GESTURE, nullptr, 42, VAU_SCOPE_GLOBAL, 0};
  vau_event_notify(&begin);
  // Removes only the pair with this user; `hear` stays registered for `kept`.
  vau_listener_remove(hear, &removed);
  const vau_event latency{VAU_EVENT_PROPERTY_CHANGE, nullptr, VAU_PROP_LATENCY, 0, 0};
  vau_event_notify(&latency);
  // Both entries must be gone before the test returns, because the list outlives these local
  // objects.
  vau_listener_remove(hear, &kept);
  vau_event_notify(&begin);

  // `kept` heard the first gesture and the latency change, once each despite being added twice.
  // The last notification came after both removals.
  ASSERT_EQ(kept.events.size(), 2u);
  EXPECT_EQ(kept.events[0].type, static_cast<uint32_t>(VAU_EVENT_BEGIN_GESTURE));
  EXPECT_EQ(kept.events[0].id, 42u);
  EXPECT_EQ(kept.events[1].id, static_cast<uint32_t>(VAU_PROP_LATENCY));
  EXPECT_EQ(removed.events.size(), 1u);
}

TEST(AuPlat, SharedAllocatorCountsItsBlocks) {
  // Other code in the process may hold blocks, so only the difference from this reading is
  // checked.
  const std::size_t before = vau_live_blocks();
  void* a = vau_alloc(10);
  // A size of zero still allocates one byte, so the block is real, is counted and has to be freed.
  void* b = vau_alloc_zeroed(0);
  EXPECT_EQ(vau_live_blocks(), before + 2);
  vau_free(a);
  vau_free(b);
  // Null returns before the counter is touched; otherwise the final count would be one too low.
  vau_free(nullptr);
  EXPECT_EQ(vau_live_blocks(), before);
}

}  // namespace
