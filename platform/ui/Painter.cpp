#include "platform/ui/Painter.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>
#include <QPolygonF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/ui/ShownText.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/detail/FontEntry.h"
#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/PainterImpl.h"
#include "platform/ui/detail/TextShaping.h"

namespace ui {

using detail::qcolor;
using detail::qpoint;
using detail::qrect;

namespace {
// A plain colour, or the tiles of a pattern colour at their size in points.
QBrush brush(const Color& c) {
  if (auto tile = c.patternImage()) {
    QBrush b(tile->data().image);
    const double s = tile->scale() > 0 ? tile->scale() : 1;
    b.setTransform(QTransform::fromScale(1 / s, 1 / s));
    return b;
  }
  return QBrush(qcolor(c));
}

QPen pen(Color c, double w) {
  QPen p(qcolor(c));
  p.setWidthF(w);
  return p;
}
// Qt hands a fill or blend of about a hundred span lines or more (one a row, more under a clip of several
// rectangles, as beside an opaque subview) to its GUI thread pool in parts and waits for them; for a
// page's cards, pictures and backgrounds, some hundreds of rows, the hand-over costs more CPU than the
// drawing. Drawn in bands of fewer rows, each part stays on the painting thread. The same pixels: each
// band is a clip on whole device pixels (only under a translation by whole pixels; else drawn at once).
// `shown`: the part of the painter's coordinates that the paint shows; bands outside it are not drawn
// (a view as tall as thousands of lines draws the few hundred rows that show).
template <class Draw>
void drawInBands(QPainter& p, const QRectF& area, Draw&& draw, const std::optional<QRectF>& shown = std::nullopt) {
  constexpr int kBandRows = 32;
  const QTransform& t = p.deviceTransform();
  QRect rows = area.toAlignedRect();
  if (rows.height() < 3 * kBandRows || t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy())) {
    draw();
    return;
  }
  if (shown) rows = rows.intersected(shown->toAlignedRect());
  for (int y = rows.top(); y <= rows.bottom(); y += kBandRows) {
    p.save();
    p.setClipRect(QRect(rows.left(), y, rows.width(), std::min(kBandRows, rows.bottom() + 1 - y)), Qt::IntersectClip);
    draw();
    p.restore();
  }
}

// The part of the painter's current coordinates that the paint shows, when known.
std::optional<QRectF> shownArea(const detail::PainterImpl& impl) {
  if (!impl.visible) return std::nullopt;
  bool invertible = false;
  const QTransform inverse = impl.painter->transform().inverted(&invertible);
  if (!invertible) return std::nullopt;
  return inverse.mapRect(*impl.visible);
}

}  // namespace

void Painter::fillRect(const Rect& rect, Color color) {
  auto* p = impl_->painter;
  const QRectF r = qrect(rect);
  const QBrush b = brush(color);
  drawInBands(*p, r, [&] { p->fillRect(r, b); }, shownArea(*impl_));
}

void Painter::fillRoundedRect(const Rect& rect, double radius, Color color) {
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(brush(color));
  p->drawRoundedRect(qrect(rect), radius, radius);
  p->restore();
}

void Painter::strokeRect(const Rect& rect, Color color, double lineWidth) {
  auto* p = impl_->painter;
  p->save();
  p->setPen(pen(color, lineWidth));
  p->setBrush(Qt::NoBrush);
  const double h = lineWidth / 2;
  p->drawRect(qrect(rect).adjusted(h, h, -h, -h));
  p->restore();
}

void Painter::strokeRoundedRect(const Rect& rect, double radius, Color color, double lineWidth) {
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(pen(color, lineWidth));
  p->setBrush(Qt::NoBrush);
  const double h = lineWidth / 2;
  p->drawRoundedRect(qrect(rect).adjusted(h, h, -h, -h), radius, radius);
  p->restore();
}

void Painter::fillEllipse(const Rect& rect, Color color) {
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(qcolor(color));
  p->drawEllipse(qrect(rect));
  p->restore();
}

void Painter::strokeEllipse(const Rect& rect, Color color, double lineWidth) {
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(pen(color, lineWidth));
  p->setBrush(Qt::NoBrush);
  p->drawEllipse(qrect(rect));
  p->restore();
}

