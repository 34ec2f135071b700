/*
 * Scans SVG text from left to right and returns its tags as a flat list. Each turn of the outer
 * loop jumps to the next '<', then either skips a comment or declaration whole or reads a name and
 * attributes into one Tag and resumes just past its '>'. Nesting is not checked, so an unmatched
 * closing tag is returned like the others. The first malformed construct ends the scan with a
 * message, and the tags gathered so far are lost.
 */
#include "instrument/ui/icons/tag.h"

#include <cstddef>

#include "instrument/ui/icons/ascii_text.h"
#include "instrument/ui/icons/entities.h"

namespace dobrix::icons {
namespace {

using TagList = Fallible<std::vector<Tag>>;

bool is_tag_name_char(char ch) {
  return is_ascii_letter(ch) || is_ascii_digit(ch) || ch == ':' || ch == '-';
}

bool ends_attribute_name(char ch) {
  return is_xml_space(ch) || ch == '/' || ch == '=' || ch == '>';
}

// A '/' ends the value, so e=z/f> yields the value z, marks the tag self-closing and leaves f as a
// name without a value.
bool ends_unquoted_value(char ch) { return is_xml_space(ch) || ch == '/' || ch == '>'; }

}  // namespace

TagList tokenize(std::string_view text) {
  std::vector<Tag> tags;
  const std::size_t n = text.size();
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (true) {
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = text.substr(lt);
    // Must come before the "<!" test, which also matches a comment and would end it at its first
    // '>'.
    if (rest.starts_with("<!--")) {
      // The search starts after the opening dashes, so "<!-->" does not close itself.
      const std::size_t end = text.find("-->", lt + 4);
      if (end == std::string_view::npos) return TagList::failure("unclosed comment");
      pos = end + 3;
      continue;
    }
    if (rest.starts_with("<?") || rest.starts_with("<!")) {
      const bool instruction = rest[1] == '?';
      const std::size_t end = instruction ? text.find("?>", lt + 2) : text.find('>', lt + 2);
      if (end == std::string_view::npos) return TagList::failure("unclosed declaration");
      pos = end + (instruction ? 2 : 1);
      continue;
    }

    Tag tag;
    std::size_t j = lt + 1;
    const bool closing = j < n && text[j] == '/';
    if (closing) ++j;
    const std::size_t name_start = j;
    while (j < n && is_tag_name_char(text[j])) ++j;
    if (j == name_start) return TagList::failure("empty tag");
    tag.name = ascii_lower(text.substr(name_start, j - name_start));

    bool self_closing = false;
    while (true) {
      if (j >= n) return TagList::failure("truncated tag");
      const char ch = text[j];
      if (is_xml_space(ch)) {
        ++j;
      } else if (ch == '>') {
        ++j;
        break;
      } else if (ch == '/') {
        self_closing = true;
        ++j;
      } else {
        // A stray '=' gives an empty name here, but the step past the '=' below still moves j on,
        // so the loop cannot stall.
        const std::size_t attr_start = j;
        while (j < n && !ends_attribute_name(text[j])) ++j;
        std::string attr_name = ascii_lower(text.substr(attr_start, j - attr_start));
        while (j < n && is_xml_space(text[j])) ++j;
        if (j >= n || text[j] != '=') continue;  // a name without a value is dropped
        ++j;
        while (j < n && is_xml_space(text[j])) ++j;
        if (j >= n) return TagList::failure("truncated attribute");
        std::string_view value;
        if (text[j] == '"' || text[j] == '\'') {
          const std::size_t close = text.find(text[j], j + 1);
          if (close == std::string_view::npos) return TagList::failure("unclosed attribute");
          value = text.substr(j + 1, close - j - 1);
          j = close + 1;
        } else {
          const std::size_t value_start = j;
          while (j < n && !ends_unquoted_value(text[j])) ++j;
          value = text.substr(value_start, j - value_start);
        }
        // References are decoded only after the end of the value is found, so an encoded quote
        // cannot close it.
        tag.attributes.emplace_back(std::move(attr_name), decode_entities(value));
      }
    }
    // A leading '/' outweighs a trailing one: "</g/>" is a closing tag.
    tag.kind = closing        ? Tag::Kind::Closing
               : self_closing ? Tag::Kind::SelfClosing
                              : Tag::Kind::Open;
    tags.push_back(std::move(tag));
    pos = j;
  }
  return tags;
}

}  // namespace dobrix::icons
