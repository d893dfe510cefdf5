/*
 * Draws a repeatable 4:3 picture for an advert and encodes it as a colour baseline JPEG.
 * makeAdvertPicture picks a size and seeds a xorshift generator from the advert id and picture
 * index. One of four scene painters then fills a Canvas with gradients and anti-aliased shapes,
 * the id is stamped in a corner, and the pixels go to encodeJpeg. The Canvas works in units where
 * the picture is 1 wide and 0.75 high, so the scenes do not depend on the size. encodeJpeg
 * quantizes with the standard tables scaled by quality, applies a separable DCT to each 8 x 8
 * block of Y, Cb and Cr, and Huffman-codes the results with the standard tables through BitSink.
 */
#include "tools/standin/StandinPictures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace standin {

namespace {

// ---- drawing ----

struct Rgb {
  double r, g, b;
};

// Linear interpolation per channel: t = 0 gives a, t = 1 gives b, and 0.5 gives the midpoint.
Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb fromHsv(double h, double s, double v) {
  // The hue is wrapped into [0, 360) even when negative (-30 becomes 330), then split into six
  // 60-degree sectors.
  h = std::fmod(std::fmod(h, 360) + 360, 360) / 60;
  const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2) - 1)), m = v - c;
  Rgb p{0, 0, 0};
  // The sector picks the channel order. For h 120, s 1, v 1 the sector is 2, c is 1 and x is 0,
  // giving (0, 255, 0) as doubles on the 0..255 scale.
  switch (static_cast<int>(h)) {
    case 0:
      p = {c, x, 0};
      break;
    case 1:
      p = {x, c, 0};
      break;
    case 2:
      p = {0, c, x};
      break;
    case 3:
      p = {0, x, c};
      break;
    case 4:
      p = {x, 0, c};
      break;
    default:
      p = {c, 0, x};
      break;
  }
  return {(p.r + m) * 255, (p.g + m) * 255, (p.b + m) * 255};
}

// Drawing in a unit square of width 1 and height 0.75 (the pictures are 4:3), scaled to the pixels.
class Canvas {
 public:
  explicit Canvas(PictureSize size) {
    image_.width = size.width;
    image_.height = size.height;
    image_.pixels.assign(static_cast<std::size_t>(size.width * size.height * 3), 0);
    // Pixels per unit equal the width. A height of 0.75 units covers the full picture only because
    // every size in pictureSizeFor is 4:3.
    unit_ = size.width;
  }

  RgbImage& image() { return image_; }
  double unit() const { return unit_; }