void Painter::drawLine(Point from, Point to, Color color, double lineWidth) {
  auto* p = impl_->painter;
  p->save();
  p->setPen(pen(color, lineWidth));
  p->drawLine(qpoint(from), qpoint(to));
  p->restore();
}

void Painter::fillPolygon(const Point* points, size_t count, Color color) {
  QPolygonF poly;
  for (size_t i = 0; i < count; ++i) poly << qpoint(points[i]);
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(qcolor(color));
  p->drawPolygon(poly);
  p->restore();
}

void Painter::strokePolyline(const Point* points, size_t count, Color color, double lineWidth) {
  QPolygonF poly;
  for (size_t i = 0; i < count; ++i) poly << qpoint(points[i]);
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QPen q = pen(color, lineWidth);
  q.setCapStyle(Qt::RoundCap);
  q.setJoinStyle(Qt::RoundJoin);
  p->setPen(q);
  p->drawPolyline(poly);
  p->restore();
}

void Painter::drawArc(const Rect& rect, double startDegrees, double spanDegrees, Color color, double lineWidth) {
  auto* p = impl_->painter;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QPen q = pen(color, lineWidth);
  q.setCapStyle(Qt::RoundCap);
  p->setPen(q);
  p->drawArc(qrect(rect), static_cast<int>(startDegrees * 16), static_cast<int>(spanDegrees * 16));
  p->restore();
}

namespace {

// Notes a text where the painter would put it, in the coordinates the drawing started in.
bool recorded(detail::PainterImpl& impl, std::string text, const Rect& rect) {
  if (!impl.recordedTexts) return false;
  const QRectF r = impl.painter->transform().mapRect(qrect(rect));
  impl.recordedTexts->push_back({Rect{r.x(), r.y(), r.width(), r.height()}, std::move(text)});
  return true;
}

}  // namespace

namespace {

// The one opaque colour of every pixel of `from` (whole pixels of `image`); nullopt when they differ, are
// not all opaque or `from` is not on whole pixels. A card's white middle behind a section.
std::optional<QRgb> plainColourOf(const QImage& image, const QRectF& from) {
  const QRect px = from.toRect();
  if (QRectF(px) != from || px.isEmpty() || !image.rect().contains(px)) return std::nullopt;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32 &&
      image.format() != QImage::Format_ARGB32)
    return std::nullopt;
  const QRgb colour = image.pixel(px.topLeft());
  if (qAlpha(colour) != 255) return std::nullopt;
  for (int y = px.top(); y <= px.bottom(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = px.left(); x <= px.right(); ++x)
      if ((row[x] | 0xFF000000u) != colour || qAlpha(row[x]) != 255) return std::nullopt;
  }
  return colour;
}

// Whether `r` (in points) covers whole device pixels at `ratio`.
bool onWholePixels(const QRectF& r, double ratio) {
  const auto whole = [](double v) { return v == std::floor(v); };
  return whole(r.x() * ratio) && whole(r.y() * ratio) && whole(r.width() * ratio) && whole(r.height() * ratio);
}

// Draws a stretched picture as the frame around its plain middle, copied from the picture, and the middle
// filled with its colour: the same pixels as blending the whole picture, for much less (under a clip of
// several rectangles, as beside an opaque subview, Qt blends a whole picture through its generic path,
// spread over its thread pool). Only where each pixel of the picture lands on one device pixel (an
// identity or whole-pixel translation, full opacity, source-over) and the middle is large enough to pay
// for the extra draws; false otherwise.
bool drawAroundPlainMiddle(QPainter& p, QPointF origin, const detail::ImageData::Stretched& kept) {
  const QRect m = kept.plainMiddle;
  constexpr int kLeastPixels = 1024;
  if (m.width() * m.height() < kLeastPixels || p.opacity() < 1 ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QTransform& t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || kept.image.devicePixelRatio() != 1) return false;
  const QPointF at = t.map(origin);
  if (at.x() != std::floor(at.x()) || at.y() != std::floor(at.y())) return false;
  const QImage& image = kept.image;
  const int w = image.width(), h = image.height();
  const QRect frame[4] = {QRect(0, 0, w, m.top()), QRect(0, m.bottom() + 1, w, h - m.bottom() - 1),
                          QRect(0, m.top(), m.left(), m.height()),
                          QRect(m.right() + 1, m.top(), w - m.right() - 1, m.height())};
  for (const QRect& part : frame)
    if (!part.isEmpty()) p.drawImage(origin + QPointF(part.topLeft()), image, QRectF(part));
  p.fillRect(QRectF(origin + QPointF(m.topLeft()), QSizeF(m.size())), QColor::fromRgb(kept.middleColour));
  return true;
}

}  // namespace

