#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace ui {

namespace detail {
struct PainterImpl;
}

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

// Draws into a view during drawRect, in the view's own coordinates (points). Made by the toolkit only.
class Painter {
 public:
  explicit Painter(detail::PainterImpl* impl) : impl_(impl) {}

  void fillRect(const Rect& rect, Color color);
  void fillRoundedRect(const Rect& rect, double radius, Color color);
  void strokeRect(const Rect& rect, Color color, double lineWidth = 1);
  void strokeRoundedRect(const Rect& rect, double radius, Color color, double lineWidth = 1);
  void fillEllipse(const Rect& rect, Color color);
  void strokeEllipse(const Rect& rect, Color color, double lineWidth = 1);
  void drawLine(Point from, Point to, Color color, double lineWidth = 1);
  // A filled polygon (e.g. a star or a chevron).
  void fillPolygon(const Point* points, size_t count, Color color);
  void strokePolyline(const Point* points, size_t count, Color color, double lineWidth = 1);
  void drawArc(const Rect& rect, double startDegrees, double spanDegrees, Color color, double lineWidth);

  // Caps of resizable images keep their size; the middle stretches.
  void drawImage(const Image& image, const Rect& rect, double alpha = 1);
  void drawImage(const Image& image, const Rect& rect, ContentMode mode, double alpha = 1);

  // One line of text with its baseline placed so that the line box (ascent + descent) starts at rect's top,
  // aligned horizontally in rect; no wrapping or truncation here.
  void drawTextLine(std::string_view text, const Rect& rect, const Font& font, Color color,
                    TextAlignment alignment = TextAlignment::Left, bool underline = false, bool strikethrough = false);
  // Attributed text wrapped in the rect width (at most maxLines, 0 = all), top aligned.
  void drawAttributedText(const AttributedString& text, const Rect& rect, const Font& defaultFont,
                          Color defaultColor, TextAlignment alignment, int maxLines);

  // The part of the current coordinates that this paint shows (a view's paint shows what its paint event
  // asked for, the view tree what shows in the window); none when not known. Drawing outside it shows
  // nothing, so a view of thousands of lines lays out only those up to here.
  std::optional<Rect> visibleRect() const;

  // The size of one device pixel in points (1 / the scale of the surface drawn on): hairlines are this thick.
  double devicePixel() const;

  void save();
  void restore();
  void translate(double dx, double dy);
  // Later drawing goes through the transform first, then through the current one.
  void concat(const AffineTransform& transform);
  void clipTo(const Rect& rect);
  void setOpacity(double alpha);

  detail::PainterImpl* impl() const { return impl_; }

 private:
  detail::PainterImpl* impl_;
};

}  // namespace ui
