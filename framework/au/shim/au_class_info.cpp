/*
 * Carries an instance's state to and from the dictionary a host keeps with its document. Saving
 * combines the descriptor's codes, the preset name and the bytes the state_save callback produces.
 * Applying takes the name first, then the saved bytes, and turns to the legacy keys only when no
 * such data is there. Both directions dereference the process's descriptor or callback table
 * unchecked, so these must exist before either is called.
 */
#include "framework/au/shim/au_class_info.h"

#include "framework/au/shim/au_component.h"

namespace varne::au_shim {

namespace {

// The number is stored signed: a value of 0x80000000 or above goes in as a negative with the same
// 32 bits.
void set_number(vcf_ref dictionary, const char* key, std::uint32_t value) {
  vcf_ref k = vcf_string_create_c(key);
  vcf_ref v = vcf_number_create_i32(static_cast<std::int32_t>(value));
  vcf_dictionary_set(dictionary, k, v);
  vcf_release(v);
  vcf_release(k);
}

void set_value(vcf_ref dictionary, const char* key, vcf_ref value) {
  vcf_ref k = vcf_string_create_c(key);
  vcf_dictionary_set(dictionary, k, value);
  vcf_release(k);
}

}  // namespace

// Swaps the byte order: 0x34333231 becomes 0x31323334.
std::uint32_t host_code(std::uint32_t code) { return __builtin_bswap32(code); }

vcf_ref class_info_dictionary(AuShimInstance& s) {
  const AuComponentDescriptor& d = *s.process->descriptor();
  const AuCallbacks& table = *s.process->callbacks();
  vcf_ref dictionary = vcf_dictionary_create();
  set_number(dictionary, "type", host_code(d.type));
  set_number(dictionary, "subtype", host_code(d.subtype));
  set_number(dictionary, "manufacturer", host_code(d.manufacturer));
  set_number(dictionary, "version", d.version);
  set_value(dictionary, "name", s.preset_name);
  std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  if (table.state_save) table.state_save(s.context, &bytes, &length);
  if (bytes && length > 0) {
    vcf_ref data = vcf_data_create(bytes, length);
    set_value(dictionary, "varne_state", data);
    vcf_release(data);
  }
  // Keyed on the pointer alone, so a buffer returned with length 0 is still given back.
  if (bytes && table.state_free) table.state_free(bytes);
  return dictionary;
}

vau_status apply_class_info(AuShimInstance& s, vcf_ref dictionary) {
  if (vcf_type_of(dictionary) != VCF_DICTIONARY) return VAU_ERR_INVALID_PROPERTY_VALUE;
  const AuCallbacks& table = *s.process->callbacks();
  vcf_ref name = vcf_dictionary_get(dictionary, "name");
  if (vcf_type_of(name) == VCF_STRING) {
    vcf_release(s.preset_name);
    s.preset_name = vcf_retain(name);
    // Factory presets are numbered from 0, so -1 matches none of them.
    s.preset_number = -1;
    notify_listeners(s, VAU_PROP_PRESENT_PRESET);
  }
  vcf_ref state = vcf_dictionary_get(dictionary, "varne_state");
  if (vcf_type_of(state) == VCF_DATA) {
    if (table.state_load) {
      table.state_load(s.context, vcf_data_bytes(state),
                          static_cast<std::uint32_t>(vcf_data_length(state)));
    }
    // Data under this key ends the search, even when there is no state_load callback to take it.
    return VAU_OK;
  }
  if (!table.legacy_state_key_count || !table.legacy_state_key_at ||
      !table.state_load_foreign) {
    return VAU_OK;
  }
  const std::uint32_t keys = table.legacy_state_key_count(s.context);
  for (std::uint32_t i = 0; i < keys; ++i) {
    const char* key = table.legacy_state_key_at(s.context, i);
    if (!key) continue;
    vcf_ref value = vcf_dictionary_get(dictionary, key);
    if (vcf_type_of(value) != VCF_DATA) continue;
    // Key order is precedence: the first value the callback accepts wins, and later keys are not
    // tried.
    if (table.state_load_foreign(s.context, key, vcf_data_bytes(value),
                                    static_cast<std::uint32_t>(vcf_data_length(value)))) {
      break;
    }
  }
  return VAU_OK;
}

}  // namespace varne::au_shim
