/*
 * Checks the about box through what it paints and what it answers: each test runs frames in a
 * harness, then searches the recorded paint operations for the panel, the texts, the logo or the
 * underline. Positions found that way steer the pointer in later frames, so a frame must be drawn
 * before anything can be clicked or hovered. The PNG helpers build pictures in memory for the
 * decoder, among them one too large to accept. A fake opener records the addresses instead of
 * opening them.
 */
#include "instrument/ui/widgets/about.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dobrix_assets_embedded.h"
#include "framework/ui/cursor_icon.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/texture_set.h"
#include "framework/utils/testing/fake_url_opener.h"
#include "instrument/ui/strings/running_form.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/about_mark.h"
#include "instrument/ui/widgets/pointer_hold.h"

namespace dobrix::widgets::about_test {
namespace {

using varne::PaintOp;
using varne::Point;
using varne::Rect;
using varne::RgbaImage;
using varne::Ui;

// Only 20 points lie above it, too few for the box, which therefore opens below.
constexpr Rect kWordmark{20, 20, 160, 50};

// Takes the first fill in the panel colour as the box; callers use value(), so a missing panel
// throws and fails the test.
std::optional<Rect> about_panel(const std::vector<PaintOp>& ops) {
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::RectFilled && op.color == theme::PANEL) return op.rect;
  }
  return std::nullopt;
}

// Answers the first match in paint order. An empty `t` accepts an operation of that kind whatever
// its text.
std::optional<PaintOp> find_op(const std::vector<PaintOp>& ops, PaintOp::Kind kind,
                               std::string_view t = {}) {
  for (const PaintOp& op : ops) {
    if (op.kind == kind && (t.empty() || op.text == t)) return op;
  }
  return std::nullopt;
}

Point mid(const Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// The picture writer hands over its output through this callback, with the string as context;
// appending keeps the result right if it comes in several pieces.
void write_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A PNG of `w` × `h` pixels with `channels` channels from `pixels`.
std::string png_of(int w, int h, int channels, const std::vector<std::uint8_t>& pixels) {
  std::string out;
  // The last argument is the row stride in bytes: the rows are packed with no padding.
  stbi_write_png_to_func(write_bytes, &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

// Most significant byte first, as PNG and the zlib checksum need: 0x01020304 becomes 01 02 03 04.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table.
std::uint32_t crc32_of(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    // Subtracting the low bit from 0 gives all ones or zero, so the polynomial is applied only
    // when that bit was set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length counts the data alone, while the checksum covers the chunk kind as well; mixing the
// two up makes the chunk invalid.
void put_chunk(std::string& out, std::string_view kind, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(kind) + data;
  out += body;
  put32(out, crc32_of(body));
}

// A black picture of `w` × `h` pixels, one bit each, stored without compression: a genuine PNG of
// a large size that is quick to make.
std::string black_png(std::uint32_t w, std::uint32_t h) {
  // One filter byte, then the pixels packed eight to a byte and rounded up: 30 pixels take 1 + 4 =
  // 5 bytes, 5000 take 626.
  const std::size_t row = 1 + (w + 7) / 8;
  const std::string raw(row * h, '\0');
  std::string z = "\x78\x01";
  // A stored deflate block holds at most 65535 bytes. The 5000 x 5000 picture has 626 * 5000 =
  // 3130000 raw bytes, so it needs 48 blocks; the 30 x 20 one has 100 and needs one.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The lowest bit marks the last block; the zero bits above it say the block is stored.
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xff));
    z.push_back(static_cast<char>(n >> 8));
    // The length is followed by its complement, both low byte first, unlike the numbers in the PNG
    // chunks.
    z.push_back(static_cast<char>(~n & 0xff));
    z.push_back(static_cast<char>((~n >> 8) & 0xff));
    z.append(raw, at, n);
  }
  // The Adler-32 checksum that ends a zlib stream, taken over the raw bytes, not the blocks. As
  // they are all zero, `a` stays 1 and `b` counts the bytes: 100 for the small picture.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : raw) {
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, w);
  put32(header, h);
  // The explicit length keeps the zero bytes; without it the string would end after the first
  // byte.
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", z);
  put_chunk(png, "IEND", "");
  return png;
}

// An editor's context (its fonts installed) after an idle frame, with a fake opener.
class About : public ::testing::Test {
 protected:
  void SetUp() override {
    h.frame([](Ui& ui) { install_font(ui.context()); });
  }

  varne::testing::UiHarness h{800.0f, 600.0f};
  varne::testing::FakeUrlOpener opener;
};