void Painter::drawImage(const Image& image, const Rect& rect, double alpha) {
  if (impl_->recordedTexts) return;
  auto* p = impl_->painter;
  const QImage& src = image.data().image;
  const double s = image.scale();
  p->save();
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  if (alpha < 1) p->setOpacity(p->opacity() * alpha);
  if (!image.isResizable()) {
    const QRectF r = qrect(rect);
    drawInBands(*p, r, [&] { p->drawImage(r, src); }, shownArea(*impl_));
    p->restore();
    return;
  }
  // Nine slices: corners at their size, edges stretched along one axis, the middle along both. A stretched
  // picture is drawn at the same size again and again (the card behind every row of a list, each frame of
  // a scroll), so the slices are put together once per size and pixel ratio and copied after that; one
  // of more pixels than kMostComposedPixels (the background of a section as tall as thousands of lines)
  // is drawn slice by slice at each paint instead, where it shows.
  const EdgeInsets c = image.capInsets();
  const QSizeF size(rect.width(), rect.height());
  const double ratio = p->device() ? p->device()->devicePixelRatioF() : 1;
  const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio)));
  if (pixels.isEmpty()) {
    p->restore();
    return;
  }
  // Draws the slices into q, the picture's top left corner at (0, 0); a plain middle is filled.
  auto drawSlices = [&](QPainter& q, const std::optional<QRectF>& shown, QRect* plainMiddle, QRgb* middleColour) {
    const double sw = image.size().width, sh = image.size().height;
    const double xs[4] = {0, c.left, sw - c.right, sw};
    const double ys[4] = {0, c.top, sh - c.bottom, sh};
    const double xd[4] = {0, c.left, size.width() - c.right, size.width()};
    const double yd[4] = {0, c.top, size.height() - c.bottom, size.height()};
    for (int iy = 0; iy < 3; ++iy) {
      for (int ix = 0; ix < 3; ++ix) {
        QRectF from(xs[ix] * s, ys[iy] * s, (xs[ix + 1] - xs[ix]) * s, (ys[iy + 1] - ys[iy]) * s);
        QRectF to(xd[ix], yd[iy], xd[ix + 1] - xd[ix], yd[iy + 1] - yd[iy]);
        if (from.width() <= 0 || from.height() <= 0 || to.width() <= 0 || to.height() <= 0) continue;
        // A plain middle scaled smoothly is its colour: filled, as the draws of the whole picture can be.
        if (ix == 1 && iy == 1 && onWholePixels(to, ratio)) {
          if (const auto colour = plainColourOf(src, from)) {
            drawInBands(q, to, [&] { q.fillRect(to, QColor::fromRgb(*colour)); }, shown);
            if (plainMiddle) *plainMiddle = QRectF(to.x() * ratio, to.y() * ratio, to.width() * ratio, to.height() * ratio).toRect();
            if (middleColour) *middleColour = *colour;
            continue;
          }
        }
        drawInBands(q, to, [&] { q.drawImage(to, src, from); }, shown);
      }
    }
  };
  constexpr qint64 kMostComposedPixels = 16 << 20;
  if (static_cast<qint64>(pixels.width()) * pixels.height() > kMostComposedPixels) {
    p->translate(rect.x(), rect.y());
    drawSlices(*p, shownArea(*impl_), nullptr, nullptr);
    p->restore();
    return;
  }
  auto& sizes = image.data().stretched;
  auto found = std::find_if(sizes.begin(), sizes.end(), [&](const auto& k) {
    return !k.image.isNull() && k.size == size && k.pixelRatio == ratio && k.caps == c;
  });
  // The size drawn now moves to the front; a new one takes the place of the one drawn longest ago.
  if (found == sizes.end()) {
    found = sizes.end() - 1;
    *found = {};
  }
  std::rotate(sizes.begin(), found, found + 1);
  auto& kept = sizes.front();
  if (kept.image.isNull()) {
    QImage composed(pixels, QImage::Format_ARGB32_Premultiplied);
    composed.setDevicePixelRatio(ratio);
    composed.fill(Qt::transparent);
    QPainter q(&composed);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect plainMiddle;
    QRgb middleColour = 0;
    drawSlices(q, std::nullopt, &plainMiddle, &middleColour);
    q.end();
    kept = {std::move(composed), size, ratio, c, plainMiddle, middleColour};
  }
  const QPointF origin(rect.x(), rect.y());
  drawInBands(*p, QRectF(origin, size), [&] {
    if (!drawAroundPlainMiddle(*p, origin, kept)) p->drawImage(origin, kept.image);
  }, shownArea(*impl_));
  p->restore();
}

