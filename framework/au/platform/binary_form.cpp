// The binary file form of shared values: "VCFB", a u32 version 1, then one value. A value is a
// tag byte and its body, little-endian: text and bytes as u32 length and bytes, numbers as a
// 64-bit integer or float, arrays as u32 count and values, dictionaries as u32 count and
// (string key, value) pairs.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/au/platform/vau_platform.h"

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'C', 'F', 'B'};
constexpr std::uint32_t kVersion = 1;
// Nesting limit of both writer and reader. The outermost value has depth 0, so depth 32 still
// passes and 33 is refused, which bounds the recursion.
constexpr int kMaxDepth = 32;

// These numbers are stored in the data, so changing one makes existing files unreadable or
// misread.
enum Tag : std::uint8_t {
  kTagString = 1,
  kTagData = 2,
  kTagInteger = 3,
  kTagFloat = 4,
  kTagArray = 5,
  kTagDictionary = 6,
  kTagUrl = 7,
};

// Lowest byte first on any machine: 0x01020304 is written as 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool put_bytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t length) {
  // The length field is a u32, so a longer run is refused before this function appends anything.
  if (length > 0xFFFFFFFFu) return false;
  put_u32(out, static_cast<std::uint32_t>(length));
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  out.insert(out.end(), first, first + length);
  return true;
}

// Appends one value and recurses into containers. After false, out may end in a partial value, so
// the caller must discard the whole buffer, as vcf_binary_write does.
bool put_value(std::vector<std::uint8_t>& out, vcf_ref value, int depth) {
  if (depth > kMaxDepth) return false;
  switch (vcf_type_of(value)) {
    case VCF_STRING:
      out.push_back(kTagString);
      return put_bytes(out, vcf_string_utf8(value), vcf_string_length(value));
    case VCF_URL: {
      out.push_back(kTagUrl);
      const char* path = vcf_url_path(value);
      return put_bytes(out, path, std::strlen(path));
    }
    case VCF_DATA:
      out.push_back(kTagData);
      return put_bytes(out, vcf_data_bytes(value), vcf_data_length(value));
    case VCF_NUMBER: {
      // Whole numbers that fit stay integers; the rest keep their float bits.
      double real = 0.0;
      int32_t whole = 0;
      vcf_number_get_f64(value, &real);
      vcf_number_get_i32(value, &whole);
      // 5.0 equals its whole form 5 and is stored as an integer. 2.5 equals no integer and keeps
      // its float bits, as does a value beyond the 32-bit range.
      if (static_cast<double>(whole) == real) {
        out.push_back(kTagInteger);
        // Sign-extended to 64 bits first: -1 becomes eight 0xFF bytes, which the reader narrows
        // back to -1.
        put_u64(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)));
      } else {
        out.push_back(kTagFloat);
        put_u64(out, std::bit_cast<std::uint64_t>(real));
      }
      return true;
    }
    case VCF_ARRAY: {
      // A raw array's items are no values: it has no file form.
      if (!vcf_array_retains(value)) return false;
      const std::size_t count = vcf_array_count(value);
      out.push_back(kTagArray);
      put_u32(out, static_cast<std::uint32_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        const auto* item = static_cast<vcf_ref>(vcf_array_at(value, i));
        if (!put_value(out, item, depth + 1)) return false;
      }
      return true;
    }
    case VCF_DICTIONARY: {
      const std::size_t count = vcf_dictionary_count(value);
      out.push_back(kTagDictionary);
      put_u32(out, static_cast<std::uint32_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        vcf_ref key = nullptr;
        vcf_ref item = nullptr;
        vcf_dictionary_entry(value, i, &key, &item);
        // The key goes out without a tag, since it is a string by the format; read_dictionary
        // reads it with read_text to match.
        if (!put_bytes(out, vcf_string_utf8(key), vcf_string_length(key))) return false;
        if (!put_value(out, item, depth + 1)) return false;
      }
      return true;
    }
    case VCF_NONE:
      break;
  }
  return false;
}

// A cursor over the unread bytes. take and span compare with left before they move, so at never
// passes the end of the input.
struct Reader {
  const std::uint8_t* at;
  std::size_t left;

  bool take(void* out, std::size_t n) {
    if (n > left) return false;
    std::memcpy(out, at, n);
    at += n;
    left -= n;
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint8_t b[4];
    if (!take(b, 4)) return false;
    v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
  }
  bool u64(std::uint64_t& v) {
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    if (!u32(lo) || !u32(hi)) return false;
    v = static_cast<std::uint64_t>(hi) << 32 | lo;
    return true;
  }
  // The next `n` bytes in place.
  const std::uint8_t* span(std::uint32_t n) {
    // Comparing n with left, rather than adding it to at first, keeps a huge length from
    // overflowing the pointer.
    if (n > left) return nullptr;
    const std::uint8_t* first = at;
    at += n;
    left -= n;
    return first;
  }
};