TEST_F(About, DecodesTheEmbeddedMarkAndRefusesBadPictures) {
  const std::optional<RgbaImage> mark = decode_mark();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->width, 42u);
  EXPECT_EQ(mark->height, 42u);
  // 42 * 42 pixels of 4 bytes each.
  EXPECT_EQ(mark->pixels.size(), 7056u);
  EXPECT_EQ(about_mark::CELL.get(), mark);
  // The same address twice: the cell keeps one picture and does not decode again for each call.
  EXPECT_EQ(&about_mark::CELL.get(), &about_mark::CELL.get());

  // Straight alpha and grey pictures come out as RGBA as they are.
  const std::vector<std::uint8_t> rgba = {200, 100, 50, 128, 0, 0, 0, 0, 10, 20, 30, 255,
                                          255, 255, 255, 1, 1, 2, 3, 4, 9, 9, 9, 9};
  EXPECT_EQ(decode_png(png_of(3, 2, 4, rgba)), (RgbaImage{3, 2, rgba}));
  EXPECT_EQ(decode_png(png_of(2, 1, 1, {7, 250})),
            (RgbaImage{2, 1, {7, 7, 7, 255, 250, 250, 250, 255}}));

  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::string embedded(assets::about_mark_png);
  // The 33 bytes of the second case are the 8-byte signature and the whole 25-byte IHDR chunk: the
  // size can be read, but no pixels follow.
  const std::vector<Case> refused = {
      {"truncated", embedded.substr(0, embedded.size() / 2)},
      {"header only", embedded.substr(0, 33)},
      {"empty", ""},
      {"not a picture", "this is text, not a PNG file at all"},
      // 100 MB of pixels once decoded: refused from its header, before decoding.
      {"5000 x 5000", black_png(5000, 5000)},
  };
  for (const Case& c : refused) EXPECT_FALSE(decode_png(c.bytes)) << c.name;
  // The same kind of picture within the limit decodes.
  const std::optional<RgbaImage> small = decode_png(black_png(30, 20));
  // Shows that the large picture is refused for its size, not for the way these PNGs are written.
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 30u);
  EXPECT_EQ(small->height, 20u);
  for (std::size_t p = 0; p < small->pixels.size(); p += 4) {
    ASSERT_EQ(small->pixels[p] + small->pixels[p + 3], 255) << p;  // opaque black
  }
}

TEST_F(About, LayoutWithAndWithoutTheLogo) {
  const RgbaImage logo = *decode_mark();
  // 2 x 4 pixels of 4 bytes make the 32 bytes; being twice as high as wide, it tells an aspect
  // that is applied from one that is ignored.
  const RgbaImage tall{2, 4, std::vector<std::uint8_t>(32, 255)};
  h.frame([&](Ui& ui) { about(ui, kWordmark, false, false, &logo, opener); });
  const Rect with = about_panel(h.ops()).value();
  const std::optional<PaintOp> image = find_op(h.ops(), PaintOp::Kind::Image);
  ASSERT_TRUE(image);
  // The picture is 0.3 of the box's width, and as the mark is square its height is the same.
  const float lw = 0.3f * with.width();
  EXPECT_NEAR(image->rect.width(), lw, 0.01);
  EXPECT_NEAR(image->rect.height(), lw, 0.01);
  EXPECT_FLOAT_EQ(image->rect.y0, with.y0 + 20);
  EXPECT_FLOAT_EQ(mid(image->rect).x, mid(with).x);
  EXPECT_EQ(image->color, varne::Color32::rgb(255, 255, 255));  // no tint
  // Below the wordmark, from its left edge.
  EXPECT_FLOAT_EQ(with.y0, kWordmark.y1 + 4);
  EXPECT_FLOAT_EQ(with.x0, kWordmark.x0);

  h.frame([&](Ui& ui) { about(ui, kWordmark, false, false, nullptr, opener); });
  const Rect without = about_panel(h.ops()).value();
  EXPECT_FALSE(find_op(h.ops(), PaintOp::Kind::Image));
  // The logo's width follows from the box and never widens it, so leaving it out changes only the
  // height, by the picture and the 12-point gap under it.
  EXPECT_NEAR(without.width(), with.width(), 0.01);
  EXPECT_NEAR(with.height() - without.height(), lw + 12, 0.01);
  // Two margins, nine lines of 18 and the button row, with no gap between text and button: 228 in
  // all.
  EXPECT_FLOAT_EQ(without.height(), 20 + 9 * 18 + 26 + 20);

  // The logo's aspect sets its height.
  h.frame([&](Ui& ui) { about(ui, kWordmark, false, false, &tall, opener); });
  EXPECT_NEAR(find_op(h.ops(), PaintOp::Kind::Image).value().rect.height(), 2 * lw, 0.01);

  // The rows, from the top, centred on the box; the link underlined.
  h.frame([&](Ui& ui) { about(ui, kWordmark, false, false, nullptr, opener); });
  const std::vector<std::string> rows = {"Ostrel Instruments", "ostrel.example",
                                         "Dobrix",             "v. 1.0.0 (8c111c7)",
                                         "intel",              strings::about::plugin_mode()};
  // The line slot of each text above; slots 2, 4 and 8 are not checked. A row's middle is the
  // margin, the slots before it and half a line down: 20 + 18 * 3 + 9 = 83 for "Dobrix".
  const std::vector<int> lines = {0, 1, 3, 5, 6, 7};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::optional<PaintOp> row = find_op(h.ops(), PaintOp::Kind::Text, rows[i]);
    ASSERT_TRUE(row) << rows[i];
    EXPECT_EQ(row->color, theme::TEXT) << rows[i];
    EXPECT_NEAR(mid(row->rect).x, mid(without).x, 0.01) << rows[i];
    EXPECT_NEAR(mid(row->rect).y, without.y0 + 20 + 18 * lines[i] + 9, 0.01) << rows[i];
  }
  const std::optional<PaintOp> underline = find_op(h.ops(), PaintOp::Kind::Line);
  ASSERT_TRUE(underline);
  EXPECT_EQ(underline->width, 1.0f);
  EXPECT_EQ(underline->color, theme::TEXT);
  EXPECT_NEAR(underline->points[0].x,
              find_op(h.ops(), PaintOp::Kind::Text, "ostrel.example").value().rect.x0, 0.01);
}

