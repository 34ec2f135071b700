// A host's document handed to the instrument's Audio Unit through the class-info property, the
// way a host restores a session or a preset file: the input is the document's binary file form,
// or, when it is none, the bytes a document holds as the instrument's state. The binary form that
// reads writes a form that reads back to the same bytes; the component takes the document or
// refuses it, then plays every pad of its kit for a few blocks with finite output, and the
// document it saves afterwards is taken back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/au/au_instance.h"
#include "framework/au/platform/vau_platform.h"
#include "fuzz/au_host.h"
#include "fuzz/check.h"
#include "instrument/plugin/varne_runtime.h"

namespace {

constexpr double kStateRate = 8000.0;
constexpr std::uint32_t kStateBlock = 256;

bool same_bytes(vcf_ref a, vcf_ref b) {
  return vcf_data_length(a) == vcf_data_length(b) &&
         std::memcmp(vcf_data_bytes(a), vcf_data_bytes(b), vcf_data_length(a)) == 0;
}

// What reads writes, and that form reads and writes as itself.
void check_form(vcf_ref value) {
  vcf_ref once = vcf_binary_write(value);
  FUZZ_CHECK(once != nullptr);
  vcf_ref reread = vcf_binary_read(vcf_data_bytes(once), vcf_data_length(once));
  FUZZ_CHECK(reread != nullptr);
  vcf_ref twice = vcf_binary_write(reread);
  FUZZ_CHECK(twice != nullptr && same_bytes(once, twice));
  vcf_release(twice);
  vcf_release(reread);
  vcf_release(once);
}

vcf_ref state_document(const std::uint8_t* data, std::size_t size) {
  vcf_ref document = vcf_dictionary_create();
  vcf_ref key = vcf_string_create_c("varne_state");
  vcf_ref state = vcf_data_create(data, size);
  FUZZ_CHECK(vcf_dictionary_set(document, key, state));
  vcf_release(state);
  vcf_release(key);
  return document;
}

vau_status set_class_info(vau_unit unit, vcf_ref document) {
  const vau_status status = vau_unit_set_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0,
                                                  &document, sizeof document);
  vau_main_drain();
  return status;
}

// Every pad of the instance's kit at its own note, then a few blocks.
void play_kit(dobrix::fuzz::AuHost& host) {
  auto& instance = *static_cast<varne::au::AuInstance*>(host.context());
  auto& runtime = static_cast<dobrix::HotShellWrapper&>(*instance.runtime);
  const dobrix::Patch kit = runtime.plugin_params()->patch.read();
  for (const dobrix::Sound& sound : kit.sounds) {
    FUZZ_CHECK(vau_unit_midi_event(host.unit(), 0x90, sound.note, 100, 0) == VAU_OK);
  }
  for (int block = 0; block < 2; ++block) FUZZ_CHECK(host.render(kStateBlock) == VAU_OK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One instance for the run (opening one takes far longer than a restore), set up again before
  // every input; a refused document leaves the kit of an earlier input in place.
  static dobrix::fuzz::AuHost host(kStateRate, kStateBlock);
  host.set_up();
  const vau_unit unit = host.unit();

  vcf_ref document = vcf_binary_read(data, size);
  if (document) {
    check_form(document);
  } else {
    document = state_document(data, size);
  }
  const vau_status status = set_class_info(unit, document);
  if (vcf_type_of(document) == VCF_DICTIONARY) {
    FUZZ_CHECK(status == VAU_OK);
    // A name the document gives is the present preset's.
    vcf_ref name = vcf_dictionary_get(document, "name");
    if (vcf_type_of(name) == VCF_STRING) {
      vau_preset preset{};
      std::uint32_t preset_size = sizeof preset;
      FUZZ_CHECK(vau_unit_get_property(unit, VAU_PROP_PRESENT_PRESET, VAU_SCOPE_GLOBAL, 0,
                                       &preset, &preset_size) == VAU_OK);
      FUZZ_CHECK(preset.number == -1 &&
                 std::strcmp(vcf_string_utf8(preset.name), vcf_string_utf8(name)) == 0);
      vcf_release(preset.name);
    }
  } else {
    FUZZ_CHECK(status == VAU_ERR_INVALID_PROPERTY_VALUE);
  }
  vcf_release(document);

  play_kit(host);

  // The document the instance saves now is one it takes back.
  vcf_ref saved = nullptr;
  std::uint32_t saved_size = sizeof saved;
  FUZZ_CHECK(vau_unit_get_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &saved,
                                   &saved_size) == VAU_OK);
  FUZZ_CHECK(vcf_type_of(vcf_dictionary_get(saved, "varne_state")) == VCF_DATA);
  check_form(saved);
  FUZZ_CHECK(set_class_info(unit, saved) == VAU_OK);
  vcf_release(saved);
  return 0;
}