vcf_ref read_value(Reader& in, int depth);

// Reads the length and bytes shared by strings, dictionary keys and URLs; location picks the
// folder URL. The text has no terminator in the input, so its length is passed along.
vcf_ref read_text(Reader& in, bool location) {
  std::uint32_t n = 0;
  if (!in.u32(n)) return nullptr;
  const std::uint8_t* bytes = in.span(n);
  if (!bytes) return nullptr;
  const auto* text = reinterpret_cast<const char*>(bytes);
  return location ? vcf_url_create_folder(text, n) : vcf_string_create(text, n);
}

vcf_ref read_array(Reader& in, int depth) {
  std::uint32_t count = 0;
  if (!in.u32(count) || count > in.left) return nullptr;  // every value takes a byte at least
  std::vector<vcf_ref> items;
  // The check above bounds this by the input size: a count of four billion in a short file is
  // refused before any allocation.
  items.reserve(count);
  vcf_ref array = nullptr;
  bool whole = true;
  for (std::uint32_t i = 0; i < count && whole; ++i) {
    vcf_ref item = read_value(in, depth + 1);
    whole = item != nullptr;
    if (item) items.push_back(item);
  }
  if (whole) array = vcf_array_create(items.data(), items.size());
  // The references made here are dropped whether or not the array was built, which relies on the
  // array holding its own.
  for (vcf_ref item : items) vcf_release(item);
  return array;
}

vcf_ref read_dictionary(Reader& in, int depth) {
  std::uint32_t count = 0;
  // A coarse bound: an entry needs at least nine bytes (key length, tag and a four-byte body), so
  // a count that passes may still run out of input in the loop.
  if (!in.u32(count) || count > in.left) return nullptr;
  vcf_ref dictionary = vcf_dictionary_create();
  for (std::uint32_t i = 0; i < count; ++i) {
    vcf_ref key = read_text(in, false);
    vcf_ref item = key ? read_value(in, depth + 1) : nullptr;
    const bool set = item && vcf_dictionary_set(dictionary, key, item);
    // Both references are dropped on success and failure alike. Either may be null when its read
    // failed, so vcf_release must accept null.
    vcf_release(key);
    vcf_release(item);
    if (!set) {
      vcf_release(dictionary);
      return nullptr;
    }
  }
  return dictionary;
}

// Gives a new reference that the caller must release, or null for excess depth, short input or an
// unknown tag. One null makes each enclosing container give up, so a damaged file yields no
// partial value.
vcf_ref read_value(Reader& in, int depth) {
  std::uint8_t tag = 0;
  if (depth > kMaxDepth || !in.take(&tag, 1)) return nullptr;
  switch (tag) {
    case kTagString:
      return read_text(in, false);
    case kTagUrl:
      return read_text(in, true);
    case kTagData: {
      std::uint32_t n = 0;
      if (!in.u32(n)) return nullptr;
      const std::uint8_t* bytes = in.span(n);
      return bytes ? vcf_data_create(bytes, n) : nullptr;
    }
    case kTagInteger: {
      std::uint64_t bits = 0;
      if (!in.u64(bits)) return nullptr;
      return vcf_number_create_i32(static_cast<int32_t>(static_cast<std::int64_t>(bits)));
    }
    case kTagFloat: {
      std::uint64_t bits = 0;
      if (!in.u64(bits)) return nullptr;
      return vcf_number_create_f64(std::bit_cast<double>(bits));
    }
    case kTagArray:
      return read_array(in, depth);
    case kTagDictionary:
      return read_dictionary(in, depth);
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

// Gives the 8-byte header and one value as a data object, or null when some part has no file form.
// The integer 5 takes 17 bytes: 4 magic, 4 version, 1 tag, 8 body.
vcf_ref vcf_binary_write(vcf_ref value) {
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  put_u32(out, kVersion);
  if (!put_value(out, value, 0)) return nullptr;
  return vcf_data_create(out.data(), out.size());
}

vcf_ref vcf_binary_read(const void* bytes, size_t length) {
  // Eight bytes cover magic and version only; with exactly eight, read_value finds no tag and the
  // result is null.
  if (!bytes || length < 8 || std::memcmp(bytes, kMagic, 4) != 0) return nullptr;
  Reader in{static_cast<const std::uint8_t*>(bytes) + 4, length - 4};
  std::uint32_t version = 0;
  if (!in.u32(version) || version != kVersion) return nullptr;
  vcf_ref value = read_value(in, 0);
  // One value must fill the input exactly. With bytes left over the finished value is released, as
  // the caller gets null and could not free it.
  if (value && in.left != 0) {
    vcf_release(value);
    return nullptr;
  }
  return value;
}

}  // extern "C"
