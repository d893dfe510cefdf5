#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ui {

class Image;

// An sRGB colour with alpha, components in 0...1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  // A pattern colour fills by tiling an image (0: a plain colour). Its components are opaque black.
  std::uint32_t patternId = 0;

  friend bool operator==(const Color&, const Color&) = default;

  static constexpr Color rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
  // 0xRRGGBB.
  static constexpr Color hex(std::uint32_t rgb, double a = 1) {
    return Color::rgb(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                      static_cast<int>(rgb & 0xff), a);
  }
  static constexpr Color white(double w = 1, double a = 1) { return {w, w, w, a}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static constexpr Color lightGray() { return {2 / 3.0, 2 / 3.0, 2 / 3.0, 1}; }
  static constexpr Color darkGray() { return {1 / 3.0, 1 / 3.0, 1 / 3.0, 1}; }

  // The colour that tiles the image from its top-left corner, at the image's size in points; clear for no
  // image. The same image gives equal colours.
  static Color pattern(std::shared_ptr<const Image> tile);
  bool isPattern() const { return patternId != 0; }
  std::shared_ptr<const Image> patternImage() const;  // null for a plain colour

  constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool isClear() const { return alpha <= 0; }
  // "#RRGGBBAA", for logs and tests.
  std::string description() const;

  // The colour seen when this one is drawn over `below` (source-over); opaque when `below` is.
  Color over(const Color& below) const;
  // Relative luminance of the opaque colour (sRGB, 0 black ... 1 white), as legibility guidelines define it.
  double luminance() const;
};

// Contrast ratio of two opaque colours, 1 (same) to 21 (black on white). Text needs 4.5 to be legible.
double contrastRatio(const Color& a, const Color& b);

}  // namespace ui