TEST_F(About, AnswersAndOpensTheSite) {
  struct Case {
    std::string name;
    bool fresh;
    bool escape;
    std::optional<std::string_view> on;  // a text, else outside
    bool closed;
    bool opened;
  };
  // Escape closes the box even when fresh, whereas a fresh box ignores a click on its button or
  // link. The link opens the site and leaves the box open.
  const std::vector<Case> cases = {
      {"the link", false, false, "ostrel.example", false, true},
      {"close", false, false, "[close]", true, false},
      {"a row", false, false, "Dobrix", false, false},
      {"outside", false, false, std::nullopt, true, false},
      {"escape when fresh", true, true, std::nullopt, true, false},
      {"escape", false, true, "Dobrix", true, false},
      {"fresh, on close", true, false, "[close]", false, false},
      {"fresh, on the link", true, false, "ostrel.example", false, false},
  };
  const RgbaImage logo = *decode_mark();
  for (const Case& c : cases) {
    bool closed = false;
    bool fresh = false;
    bool escape = false;
    // Captures by reference, so the flags set between frames reach the next call.
    const auto body = [&](Ui& ui) {
      closed = about(ui, kWordmark, fresh, escape, &logo, opener);
    };
    // Drawn with both flags off, to find where the text to click lies.
    h.frame(body);
    const Point at = c.on ? mid(find_op(h.ops(), PaintOp::Kind::Text, *c.on).value().rect)
                          : Point{700, 500};
    // The opener is shared by all cases, so addresses from an earlier one must go first.
    opener.urls.clear();
    fresh = c.fresh;
    escape = c.escape;
    h.click(at.x, at.y);
    h.frame(body);
    // The first frame after the click may close the box only through Escape. `closed` is
    // overwritten by each frame, so the check further down sees the second frame's answer.
    EXPECT_FALSE(closed && !c.escape) << c.name << ": the press alone";
    h.frame(body);
    EXPECT_EQ(closed, c.closed) << c.name;
    EXPECT_EQ(opener.urls, c.opened ? std::vector<std::string>{"https://ostrel.example/?utm_source=dobrix"}
                                    : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(About, PlacementTextureAndHover) {
  const RgbaImage logo = *decode_mark();
  // Near the bottom: above the wordmark.
  const Rect low{20, 560, 160, 590};
  // Below, the box would start at 594 in an area that ends at 600, so it goes above and ends at
  // 556.
  h.frame([&](Ui& ui) { about(ui, low, false, false, &logo, opener); });
  EXPECT_FLOAT_EQ(about_panel(h.ops()).value().y1, low.y0 - 4);
  // Near the right edge: its right edge on the area's.
  h.frame([&](Ui& ui) { about(ui, {760, 20, 800, 50}, false, false, &logo, opener); });
  EXPECT_FLOAT_EQ(about_panel(h.ops()).value().x1, 800);

  // One texture per context, under the logo's name, kept in the context's memory.
  const varne::TextureSet& textures = h.context().textures();
  // Two frames have drawn the logo by now, yet there is a single entry: the texture is reused
  // rather than added again.
  ASSERT_EQ(textures.entries().size(), 1u);
  EXPECT_EQ(textures.entries()[0].name, "dobrix-about-mark");
  EXPECT_EQ(textures.entries()[0].filter, varne::TextureFilter::Linear);
  EXPECT_EQ(*textures.entries()[0].image, logo);

  // The link and the button show the hand, unless the pointer is held.
  for (const bool held : {false, true}) {
    // "Dobrix" is a plain row, there to show that the hand does not appear over just any text.
    for (const std::string_view t : {"ostrel.example", "[close]", "Dobrix"}) {
      const auto body = [&](Ui& ui) {
        // Set before the box is drawn, which reads it while drawing. It stays in the context
        // between frames, so false has to be written as well.
        set_wav_hold(ui, held);
        about(ui, kWordmark, false, false, &logo, opener);
      };
      // The first frame gives the text's position; the second is drawn with the pointer on it and
      // decides the cursor.
      h.frame(body);
      const Point on = mid(find_op(h.ops(), PaintOp::Kind::Text, t).value().rect);
      h.move(on.x, on.y);
      h.frame(body);
      const bool hand = !held && t != "Dobrix";
      EXPECT_EQ(h.cursor_icon() == varne::CursorIcon::PointingHand, hand) << t << held;
    }
  }
}

}  // namespace
}  // namespace dobrix::widgets::about_test