  // Alpha blends over the existing pixel: 0 keeps it, 1 replaces it, and the result is clamped and
  // rounded. Coordinates outside the image are ignored, so shapes may run past the edge.
  void set(int x, int y, Rgb c, double alpha = 1) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    auto* p = &image_.pixels[static_cast<std::size_t>((y * image_.width + x) * 3)];
    const double v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
      p[i] = static_cast<std::uint8_t>(std::clamp(p[i] + (v[i] - p[i]) * alpha, 0.0, 255.0) + 0.5);
  }

  // Vertical gradient over the rows from y0 to y1 (units).
  void verticalGradient(double y0, double y1, Rgb top, Rgb bottom) {
    // Fills rows a..b-1. When the span rounds to no rows nothing is drawn, and the b > a test
    // keeps the division defined.
    const int a = px(y0), b = px(y1);
    for (int y = a; y < b; ++y)
      for (int x = 0; x < image_.width; ++x) set(x, y, mix(top, bottom, b > a ? double(y - a) / (b - a) : 0));
  }

  void rect(double x, double y, double w, double h, Rgb c, double alpha = 1) {
    // Pixel ranges are half-open between rounded edges, so rectangles that adjoin share no row or
    // column.
    for (int py = px(y); py < px(y + h); ++py)
      for (int qx = px(x); qx < px(x + w); ++qx) set(qx, py, c, alpha);
  }

  // Anti-aliased by coverage of 4 x 4 samples per pixel on the edge.
  template <typename Inside>
  void shape(double x0, double y0, double x1, double y1, Rgb c, Inside inside, double alpha = 1) {
    // The bounding box is widened by one pixel and clipped to the image, so partly covered edge
    // pixels are sampled.
    for (int py = std::max(0, px(y0) - 1); py <= std::min(image_.height - 1, px(y1) + 1); ++py) {
      for (int qx = std::max(0, px(x0) - 1); qx <= std::min(image_.width - 1, px(x1) + 1); ++qx) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            hits += inside((qx + (sx + 0.5) / 4) / unit_, (py + (sy + 0.5) / 4) / unit_);
        // Coverage scales the alpha: 8 of 16 samples inside paints the colour at half the given
        // opacity. Pixels with no hits are untouched.
        if (hits) set(qx, py, c, alpha * hits / 16.0);
      }
    }
  }

  void circle(double cx, double cy, double r, Rgb c, double alpha = 1) {
    shape(
        cx - r, cy - r, cx + r, cy + r, c,
        [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, alpha);
  }

  void roundedRect(double x, double y, double w, double h, double radius, Rgb c, double alpha = 1) {
    shape(
        x, y, x + w, y + h, c,
        [=](double u, double v) {
          // Points outside the box are out. Inside it, dx and dy measure how far the point lies
          // beyond the box shrunk by the radius; both are zero along the straight parts, so only
          // the corners are cut by the circle test.
          if (u < x || v < y || u > x + w || v > y + h) return false;
          const double dx = std::max({x + radius - u, 0.0, u - (x + w - radius)});
          const double dy = std::max({y + radius - v, 0.0, v - (y + h - radius)});
          return dx * dx + dy * dy <= radius * radius;
        },
        alpha);
  }

  void triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c) {
    // The sign of this cross product tells which side of the edge from (x0, y0) to (x1, y1) the
    // point lies on.
    auto side = [](double x0, double y0, double x1, double y1, double x, double y) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    shape(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}), c,
          [=](double x, double y) {
            const double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y),
                         d3 = side(cx, cy, ax, ay, x, y);
            // A point is inside when the three signs do not mix. This works for either vertex
            // order, and a point on an edge (a zero) counts as inside.
            return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
          });
  }

 private:
  // Converts units to pixels, rounding to the nearest: at a width of 640, 0.5 units is 320.
  int px(double u) const { return static_cast<int>(std::lround(u * unit_)); }
  RgbImage image_;
  double unit_;
};

// A 5 x 7 pixel font for the id: digits and '#'.
constexpr std::array<std::array<std::uint8_t, 7>, 11> kGlyphs = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},  // #
}};

// The text "#<id>" on a dark label in the lower left corner, readable from the thumbnail up.
void drawId(Canvas& canvas, int advertId) {
  const std::string text = "#" + std::to_string(advertId);
  // The font dot is height / 80 pixels, at least 1: 6 at 480 rows and 1 at 72.
  const int dot = std::max(1, canvas.image().height / 80);
  const int advance = 6 * dot, pad = 2 * dot;
  // The label is the text pitch of 6 dots per character, less the trailing gap, plus 2 dots of
  // padding each side. "#12" with a dot of 1 gives 21 x 11 pixels.
  const int w = static_cast<int>(text.size()) * advance - dot + 2 * pad, h = 7 * dot + 2 * pad;
  // Anchored 2 dots from the left and bottom edges.
  const int x0 = 2 * dot, y0 = canvas.image().height - h - 2 * dot;
  // Pixel positions are divided by the unit to pass through the Canvas's unit-based calls, which
  // round back to the same pixels.
  const double u = canvas.unit();
  canvas.roundedRect(x0 / u, y0 / u, w / u, h / u, dot * 1.5 / u, {20, 20, 28}, 0.78);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // '#' uses the last glyph; a digit indexes by its value.
    const auto& glyph = kGlyphs[text[i] == '#' ? 10 : static_cast<std::size_t>(text[i] - '0')];
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (glyph[static_cast<std::size_t>(row)] & (0x10 >> col))
          canvas.rect((x0 + pad + static_cast<int>(i) * advance + col * dot) / u, (y0 + pad + row * dot) / u,
                      dot / u, dot / u, {255, 255, 255});
  }
}

