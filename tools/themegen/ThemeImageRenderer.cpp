/*
 * Turns one image entry of the JSON spec into a transparent ARGB image. The constructor parses the
 * document's colour and icon tables once. After that, render sizes the canvas from the entry's
 * point size times the scale and paints the background, then the icon, then the text, all under
 * one scaled painter, so every drawing step works in points. Colour strings all pass through color
 * and rectangles through rectOf. A SpecError or JSON error raised while drawing is rethrown with
 * the image's name in front.
 */
#include "tools/themegen/ThemeImageRenderer.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace themegen {

using json = nlohmann::ordered_json;

namespace {

// HexRgb keeps only "#rrggbb", so the alpha is lost here; drawIcon passes it on separately as the
// SVG opacity.
std::string hexOf(const QColor& c) { return c.name(QColor::HexRgb).toStdString(); }

// The outline of a rectangle whose listed corners are rounded ("all", "top", "bottom" or "none").
QPainterPath roundedPath(QRectF r, double radius, const std::string& corners) {
  QPainterPath path;
  // A radius of zero or less draws square corners whatever "corners" says.
  if (radius <= 0 || corners == "none") {
    path.addRect(r);
    return path;
  }
  if (corners == "all") {
    path.addRoundedRect(r, radius, radius);
    return path;
  }
  // Any value here other than "top", unknown words included, rounds the bottom pair.
  const bool top = corners == "top";
  const double rt = top ? radius : 0;
  const double rb = top ? 0 : radius;
  // Runs clockwise from the top-left and adds an arc only for the rounded pair. With r = (0, 0,
  // 20, 10), radius 3 and "top": the top edge runs 3 to 17, an arc ends at (20, 3), the path goes
  // straight down to (20, 10), across to (0, 10), up to (0, 3), and an arc ends at (3, 0).
  path.moveTo(r.left() + rt, r.top());
  path.lineTo(r.right() - rt, r.top());
  if (rt > 0) path.arcTo(r.right() - 2 * rt, r.top(), 2 * rt, 2 * rt, 90, -90);
  path.lineTo(r.right(), r.bottom() - rb);
  if (rb > 0) path.arcTo(r.right() - 2 * rb, r.bottom() - 2 * rb, 2 * rb, 2 * rb, 0, -90);
  path.lineTo(r.left() + rb, r.bottom());
  if (rb > 0) path.arcTo(r.left(), r.bottom() - 2 * rb, 2 * rb, 2 * rb, 270, -90);
  path.lineTo(r.left(), r.top() + rt);
  if (rt > 0) path.arcTo(r.left(), r.top(), 2 * rt, 2 * rt, 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace

// A present key that is not a four-element array throws SpecError, and a non-numeric element
// throws a JSON type error from get<double>; inside render both come back prefixed with the image
// name.
QRectF rectOf(const json& spec, const char* key, QRectF fallback) {
  if (!spec.contains(key)) return fallback;
  const json& a = spec.at(key);
  if (!a.is_array() || a.size() != 4) throw SpecError(std::string("\"") + key + "\" is not [x, y, w, h]");
  return QRectF(a[0].get<double>(), a[1].get<double>(), a[2].get<double>(), a[3].get<double>());
}

// A colour string that QColor cannot parse throws SpecError naming its key. Icon values are kept
// as raw SVG bodies, which drawIcon wraps later.
ThemeImageRenderer::ThemeImageRenderer(const json& colors, const json& icons) {
  for (auto it = colors.begin(); it != colors.end(); ++it) {
    QColor c(QString::fromStdString(it.value().get<std::string>()));
    if (!c.isValid()) throw SpecError("colour " + it.key() + " is not #RRGGBB");
    colors_[it.key()] = c;
  }
  for (auto it = icons.begin(); it != icons.end(); ++it) icons_[it.key()] = it.value().get<std::string>();
}

// The literals "white" and "clear" are checked before the theme table, so a theme colour with
// either name is never used. "#FF000080" gives red at alpha 128, and a 7-character code is opaque.
QColor ThemeImageRenderer::color(const std::string& value) const {
  if (value == "white") return QColor(255, 255, 255);
  if (value == "clear") return QColor(0, 0, 0, 0);
  if (!value.empty() && value[0] == '#' && (value.size() == 7 || value.size() == 9)) {
    bool ok = true;
    auto part = [&](size_t at) { return QString::fromStdString(value.substr(at, 2)).toInt(&ok, 16); };
    QColor c(part(1), part(3), part(5), value.size() == 9 ? part(7) : 255);
    if (ok) return c;
  }
  auto it = colors_.find(value);
  if (it == colors_.end()) throw SpecError("unknown colour \"" + value + "\"");
  return it->second;
}

// The pixel size is rounded: 8.5 points at scale 1 gives 9 pixels, and 13 points at scale 2 gives
// 26. A missing or malformed "size" throws before the try block, so that error carries no name
// prefix.
QImage ThemeImageRenderer::render(const std::string& name, const json& spec, double scale) const {
  const json& sz = spec.at("size");
  const QSizeF size(sz.at(0).get<double>(), sz.at(1).get<double>());
  if (size.width() <= 0 || size.height() <= 0) throw SpecError(name + ": empty size");
  QImage image(static_cast<int>(size.width() * scale + 0.5), static_cast<int>(size.height() * scale + 0.5),
               QImage::Format_ARGB32_Premultiplied);
  // With a pixel ratio of 1 the painter starts at one unit per pixel, so the p.scale below alone
  // decides how points map to pixels.
  image.setDevicePixelRatio(1);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  try {
    drawBackground(p, spec, size);
    if (spec.contains("icon")) drawIcon(p, spec, size);
    if (spec.contains("text")) drawText(p, spec, size);
  } catch (const SpecError& e) {
    throw SpecError(name + ": " + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw SpecError(name + ": " + e.what());
  }
  p.end();
  return image;
}

// "clear", "icon" and "text" draw no background; "line" and "pattern" fill the whole image; any
// other kind except rect, badge and circle throws.
void ThemeImageRenderer::drawBackground(QPainter& p, const json& spec, QSizeF size) const {
  const std::string kind = spec.at("kind").get<std::string>();
  const QRectF full(QPointF(0, 0), size);
  if (kind == "clear" || kind == "icon" || kind == "text") return;
  if (kind == "line") {
    p.fillRect(full, color(spec.at("fill").get<std::string>()));
    return;
  }
  if (kind == "pattern") {
    p.fillRect(full, color(spec.at("fill").get<std::string>()));
    p.setPen(Qt::NoPen);
    p.setBrush(color(spec.at("dot").get<std::string>()));
    // Two dots of radius 0.6 points at the quarter and three-quarter positions; a 4 by 4 image
    // gets them at (1, 1) and (3, 3).
    p.drawEllipse(QPointF(size.width() / 4, size.height() / 4), 0.6, 0.6);
    p.drawEllipse(QPointF(size.width() * 3 / 4, size.height() * 3 / 4), 0.6, 0.6);
    return;
  }
  if (kind != "rect" && kind != "badge" && kind != "circle") throw SpecError("unknown kind \"" + kind + "\"");

  const double inset = spec.value("inset", 0.0);
  QRectF r = full.adjusted(inset, inset, -inset, -inset);
  // The shadow always rounds all four corners, whatever "corners" says. For a 40 by 30 card with
  // no inset, the shadow covers (0, 1, 40, 29) and the card (0, 0, 40, 29), so only a one-point
  // strip shows at the bottom.
  if (spec.value("shadow", false)) {
    // A soft one-point drop below the card; the card itself ends one point higher.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawPath(roundedPath(r.adjusted(0, 1, 0, 0), spec.value("radius", 0.0), "all"));
    r.adjust(0, 0, 0, -1);
  }
  const bool stroked = spec.contains("stroke");
  // A one-point stroke sits on whole pixels when the path runs half a point inside.
  const QRectF shape = stroked ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r;
  QPainterPath path;
  if (kind == "circle") {
    path.addEllipse(shape);
  } else {
    path = roundedPath(shape, spec.value("radius", 0.0), spec.value("corners", std::string("all")));
  }
  // A gradient wins over a fill. With neither, the default brush fills nothing, so only the accent
  // and the stroke appear. The gradient spans r, not the half-point-inset shape.
  QBrush brush;
  if (spec.contains("gradient")) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, color(spec.at("gradient").at(0).get<std::string>()));
    g.setColorAt(1, color(spec.at("gradient").at(1).get<std::string>()));
    brush = QBrush(g);
  } else if (spec.contains("fill")) {
    brush = QBrush(color(spec.at("fill").get<std::string>()));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(brush);
  p.drawPath(path);
  if (spec.contains("accent")) {
    // A four-point stripe along the left edge, inside the outline.
    p.save();
    // Clipping to the outline makes the stripe follow rounded corners instead of poking out past
    // them.
    p.setClipPath(path);
    p.fillRect(QRectF(r.left(), r.top(), 4, r.height()), color(spec.at("accent").get<std::string>()));
    p.restore();
  }
  if (stroked) {
    p.save();
    // The cut strips are one point wide along the edges of the whole image, not of r, so an inset
    // shape's stroke lying outside those strips stays drawn. For example, borders ["top"] cuts the
    // bottom, left and right strips.
    if (spec.contains("borders")) {
      // Leave out the edges that are not listed, so stacked pieces share one line.
      QPainterPath keep;
      keep.addRect(full);
      const auto& b = spec.at("borders");
      auto listed = [&](const char* edge) { return std::find(b.begin(), b.end(), edge) != b.end(); };
      QPainterPath cut;
      if (!listed("top")) cut.addRect(QRectF(0, 0, size.width(), 1));
      if (!listed("bottom")) cut.addRect(QRectF(0, size.height() - 1, size.width(), 1));
      if (!listed("left")) cut.addRect(QRectF(0, 0, 1, size.height()));
      if (!listed("right")) cut.addRect(QRectF(size.width() - 1, 0, 1, size.height()));
      p.setClipPath(keep.subtracted(cut));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color(spec.at("stroke").get<std::string>()), 1));
    p.drawPath(path);
    p.restore();
  }
}

// The colour comes from "iconColor", else from "color". The stroke width is in units of the
// 24-unit viewBox, and std::to_string writes it with six decimals (1.750000).
void ThemeImageRenderer::drawIcon(QPainter& p, const json& spec, QSizeF size) const {
  const std::string icon = spec.at("icon").get<std::string>();
  auto it = icons_.find(icon);
  if (it == icons_.end()) throw SpecError("unknown icon \"" + icon + "\"");
  const std::string colourName = spec.contains("iconColor") ? spec.at("iconColor").get<std::string>()
                                                             : spec.at("color").get<std::string>();
  const QColor c = color(colourName);
  const std::string hex = hexOf(c);
  const double opacity = c.alphaF();
  const double width = spec.value("strokeWidth", 1.75);
  const bool filled = spec.value("filled", false);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"" +
                          (filled ? hex : std::string("none")) + "\" stroke=\"" + hex + "\" stroke-width=\"" +
                          std::to_string(width) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"" +
                          " opacity=\"" + std::to_string(opacity) + "\">" + it->second + "</svg>";
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  if (!renderer.isValid()) throw SpecError("icon \"" + icon + "\" is not valid SVG");
  // Icons are square: centre the largest square that fits the longer side of the icon rectangle, so thin
  // glyphs (a chevron in 8 x 13) keep their proportions.
  const QRectF area = rectOf(spec, "iconRect", QRectF(QPointF(0, 0), size));
  // For an 8 by 13 iconRect at the origin, side is 13 and the square is (-2.5, 0, 13, 13); the
  // clip below then trims the overflow to the rectangle.
  const double side = std::max(area.width(), area.height());
  const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
  p.save();
  p.setClipRect(area);
  renderer.render(&p, square);
  p.restore();
}

// "Light" and "Medium" pick those weights and anything else is Normal. The pixel size is truncated
// (12.5 becomes 12) and is in points, so it doubles at scale 2. The text is one centred line in
// textRect, or in the whole image when textRect is absent.
void ThemeImageRenderer::drawText(QPainter& p, const json& spec, QSizeF size) const {
  QFont font("Roboto");
  const std::string face = spec.value("font", std::string("Regular"));
  font.setWeight(face == "Light" ? QFont::Light : face == "Medium" ? QFont::Medium : QFont::Normal);
  font.setPixelSize(static_cast<int>(spec.value("fontSize", 12.0)));
  font.setHintingPreference(QFont::PreferNoHinting);
  p.setFont(font);
  p.setPen(color(spec.at("textColor").get<std::string>()));
  const QRectF area = rectOf(spec, "textRect", QRectF(QPointF(0, 0), size));
  p.drawText(area, Qt::AlignCenter, QString::fromStdString(spec.at("text").get<std::string>()));
}

}  // namespace themegen
