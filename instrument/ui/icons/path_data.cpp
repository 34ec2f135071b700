/*
 * Runs path data as a loop in which each pass reads one group of numbers and draws one segment or
 * moves the pen. The last command letter stays in force, so numbers without a new letter repeat
 * it. The builder carries what commands share: the current point, the last control point and the
 * kind of the last curve. It is finished once the whole text has been read.
 */
#include "instrument/ui/icons/path_data.h"

#include <array>
#include <cstddef>

#include "instrument/ui/icons/arc.h"
#include "instrument/ui/icons/ascii_text.h"
#include "instrument/ui/icons/scan.h"

namespace dobrix::icons {
namespace {

// Numbers in one group of an upper-case command. The answer 0 makes the caller fail, so a new
// command needs an entry here as well as a case in the drawing switch.
std::size_t path_numbers_of(char command) {
  switch (command) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    default:
      return 0;
  }
}

// The implied control point of a smooth curve: the last one mirrored through the current point.
// With the current point at (10, 0) and the control at (8, 3) it is (12, -3). If the last curve
// was not of the same kind, the current point itself is used.
varne::Point reflected(const Builder& b, Builder::Curve kind) {
  const varne::Point at = b.current();
  if (b.last_curve() != kind) return at;
  const varne::Point c = b.last_control();
  return {2.0f * at.x - c.x, 2.0f * at.y - c.y};
}

}  // namespace

std::optional<std::string> read_path_data(std::string_view d, Builder& builder) {
  Scan scan{d};
  char command = 0;
  while (!scan.at_end()) {
    // at_end() has already moved past separators, so this character starts a command or a number.
    const char ch = d[scan.pos];
    if (is_ascii_letter(ch)) {
      command = ch;
      ++scan.pos;
      if (command == 'Z' || command == 'z') {
        builder.close();
        continue;
      }
    } else if (command == 0) {
      return "path data does not start with a command";
    }
    const bool relative = command >= 'a' && command <= 'z';
    const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
    const std::size_t count = path_numbers_of(upper);
    // Numbers after a close repeat it, and a close takes none.
    if (count == 0) return std::string("unsupported path command ") + command;
    // Seven places hold the longest group, the arc's.
    std::array<float, 7> v{};
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<float> n = scan.number();
      if (!n) return "missing path number";
      v[i] = *n;
    }
    // Read once before drawing, so the points of one relative curve are all measured from its
    // start and not from each other.
    const varne::Point at = builder.current();
    // Relative points add the current point; a first "m" is absolute.
    const bool offset = relative && (upper != 'M' || builder.drew());
    const auto point = [&](std::size_t i) {
      return offset ? varne::Point{at.x + v[i], at.y + v[i + 1]} : varne::Point{v[i], v[i + 1]};
    };
    switch (upper) {
      case 'M':
        builder.move_to(point(0));
        // Further pairs after a move are lines: a path starting "m 1 1 2 0" moves to (1, 1) and
        // then draws to (3, 1).
        command = relative ? 'l' : 'L';
        break;
      case 'L':
        builder.line_to(point(0));
        break;
      case 'H':
        builder.line_to({relative ? at.x + v[0] : v[0], at.y});
        break;
      case 'V':
        builder.line_to({at.x, relative ? at.y + v[0] : v[0]});
        break;
      case 'C':
        builder.cubic(point(0), point(2), point(4));
        break;
      case 'S':
        builder.cubic(reflected(builder, Builder::Curve::Cubic), point(0), point(2));
        break;
      case 'Q':
        builder.quad(point(0), point(2));
        break;
      case 'T':
        builder.quad(reflected(builder, Builder::Curve::Quadratic), point(0));
        break;
      default:  // 'A': only the end point is relative
        // The two flags are read as ordinary numbers, and 0.5 or more counts as set.
        arc_to(builder, v[0], v[1], v[2], v[3] >= 0.5f, v[4] >= 0.5f, point(5));
        break;
    }
  }
  builder.finish();
  return std::nullopt;
}

}  // namespace dobrix::icons