void Painter::drawImage(const Image& image, const Rect& rect, ContentMode mode, double alpha) {
  const Size is = image.size();
  if (is.isEmpty() || rect.isEmpty()) return;
  Rect target = rect;
  switch (mode) {
    case ContentMode::ScaleToFill: break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      double f = mode == ContentMode::ScaleAspectFit ? std::min(rect.width() / is.width, rect.height() / is.height)
                                                      : std::max(rect.width() / is.width, rect.height() / is.height);
      Size s{is.width * f, is.height * f};
      target = {rect.midX() - s.width / 2, rect.midY() - s.height / 2, s.width, s.height};
      break;
    }
    case ContentMode::Center: target = {rect.midX() - is.width / 2, rect.midY() - is.height / 2, is.width, is.height}; break;
    case ContentMode::Top: target = {rect.midX() - is.width / 2, rect.y(), is.width, is.height}; break;
    case ContentMode::Bottom: target = {rect.midX() - is.width / 2, rect.maxY() - is.height, is.width, is.height}; break;
    case ContentMode::Left: target = {rect.x(), rect.midY() - is.height / 2, is.width, is.height}; break;
    case ContentMode::Right: target = {rect.maxX() - is.width, rect.midY() - is.height / 2, is.width, is.height}; break;
  }
  save();
  clipTo(rect);
  drawImage(image, target, alpha);
  restore();
}

void Painter::drawTextLine(std::string_view text, const Rect& rect, const Font& font, Color color,
                           TextAlignment alignment, bool underline, bool strikethrough) {
  if (needsShowing(text, true)) {
    drawTextLine(shownText(text, true), rect, font, color, alignment, underline, strikethrough);
    return;
  }
  auto* p = impl_->painter;
  if (impl_->visible) {
    // Glyphs may reach past the line's box (accents above, descenders below): a line's height around it.
    const QRectF box = p->transform().mapRect(qrect(rect));
    const double h = box.height();
    if (!box.adjusted(-h, -h, h, h).intersects(*impl_->visible)) return;
  }
  if (impl_->recordedTexts) {
    recorded(*impl_, std::string(text), rect);
    return;
  }
  const double baseline = rect.y() + font.ascender();
  if (!underline && !strikethrough) {
    // The glyphs shaped at the line's first paint, drawn where Qt's text drawing puts them.
    const auto line = detail::shapedLine(text, font);
    if (!line->viaLayout) {
      double x = rect.x();
      if (alignment == TextAlignment::Center) x = rect.midX() - detail::shapedLineWidth(*line, text, font) / 2;
      else if (alignment == TextAlignment::Right) x = rect.maxX() - detail::shapedLineWidth(*line, text, font);
      const QPen pen = p->pen();
      p->setPen(qcolor(color));
      for (const auto& run : line->glyphs) p->drawGlyphRun(QPointF(x, baseline - line->ascent), run);
      p->setPen(pen);
      return;
    }
  }
  QFont f = detail::qfont(font);
  f.setUnderline(underline);
  f.setStrikeOut(strikethrough);
  const QString s = detail::toQString(text);
  const auto emoji = detail::emojiSequenceFormats(s, font);
  // The width only places a centred or right-aligned line; measuring shapes the text as drawing does.
  double x = rect.x();
  if (alignment == TextAlignment::Center || alignment == TextAlignment::Right) {
    const double width = emoji.isEmpty() ? detail::metrics(font).horizontalAdvance(s) : detail::shapedWidth(s, font);
    x = alignment == TextAlignment::Center ? rect.midX() - width / 2 : rect.maxX() - width;
  }
  p->save();
  p->setFont(f);
  p->setPen(qcolor(color));
  if (emoji.isEmpty()) {
    p->drawText(QPointF(x, baseline), s);
  } else {
    // Emoji sequences in the emoji face, the rest as drawText sets it, on the same baseline.
    QTextLayout layout(s, f);
    layout.setFormats(emoji);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(s.size()));
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    layout.draw(p, QPointF(x, baseline - line.ascent()));
  }
  p->restore();
}