// A small deterministic generator, so one advert always gets the same picture.
class Seed {
 public:
  // The value is scrambled and one step is taken before the first use.
  explicit Seed(std::uint32_t value) : state_(value * 2654435761u + 0x9E3779B9u) { next(); }
  // A xorshift step with shifts 13, 17 and 5.
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Steps of 1/10000 in [0, 0.9999].
  double unit() { return (next() % 10000) / 10000.0; }
  double between(double a, double b) { return a + (b - a) * unit(); }

 private:
  std::uint32_t state_;
};

void drawHome(Canvas& c, Seed& s, double hue, int index) {
  // index % 3 picks the variant: 0 is a house by day, 1 a room, 2 a house at dusk. The sky, sun
  // and ground are always drawn first and use the same seed draws in every variant.
  const bool dusk = index % 3 == 2;
  c.verticalGradient(0, 0.5, dusk ? fromHsv(hue + 200, 0.5, 0.35) : fromHsv(205, 0.45, 0.95),
                     dusk ? fromHsv(25, 0.6, 0.95) : fromHsv(195, 0.25, 1));
  c.circle(s.between(0.1, 0.9), s.between(0.08, 0.2), 0.05, dusk ? Rgb{255, 200, 120} : Rgb{255, 230, 90});
  c.verticalGradient(0.5, 0.75, fromHsv(100 + s.between(-20, 20), 0.55, 0.7), fromHsv(95, 0.6, 0.45));
  // The room covers the sky and ground completely, then the function returns, so the house's seed
  // draws never happen.
  if (index % 3 == 1) {
    // A room: wall, floor and a window.
    c.rect(0, 0, 1, 0.52, fromHsv(hue, 0.18, 0.95));
    c.verticalGradient(0.52, 0.75, fromHsv(30, 0.45, 0.7), fromHsv(28, 0.55, 0.45));
    c.rect(0.56, 0.1, 0.3, 0.3, {250, 250, 250});
    c.rect(0.58, 0.12, 0.26, 0.26, fromHsv(200, 0.4, 0.95));
    c.rect(0.705, 0.1, 0.01, 0.3, {250, 250, 250});
    c.roundedRect(0.1, 0.36, 0.36, 0.2, 0.03, fromHsv(hue + 180, 0.6, 0.7));  // a sofa
    c.roundedRect(0.1, 0.3, 0.08, 0.2, 0.03, fromHsv(hue + 180, 0.6, 0.6));
    c.roundedRect(0.38, 0.3, 0.08, 0.2, 0.03, fromHsv(hue + 180, 0.6, 0.6));
    return;
  }
  // The house's position, width and wall top come from the seed. The roof triangle overhangs the
  // wall by 0.04 on each side and peaks 0.16 above the wall top.
  const double x = s.between(0.2, 0.42), w = s.between(0.36, 0.5), top = s.between(0.3, 0.36);
  const Rgb wall = fromHsv(hue, 0.45, 0.92), roof = fromHsv(hue + 160, 0.7, 0.6);
  c.rect(x, top, w, 0.58 - top, wall);
  c.triangle(x - 0.04, top + 0.005, x + w + 0.04, top + 0.005, x + w / 2, top - 0.16, roof);
  // Two or three windows, spaced evenly across the wall.
  const int windows = 2 + static_cast<int>(s.next() % 2);
  for (int i = 0; i < windows; ++i)
    c.rect(x + w * (i + 0.5) / windows - 0.035, top + 0.05, 0.07, 0.07, fromHsv(200, 0.35, 1));
  c.rect(x + w / 2 - 0.04, 0.58 - 0.13, 0.08, 0.13, fromHsv(hue + 20, 0.7, 0.4));
  c.circle(x - 0.1, 0.5, 0.08, fromHsv(120, 0.6, 0.5));  // a tree
  c.rect(x - 0.105, 0.5, 0.012, 0.09, {110, 80, 50});
}

