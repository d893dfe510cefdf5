#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

// Geometry in points (double), origin top-left. Pixels are a matter of the window's scale.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  friend bool operator==(const Rect&, const Rect&) = default;

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  Point center() const { return {midX(), midY()}; }
  bool isEmpty() const { return size.isEmpty(); }

  // Half-open: the right and bottom edges are outside, as on the phone platform.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  bool intersects(const Rect& o) const {
    return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
  }
  Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
  Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right, size.height - e.top - e.bottom};
  }
  Rect intersection(const Rect& o) const {
    double x1 = std::max(minX(), o.minX()), y1 = std::max(minY(), o.minY());
    double x2 = std::min(maxX(), o.maxX()), y2 = std::min(maxY(), o.maxY());
    if (x2 <= x1 || y2 <= y1) return {};
    return {x1, y1, x2 - x1, y2 - y1};
  }
  // The one place where geometry meets whole pixels: origin floored, size ceiled.
  Rect integral() const {
    double x1 = std::floor(minX()), y1 = std::floor(minY());
    return {x1, y1, std::ceil(maxX() - x1 - 1e-9), std::ceil(maxY() - y1 - 1e-9)};
  }
};

// An affine transform (x' = a x + c y + tx, y' = b x + d y + ty). A view applies its transform about the centre
// of its bounds, as the phone platform does.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

  static constexpr AffineTransform identity() { return {}; }
  static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static constexpr AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  bool isIdentity() const { return *this == AffineTransform{}; }

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The transform applied about a centre point instead of the origin.
  AffineTransform about(Point centre) const {
    AffineTransform t = *this;
    t.tx = centre.x + tx - (a * centre.x + c * centre.y);
    t.ty = centre.y + ty - (b * centre.x + d * centre.y);
    return t;
  }
  // The smallest rectangle holding the transformed corners.
  Rect apply(const Rect& r) const {
    const Point corners[] = {apply(r.origin), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                             apply({r.maxX(), r.maxY()})};
    double x1 = corners[0].x, x2 = x1, y1 = corners[0].y, y2 = y1;
    for (const Point& p : corners) {
      x1 = std::min(x1, p.x);
      x2 = std::max(x2, p.x);
      y1 = std::min(y1, p.y);
      y2 = std::max(y2, p.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
  }
};

}  // namespace ui