void Painter::drawAttributedText(const AttributedString& text, const Rect& rect, const Font& defaultFont,
                                 Color defaultColor, TextAlignment alignment, int maxLines) {
  if (recorded(*impl_, text.string(), rect)) return;
  const QString s = detail::toQString(text.string());
  QTextLayout layout(s, detail::qfont(defaultFont));
  QList<QTextLayout::FormatRange> formats;
  for (const auto& run : text.runs()) {
    QTextLayout::FormatRange r;
    r.start = static_cast<int>(run.range.location);
    r.length = static_cast<int>(run.range.length);
    if (run.attributes.font) r.format.setFont(detail::qfont(*run.attributes.font));
    if (run.attributes.color) r.format.setForeground(qcolor(*run.attributes.color));
    if (run.attributes.backgroundColor) r.format.setBackground(qcolor(*run.attributes.backgroundColor));
    if (run.attributes.underline) r.format.setFontUnderline(true);
    if (run.attributes.strikethrough) r.format.setFontStrikeOut(true);
    formats.append(r);
  }
  // Last, so that they set only the face of the emoji sequences and keep the runs' colours.
  formats.append(detail::emojiSequenceFormats(s, defaultFont));
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setAlignment(alignment == TextAlignment::Center ? Qt::AlignHCenter
                      : alignment == TextAlignment::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft);
  layout.setTextOption(option);
  // Qt's lines are as tall as Roboto's own ascent and descent; ours take the toolkit's line height (see
  // Font::lineHeight), so each line is shrunk by the same factor around its baseline.
  const double natural = detail::metrics(defaultFont).ascent() + detail::metrics(defaultFont).descent();
  const double k = natural > 0 ? defaultFont.lineHeight() / natural : 1;
  layout.beginLayout();
  double y = 0;
  int lines = 0;
  for (;;) {
    if (maxLines > 0 && lines >= maxLines) break;
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y - line.ascent() * (1 - k)));
    y += (line.ascent() + line.descent()) * k;
    ++lines;
  }
  layout.endLayout();
  auto* p = impl_->painter;
  p->save();
  p->setPen(qcolor(defaultColor));
  layout.draw(p, QPointF(rect.x(), rect.y()));
  p->restore();
}

std::optional<Rect> Painter::visibleRect() const {
  const auto r = shownArea(*impl_);
  if (!r) return std::nullopt;
  return Rect{r->x(), r->y(), r->width(), r->height()};
}

double Painter::devicePixel() const {
  // The surface really drawn on: a widget's painter may be redirected into the backing store or an image.
  const QPaintEngine* engine = impl_->painter->paintEngine();
  const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : impl_->painter->device();
  const double ratio = device ? device->devicePixelRatioF() : 1;
  return ratio > 0 ? 1 / ratio : 1;
}

void Painter::save() { impl_->painter->save(); }
void Painter::restore() { impl_->painter->restore(); }
void Painter::translate(double dx, double dy) { impl_->painter->translate(dx, dy); }
void Painter::concat(const AffineTransform& t) {
  impl_->painter->setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
}
void Painter::clipTo(const Rect& rect) { impl_->painter->setClipRect(qrect(rect), Qt::IntersectClip); }
void Painter::setOpacity(double alpha) { impl_->painter->setOpacity(alpha); }

}  // namespace ui