void drawCar(Canvas& c, Seed& s, double hue, int index) {
  c.verticalGradient(0, 0.45, fromHsv(hue + 180, 0.3, 0.95), fromHsv(hue + 200, 0.12, 1));
  c.verticalGradient(0.45, 0.75, {95, 98, 105}, {60, 62, 68});
  for (double x = 0.02; x < 1; x += 0.16) c.rect(x, 0.62, 0.08, 0.012, {235, 235, 235});
  const Rgb body = fromHsv(hue, 0.8, 0.85), glass = fromHsv(200, 0.3, 0.75);
  // Odd-indexed pictures keep the car at x = 0.22; even ones take a seeded position.
  const double x = index % 2 ? 0.22 : s.between(0.12, 0.22), y = 0.38;
  // Drawn in order: cabin, body, windows, headlight, wheels. Each covers the one before, so the
  // wheels overlap the body's lower edge.
  c.roundedRect(x + 0.12, y - 0.1, 0.34, 0.14, 0.05, body);
  c.roundedRect(x, y, 0.6, 0.14, 0.05, body);
  c.roundedRect(x + 0.15, y - 0.075, 0.13, 0.08, 0.02, glass);
  c.roundedRect(x + 0.3, y - 0.075, 0.13, 0.08, 0.02, glass);
  c.rect(x + 0.56, y + 0.03, 0.04, 0.025, {255, 240, 170});  // headlight
  for (double wx : {x + 0.13, x + 0.47}) {
    c.circle(wx, y + 0.14, 0.06, {30, 30, 32});
    c.circle(wx, y + 0.14, 0.028, {190, 190, 195});
  }
}

// The index is unused; all variation comes from the seed and the hue.
void drawJob(Canvas& c, Seed& s, double hue, int) {
  c.verticalGradient(0, 0.75, fromHsv(hue, 0.35, 0.95), fromHsv(hue + 30, 0.55, 0.75));
  // Six translucent circles at alpha 0.35 are scattered over the background.
  for (int i = 0; i < 6; ++i)
    c.circle(s.between(0, 1), s.between(0, 0.75), s.between(0.04, 0.14), fromHsv(hue + 60 * i, 0.4, 1), 0.35);
  const Rgb bag = fromHsv(hue + 180, 0.65, 0.45);
  c.roundedRect(0.32, 0.28, 0.36, 0.26, 0.03, bag);
  c.roundedRect(0.43, 0.22, 0.14, 0.08, 0.02, bag);
  c.roundedRect(0.455, 0.245, 0.09, 0.05, 0.01, fromHsv(hue, 0.35, 0.95));
  c.rect(0.32, 0.37, 0.36, 0.015, fromHsv(hue + 180, 0.6, 0.3));
  c.rect(0.485, 0.355, 0.03, 0.045, {230, 200, 90});
}

void drawThing(Canvas& c, Seed& s, double hue, int index) {
  const Rgb back = fromHsv(hue + 150, 0.25, 0.97);
  c.rect(0, 0, 1, 0.75, back);
  // A pattern behind: stripes or dots.
  if ((s.next() + static_cast<unsigned>(index)) % 2) {
    for (double x = -0.1; x < 1.1; x += 0.12) c.rect(x, 0, 0.05, 0.5, fromHsv(hue + 150, 0.35, 0.9));
  } else {
    for (double y = 0.05; y < 0.5; y += 0.1)
      for (double x = 0.05; x < 1; x += 0.1) c.circle(x, y, 0.018, fromHsv(hue + 150, 0.4, 0.88));
  }
  c.verticalGradient(0.5, 0.75, fromHsv(30, 0.35, 0.75), fromHsv(28, 0.45, 0.55));  // a table
  const Rgb main = fromHsv(hue, 0.75, 0.9), second = fromHsv(hue + 40, 0.7, 0.8);
  // A second seed draw plus the index picks one of three objects.
  switch ((s.next() + static_cast<unsigned>(index)) % 3) {
    case 0:  // a ball and a box
      c.roundedRect(0.5, 0.3, 0.26, 0.26, 0.02, second);
      c.circle(0.34, 0.45, 0.12, main);
      c.circle(0.3, 0.41, 0.03, {255, 255, 255}, 0.6);
      break;
    case 1:  // a vase
      c.roundedRect(0.4, 0.2, 0.2, 0.36, 0.08, main);
      c.rect(0.46, 0.14, 0.08, 0.08, main);
      c.rect(0.4, 0.33, 0.2, 0.03, second);
      break;
    default:  // a lamp
      c.triangle(0.36, 0.32, 0.64, 0.32, 0.5, 0.12, main);
      c.rect(0.49, 0.32, 0.02, 0.2, {80, 80, 85});
      c.roundedRect(0.4, 0.5, 0.2, 0.05, 0.02, second);
      break;
  }
}

