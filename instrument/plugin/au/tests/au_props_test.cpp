/*
 * Reads and writes the properties of one instance the way a host would, and checks sizes, values
 * and error codes. A single test opens the library, makes one HostUnit and runs a table of named
 * cases against it in order. The cases share that unit and are not independent: the class info
 * case names the preset "Mine", and the two cases after it expect that name. Small helpers build a
 * stream format, fetch parameter info and read numbers from a dictionary.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instrument/plugin/au/tests/au_host_unit.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix::au_test {
namespace {

// Counts how often the unit reports a new present preset. The listener is registered with a
// pointer to this object, so the object must outlive the registration.
struct PropsListener {
  int told = 0;
  static void tell(void* user, vau_unit, std::uint32_t property, std::uint32_t, std::uint32_t) {
    if (property == VAU_PROP_PRESENT_PRESET) ++static_cast<PropsListener*>(user)->told;
  }
};

// Bytes per packet and per frame stay at 4 whatever the channel count, which is one 32-bit sample
// (32 / 8), as fits a format with a separate buffer for each channel.
vau_stream_format props_format(std::uint32_t channels, std::uint32_t flags) {
  vau_stream_format f{};
  f.sample_rate = 48000.0;
  f.format_id = VAU_FORMAT_LINEAR_PCM;
  f.format_flags = flags;
  f.bytes_per_packet = f.bytes_per_frame = 4;
  f.frames_per_packet = 1;
  f.channels_per_frame = channels;
  f.bits_per_channel = 32;
  return f;
}

// Asks for one parameter by passing its id as the element. The name string is released before the
// struct is returned, so callers may use the numbers and flags but not name_string.
vau_parameter_info parameter_info(vau_unit unit, ParamKey key) {
  vau_parameter_info info{};
  std::uint32_t size = sizeof info;
  EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_PARAMETER_INFO, VAU_SCOPE_GLOBAL, key.id(), &info,
                                  &size),
            VAU_OK);
  vcf_release(info.name_string);  // the host's to release
  return info;
}

// Returns 0 after a recorded failure when the entry cannot be read as a number. The looked-up
// entry is not released here; the caller releases only the dictionary it came from.
std::int32_t info_number(vcf_ref info, const char* key) {
  std::int32_t value = 0;
  EXPECT_TRUE(vcf_number_get_i32(vcf_dictionary_get(info, key), &value)) << key;
  return value;
}

TEST(AuProps, PropertiesOfTheInstrument) {
  void* library = open_library();
  ASSERT_NE(library, nullptr);
  HostUnit host(library);
  vau_unit unit = host.get();
  ASSERT_NE(unit, nullptr);

  struct Case {
    const char* what;
    std::function<void()> check;
  };
  // Order matters. The format case initializes the unit for those that follow, and the preset name
  // set by the class info case is checked again by two later cases.
  const std::vector<Case> cases = {
      {"private context property: 8 bytes, read only; 52 is no property",
       [&] {
         // Both results start at values the test does not expect (0 against 8, true against
         // false), so a call that returns success without filling them in is noticed.
         std::uint32_t size = 0;
         bool writable = true;
         EXPECT_EQ(vau_unit_get_property_info(unit, 64000, VAU_SCOPE_GLOBAL, 0, &size, &writable),
                   VAU_OK);
         EXPECT_EQ(size, 8u);
         EXPECT_FALSE(writable);
         EXPECT_EQ(vau_unit_get_property_info(unit, 52, VAU_SCOPE_GLOBAL, 0, &size, &writable),
                   VAU_ERR_INVALID_PROPERTY);
       }},
      {"output format: one channel or interleaved refused, two channels kept",
       [&] {
         const vau_stream_format mono = props_format(1, VAU_FORMAT_FLAGS_CANONICAL);
         const vau_stream_format interleaved = props_format(2, 0x9);
         EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_STREAM_FORMAT, VAU_SCOPE_OUTPUT, 0, &mono,
                                         sizeof mono),
                   VAU_ERR_FORMAT_NOT_SUPPORTED);
         EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_STREAM_FORMAT, VAU_SCOPE_OUTPUT, 0,
                                         &interleaved, sizeof interleaved),
                   VAU_ERR_FORMAT_NOT_SUPPORTED);
         vau_stream_format stored{};
         std::uint32_t size = sizeof stored;
         EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_STREAM_FORMAT, VAU_SCOPE_OUTPUT, 0, &stored,
                                         &size),
                   VAU_OK);
         // Both refused formats must leave the stored one untouched: still two channels with the
         // canonical flags.
         EXPECT_EQ(stored.channels_per_frame, 2u);
         EXPECT_EQ(stored.format_flags, std::uint32_t{VAU_FORMAT_FLAGS_CANONICAL});
         // The unit must still initialize after refusing two formats.
         EXPECT_EQ(vau_unit_initialize(unit), VAU_OK);
       }},
      {"parameter list: every id",
       [&] {
         std::uint32_t size = 0;
         EXPECT_EQ(vau_unit_get_property_info(unit, VAU_PROP_PARAMETER_LIST, VAU_SCOPE_GLOBAL, 0,
                                              &size, nullptr),
                   VAU_OK);
         // An id takes 4 bytes, so 4168 bytes are 1042 parameters.
         EXPECT_EQ(size, 4168u);
         std::vector<std::uint32_t> ids(size / 4);
         EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_PARAMETER_LIST, VAU_SCOPE_GLOBAL, 0,
                                         ids.data(), &size),
                   VAU_OK);
         EXPECT_EQ(ids[0], ParamKey::level(0).id());
         // This is one id short: 4164 / 4 = 1041. The list is refused as a whole instead of being
         // cut to fit.
         std::uint32_t short_size = 4164;
         EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_PARAMETER_LIST, VAU_SCOPE_GLOBAL, 0,
                                         ids.data(), &short_size),
                   VAU_ERR_INVALID_PROPERTY_VALUE);
       }},
      {"parameter info by kind",
       [&] {
         const vau_parameter_info wave = parameter_info(unit, ParamKey::osc_wave(0, 0));
         EXPECT_EQ(wave.flags, 0xC8300010u);
         EXPECT_EQ(wave.unit, std::uint32_t{VAU_UNIT_INDEXED});
         EXPECT_EQ(parameter_info(unit, ParamKey::fm_tz(0, 0)).unit,
                   std::uint32_t{VAU_UNIT_BOOLEAN});
         const vau_parameter_info level = parameter_info(unit, ParamKey::level(0));
         EXPECT_EQ(level.flags, 0xCA300010u);
         EXPECT_EQ(level.unit, std::uint32_t{VAU_UNIT_GENERIC});
         // The clump is the first index plus one: index 2 gives clump 3 and index 5 gives clump 6.
         // The second index plays no part in these two results.
         EXPECT_EQ(parameter_info(unit, ParamKey::filter_freq(2, 1)).clump_id, 3u);
         EXPECT_EQ(parameter_info(unit, ParamKey::filter_freq(5, 3)).clump_id, 6u);
       }},
      {"element counts, channel pairs, not in place",
       [&] {
         for (auto [scope, expected] : {std::pair{VAU_SCOPE_GLOBAL, 1u},
                                        std::pair{VAU_SCOPE_INPUT, 0u},
                                        std::pair{VAU_SCOPE_OUTPUT, 1u}}) {
           // Starts at 99 so that the expected 0 for the input scope can only come from the call
           // itself.
           std::uint32_t n = 99;
           std::uint32_t size = sizeof n;
           EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_ELEMENT_COUNT, scope, 0, &n, &size),
                     VAU_OK);
           EXPECT_EQ(n, expected) << "scope " << scope;
         }
         vau_channel_info pair{};
         std::uint32_t size = sizeof pair;
         EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_SUPPORTED_NUM_CHANNELS, VAU_SCOPE_GLOBAL,
                                         0, &pair, &size),
                   VAU_OK);
         EXPECT_EQ(pair.inputs, 0);
         EXPECT_EQ(pair.outputs, 2);
         // Again preset to 99, since the expected answer is 0.
         std::uint32_t in_place = 99;
         size = sizeof in_place;
         EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_IN_PLACE_PROCESSING, VAU_SCOPE_GLOBAL, 0,
                                         &in_place, &size),
                   VAU_OK);
         EXPECT_EQ(in_place, 0u);
       }},
      {"class info holding only a name: preset name changes, no state is loaded",
       [&] {
         const std::uint32_t level = ParamKey::level(0).id();
         // A level set by hand is the witness: if the class info below loaded a state, this 50
         // could be replaced. A failed ASSERT here leaves only this lambda, and the later cases
         // still run.
         ASSERT_EQ(vau_unit_set_parameter(unit, level, VAU_SCOPE_GLOBAL, 0, 50.0f, 0), VAU_OK);
         PropsListener listener;
         vau_unit_add_property_listener(unit, VAU_PROP_PRESENT_PRESET, &PropsListener::tell,
                                        &listener);
         vcf_ref info = vcf_dictionary_create();
         vcf_ref key = vcf_string_create_c("name");
         vcf_ref name = vcf_string_create_c("Mine");
         vcf_dictionary_set(info, key, name);
         // The property's value is the dictionary reference itself, so the address of the variable
         // and the size of a reference are passed, not the dictionary's contents.
         EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &info,
                                         sizeof info),
                   VAU_OK);
         // These three references were created here, so they are given up here once the property
         // has been set.
         vcf_release(name);
         vcf_release(key);
         vcf_release(info);
         // One class info write must give exactly one notification, not one for each step of
         // taking it in.
         EXPECT_EQ(listener.told, 1);
         float value = 0.0f;
         vau_unit_get_parameter(unit, level, VAU_SCOPE_GLOBAL, 0, &value);
         EXPECT_EQ(value, 50.0f);
         vau_preset preset{};
         std::uint32_t size = sizeof preset;
         EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_PRESENT_PRESET, VAU_SCOPE_GLOBAL, 0,
                                         &preset, &size),
                   VAU_OK);
         // Factory presets are numbered from 0; -1 marks a preset that is known only by its name.
         EXPECT_EQ(preset.number, -1);
         EXPECT_STREQ(vcf_string_utf8(preset.name), "Mine");
         // The name comes back as a reference that the caller has to release, here and in the next
         // case.
         vcf_release(preset.name);
         // Must happen before the lambda ends, because the listener is a local object and later
         // cases also touch the present preset.
         vau_unit_remove_property_listener(unit, VAU_PROP_PRESENT_PRESET, &PropsListener::tell,
                                           &listener);
       }},
      {"a factory preset past the end is refused and the old one kept",
       [&] {
         const vau_preset past{5, nullptr};
         EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_PRESENT_PRESET, VAU_SCOPE_GLOBAL, 0, &past,
                                         sizeof past),
                   VAU_ERR_INVALID_PROPERTY_VALUE);
         vau_preset preset{};
         std::uint32_t size = sizeof preset;
         vau_unit_get_property(unit, VAU_PROP_PRESENT_PRESET, VAU_SCOPE_GLOBAL, 0, &preset, &size);
         // The number and the name are both those left by the class info case, so a refused
         // selection changes neither.
         EXPECT_EQ(preset.number, -1);
         EXPECT_STREQ(vcf_string_utf8(preset.name), "Mine");
         vcf_release(preset.name);
       }},
      {"class info numbers in the host's byte order, and the state",
       [&] {
         vcf_ref info = nullptr;
         std::uint32_t size = sizeof info;
         ASSERT_EQ(vau_unit_get_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &info,
                                         &size),
                   VAU_OK);
         // The four letters read from the top byte down: 0x61, 0x75, 0x6D, 0x75 is "aumu". The
         // library's own descriptor holds the same letters in the opposite order, as 0x756D7561.
         EXPECT_EQ(info_number(info, "type"), 0x61756D75);
         EXPECT_EQ(info_number(info, "subtype"), 0x44627831);
         EXPECT_EQ(info_number(info, "manufacturer"), 0x4F73746C);
         // The same version as the descriptor's 0x00010000, written in decimal.
         EXPECT_EQ(info_number(info, "version"), 65536);
         EXPECT_STREQ(vcf_string_utf8(vcf_dictionary_get(info, "name")), "Mine");
         EXPECT_EQ(vcf_type_of(vcf_dictionary_get(info, "varne_state")), VCF_DATA);
         // The dictionary was handed over by the get call, so it is released after the last
         // lookup; the entries read above must not be used past this point.
         vcf_release(info);
       }},
      {"a sample rate of 4 bytes, or not above 0, is refused",
       [&] {
         // The rate itself is acceptable and only the size is wrong: the property is a double of 8
         // bytes.
         const float short_rate = 48000.0f;
         EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0,
                                         &short_rate, sizeof short_rate),
                   VAU_ERR_INVALID_PROPERTY_VALUE);
         // Here the size is right and the value is wrong, so the two checks are tested apart.
         const double zero = 0.0;
         EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &zero,
                                         sizeof zero),
                   VAU_ERR_INVALID_PROPERTY_VALUE);
       }},
  };
  for (const Case& c : cases) {
    // Adds the case's description to any failure inside the lambda, which otherwise would show
    // only a line in the table.
    SCOPED_TRACE(c.what);
    c.check();
  }
}

}  // namespace
}  // namespace dobrix::au_test
