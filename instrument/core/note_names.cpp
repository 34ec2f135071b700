#include "instrument/core/note_names.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace dobrix {

namespace {

// One entry while building: texts longer than the slot are cut there anyway, so a fixed buffer
// of the slot's size holds everything that will be written.
struct Entry {
  uint8_t note = 0;
  uint8_t length = 0;
  char text[NoteNameTable::kTextBytes] = {};

  void append(std::string_view part) {
    std::size_t n = std::min(part.size(), std::size_t(NoteNameTable::kTextBytes) - length);
    std::memcpy(text + length, part.data(), n);
    length = uint8_t(length + n);
  }
};

struct Entries {
  std::array<Entry, NoteNameTable::kEntries> items{};
  int count = 0;

  void add(int note, std::string_view name, std::string_view suffix) {
    Entry* e = std::find_if(items.begin(), items.begin() + count,
                            [&](const Entry& x) { return x.note == note; });
    if (e != items.begin() + count) {
      e->append(" / ");
    } else {
      e = &items[std::size_t(count++)];
      e->note = uint8_t(note);
    }
    e->append(name);
    e->append(suffix);
  }
};

}  // namespace

NoteNameTable::NoteNameTable() {
  for (auto& text : texts_) {
    for (auto& b : text) b.store(0, std::memory_order_relaxed);
  }
  for (auto& k : keys_) k.store(kEmptyKey, std::memory_order_relaxed);
  for (auto& l : lengths_) l.store(0, std::memory_order_relaxed);
}

void NoteNameTable::publish(const Patch& kit) {
  Entries entries;
  // Plain names first, then ricochets, then reversed variants: that order decides how a shared
  // note reads ("A / B ricochet").
  struct Variant {
    int offset;
    std::string_view suffix;
  };
  for (Variant v : {Variant{0, ""}, Variant{12, " ricochet"}, Variant{24, " reversed"}}) {
    for (const Sound& s : kit.sounds) {
      std::string_view name = s.name.sound_str();
      // An unclamped kit may hold a note above 127; it has no entry at all.
      int note = s.note + v.offset;
      if (!name.empty() && note <= 127) entries.add(note, name, v.suffix);
    }
  }
  // Insertion sort: stable, and unlike std::stable_sort it never asks for a buffer.
  for (int i = 1; i < entries.count; ++i) {
    for (int j = i;
         j > 0 && entries.items[std::size_t(j)].note < entries.items[std::size_t(j - 1)].note;
         --j) {
      std::swap(entries.items[std::size_t(j)], entries.items[std::size_t(j - 1)]);
    }
  }

  for (int i = 0; i < kEntries; ++i) {
    if (i < entries.count) {
      const Entry& e = entries.items[std::size_t(i)];
      keys_[std::size_t(i)].store(e.note, std::memory_order_relaxed);
      for (int b = 0; b < kTextBytes; ++b) {
        uint8_t byte = b < e.length ? uint8_t(e.text[b]) : 0;
        texts_[std::size_t(i)][std::size_t(b)].store(byte, std::memory_order_relaxed);
      }
      lengths_[std::size_t(i)].store(e.length, std::memory_order_relaxed);
    } else {
      keys_[std::size_t(i)].store(kEmptyKey, std::memory_order_relaxed);
      lengths_[std::size_t(i)].store(0, std::memory_order_relaxed);
    }
  }
  count_.store(uint8_t(entries.count), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
}

std::string NoteNameTable::text(int i) const {
  std::string out;
  uint8_t n = lengths_[std::size_t(i)].load(std::memory_order_relaxed);
  for (int b = 0; b < n; ++b) {
    out += char(texts_[std::size_t(i)][std::size_t(b)].load(std::memory_order_relaxed));
  }
  return out;
}

}  // namespace dobrix