// ---- JPEG ----

constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quantization tables in natural row order. encodeJpeg scales them by quality and writes them in
// zigzag order.
constexpr std::array<int, 64> kLumaQuant = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
constexpr std::array<int, 64> kChromaQuant = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables: code counts per length, then the symbols.
struct HuffmanSpec {
  std::array<std::uint8_t, 16> bits;
  std::vector<std::uint8_t> values;
};

// The DC tables list 12 symbols, the categories 0 to 11.
const HuffmanSpec kDcLuma{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kDcChroma{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kAcLuma{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
     0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
     0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
     0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
     0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
     0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
     0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
     0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
     0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
     0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanSpec kAcChroma{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
     0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
     0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
     0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
     0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
     0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
     0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
     0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
     0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
     0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Code and length indexed by symbol. Symbols a table lacks keep length 0.
struct HuffmanCodes {
  std::array<unsigned, 256> code{};
  std::array<int, 256> length{};
};

// Canonical codes, as in JPEG. For kDcLuma, symbol 0 is "00", symbols 1..5 are "010".."110", and
// symbol 6 is "1110".
HuffmanCodes codesOf(const HuffmanSpec& spec) {
  HuffmanCodes out;
  unsigned code = 0;
  std::size_t k = 0;
  for (int len = 1; len <= 16; ++len) {
    // k walks `values` in order, so the symbols must be listed sorted by code length, in the
    // counts that `bits` gives.
    for (int n = 0; n < spec.bits[static_cast<std::size_t>(len - 1)]; ++n, ++k) {
      out.code[spec.values[k]] = code++;
      out.length[spec.values[k]] = len;
    }
    code <<= 1;
  }
  return out;
}

// Packs codes most significant bit first and writes a 0 after every 0xFF byte, so the data never
// reads as a marker.
class BitSink {
 public:
  void put(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      byte_ = static_cast<unsigned char>((byte_ << 1) | ((code >> i) & 1u));
      if (++count_ == 8) flush();
    }
  }
  std::string finish() {
    while (count_ != 0) put(1, 1);
    return std::move(out_);
  }

 private:
  void flush() {
    out_ += static_cast<char>(byte_);
    if (byte_ == 0xFF) out_ += '\0';
    byte_ = 0;
    count_ = 0;
  }
  std::string out_;
  unsigned char byte_ = 0;
  int count_ = 0;
};

// The big-endian length counts its own two bytes plus the payload.
void segment(std::string& out, unsigned char marker, const std::string& payload) {
  out += '\xFF';
  out += static_cast<char>(marker);
  out += static_cast<char>(((payload.size() + 2) >> 8) & 0xFF);
  out += static_cast<char>((payload.size() + 2) & 0xFF);
  out += payload;
}

// The bit length of |v|: 5 gives 3, 0 gives 0, -255 gives 8.
int category(int v) {
  int m = v < 0 ? -v : v, n = 0;
  while (m) ++n, m >>= 1;
  return n;
}

// A negative v is sent as v + 2^size - 1: -5 with size 3 becomes 2, sent as the bits "010". A size
// of 0 writes nothing.
void putValue(BitSink& bits, int v, int size) {
  if (size) bits.put(static_cast<unsigned>(v >= 0 ? v : v + (1 << size) - 1), size);
}

}  // namespace

// Every category root other than the three listed draws the generic Thing scene.
PictureScene sceneForCategoryRoot(int root) {
  switch (root) {
    case 16:
      return PictureScene::Home;
    case 4:
      return PictureScene::Car;
    case 14:
      return PictureScene::Job;
    default:
      return PictureScene::Thing;
  }
}

PictureSize pictureSizeFor(int size) {
  static constexpr PictureSize sizes[] = {{640, 480}, {480, 360}, {320, 240}, {160, 120}, {96, 72}};
  // The size is clamped to 1..5, where 1 is 640 x 480 and 5 is 96 x 72.
  return sizes[std::clamp(size, 1, 5) - 1];
}

std::string makeAdvertPicture(int advertId, PictureScene scene, int index, int size) {
  Canvas canvas(pictureSizeFor(size));
  // The seed depends on both the id and the index, so each picture of an advert differs. The hue
  // depends on the id alone plus 25 degrees per index, so one advert's pictures stay related in
  // colour.
  Seed seed(static_cast<std::uint32_t>(advertId) * 31u + static_cast<std::uint32_t>(index));
  const double hue = Seed(static_cast<std::uint32_t>(advertId)).between(0, 360) + index * 25;
  switch (scene) {
    case PictureScene::Home:
      drawHome(canvas, seed, hue, index);
      break;
    case PictureScene::Car:
      drawCar(canvas, seed, hue, index);
      break;
    case PictureScene::Job:
      drawJob(canvas, seed, hue, index);
      break;
    case PictureScene::Thing:
      drawThing(canvas, seed, hue, index);
      break;
  }
  drawId(canvas, advertId);
  // Sizes 4 and 5 (160 and 96 wide) are encoded at quality 85; larger ones at 75.
  return encodeJpeg(canvas.image(), size >= 4 ? 85 : 75);
}

std::string encodeJpeg(const RgbImage& image, int quality) {
  quality = std::clamp(quality, 1, 100);
  // Quality becomes a percentage of the base tables: 75 gives 50%, 85 gives 30%, and below 50 it
  // is 5000 / quality, so 25 gives 200%.
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  std::array<int, 64> quant[2];
  for (int i = 0; i < 64; ++i) {
    // Rounded and clamped to 1..255, so each entry fits one byte and is never zero. The first luma
    // entry, 16, becomes (16 x 50 + 50) / 100 = 8 at quality 75.
    quant[0][static_cast<std::size_t>(i)] =
        std::clamp((kLumaQuant[static_cast<std::size_t>(i)] * scale + 50) / 100, 1, 255);
    quant[1][static_cast<std::size_t>(i)] =
        std::clamp((kChromaQuant[static_cast<std::size_t>(i)] * scale + 50) / 100, 1, 255);
  }
  std::string out = "\xFF\xD8";
  segment(out, 0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
  for (int t = 0; t < 2; ++t) {
    std::string dqt(1, static_cast<char>(t));
    for (int i = 0; i < 64; ++i)
      dqt += static_cast<char>(quant[t][static_cast<std::size_t>(kZigzag[static_cast<std::size_t>(i)])]);
    segment(out, 0xDB, dqt);
  }
  std::string sof = "\x08";
  sof += static_cast<char>(image.height >> 8);
  sof += static_cast<char>(image.height & 0xFF);
  sof += static_cast<char>(image.width >> 8);
  sof += static_cast<char>(image.width & 0xFF);
  // Three components, each with 1 x 1 sampling. Luma uses quantization table 0 and both chroma
  // components use table 1; there is no subsampling, so each 8 x 8 area gives one block per
  // component.
  sof += std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10);
  segment(out, 0xC0, sof);
  const HuffmanSpec* specs[4] = {&kDcLuma, &kAcLuma, &kDcChroma, &kAcChroma};
  // The high nibble is the table class (0 DC, 1 AC) and the low nibble the table id: 0 for luma, 1
  // for chroma.
  const unsigned char classes[4] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < 4; ++i) {
    std::string dht(1, static_cast<char>(classes[i]));
    dht.append(reinterpret_cast<const char*>(specs[i]->bits.data()), 16);
    dht.append(reinterpret_cast<const char*>(specs[i]->values.data()), specs[i]->values.size());
    segment(out, 0xC4, dht);
  }
  // Scan header: all three components, luma on Huffman tables 0 and chroma on tables 1, covering
  // the full coefficient range.
  segment(out, 0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));

  const HuffmanCodes dc[2] = {codesOf(kDcLuma), codesOf(kDcChroma)};
  const HuffmanCodes ac[2] = {codesOf(kAcLuma), codesOf(kAcChroma)};
  // Cosines of the forward DCT.
  double cosines[8][8];
  for (int x = 0; x < 8; ++x)
    for (int u = 0; u < 8; ++u) cosines[x][u] = std::cos((2 * x + 1) * u * M_PI / 16);
  BitSink bits;
  // One DC predictor per component, starting at 0 for the image.
  int previousDc[3] = {0, 0, 0};
  auto sample = [&](int x, int y, int component) {
    // Coordinates past the last row or column repeat the edge pixel, so a size that is not a
    // multiple of 8 still fills whole blocks.
    x = std::min(x, image.width - 1);
    y = std::min(y, image.height - 1);
    const auto* p = &image.pixels[static_cast<std::size_t>((y * image.width + x) * 3)];
    const double r = p[0], g = p[1], b = p[2];
    switch (component) {
      case 0:
        // YCbCr with luma shifted by -128. The chroma formulas are already centred on zero, so
        // they need no shift.
        return 0.299 * r + 0.587 * g + 0.114 * b - 128;
      case 1:
        return -0.168736 * r - 0.331264 * g + 0.5 * b;
      default:
        return 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
  };
  // The blocks are interleaved: for each 8 x 8 area, the Y, Cb and Cr blocks in turn, the order
  // the scan header lists.
  for (int by = 0; by < image.height; by += 8) {
    for (int bx = 0; bx < image.width; bx += 8) {
      for (int component = 0; component < 3; ++component) {
        const int table = component == 0 ? 0 : 1;
        double block[8][8];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) block[y][x] = sample(bx + x, by + y, component);
        // Separable: the columns first, then the rows.
        double columns[8][8];
        for (int v = 0; v < 8; ++v)
          for (int x = 0; x < 8; ++x) {
            double sum = 0;
            // First pass: down each column x, from rows y to frequency v.
            for (int y = 0; y < 8; ++y) sum += block[y][x] * cosines[y][v];
            columns[v][x] = sum;
          }
        int coefficients[64];
        for (int v = 0; v < 8; ++v) {
          for (int u = 0; u < 8; ++u) {
            double sum = 0;
            // Second pass: along each row, from x to frequency u. Coefficients are stored
            // row-major at v * 8 + u, the natural order that the quantization tables and kZigzag
            // use.
            for (int x = 0; x < 8; ++x) sum += columns[v][x] * cosines[x][u];
            const double cu = u == 0 ? M_SQRT1_2 : 1, cv = v == 0 ? M_SQRT1_2 : 1;
            // The 1/4 Cu Cv factor normalises the transform, so a flat block of value p (after the
            // shift) gives DC 8p.
            const double value = 0.25 * cu * cv * sum;
            coefficients[v * 8 + u] =
                static_cast<int>(std::lround(value / quant[table][static_cast<std::size_t>(v * 8 + u)]));
          }
        }
        const int dcValue = coefficients[0];
        // Each DC is coded as the difference from the same component's previous block.
        const int diff = dcValue - previousDc[component];
        previousDc[component] = dcValue;
        const int dcSize = category(diff);
        bits.put(dc[table].code[static_cast<std::size_t>(dcSize)],
                 dc[table].length[static_cast<std::size_t>(dcSize)]);
        putValue(bits, diff, dcSize);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
          const int value = coefficients[kZigzag[static_cast<std::size_t>(k)]];
          if (value == 0) {
            ++run;
            continue;
          }
          // Runs of more than 15 zeros before a nonzero value are sent as 0xF0 symbols, each
          // standing for 16 zeros. For example, 20 zeros then a 3 give 0xF0, then symbol 0x42 (run
          // 4, size 2).
          while (run > 15) {
            bits.put(ac[table].code[0xF0], ac[table].length[0xF0]);
            run -= 16;
          }
          const int size = category(value);
          // The run goes in the high nibble of the symbol and the size in the low nibble.
          const auto symbol = static_cast<std::size_t>((run << 4) | size);
          bits.put(ac[table].code[symbol], ac[table].length[symbol]);
          putValue(bits, value, size);
          run = 0;
        }
        // Trailing zeros end with end-of-block 0x00. When coefficient 63 is nonzero, no
        // end-of-block is written.
        if (run > 0) bits.put(ac[table].code[0x00], ac[table].length[0x00]);
      }
    }
  }
  out += bits.finish();
  out += "\xFF\xD9";
  return out;
}

}  // namespace standin
