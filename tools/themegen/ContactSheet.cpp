/*
 * Renders a contact sheet of @2x theme images, six cells per row, each on a grey rounded cell with
 * the art on two grounds and a name and size label beneath. contactSheet measures every row first
 * through artSize and tileHeight, so the image's height is fixed before any painting. It then
 * paints cell by cell with drawTile. drawTile shows the image scaled to the preview width and, for
 * an entry with any nonzero cap, adds a stretched sample drawn by drawNineSlice.
 */
#include "tools/themegen/ContactSheet.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace themegen {

namespace {
constexpr int kColumns = 6;
constexpr int kCellWidth = 200;
constexpr int kPreviewWidth = 176;
constexpr int kLabelHeight = 34;
constexpr int kGap = 8;

// Only entries whose four caps sum above zero get the stretched sample below the image.
bool resizable(const SheetEntry& e) { return e.caps[0] + e.caps[1] + e.caps[2] + e.caps[3] > 0; }

// One tile of a cell: the image (scaled down to the cell when wider), plus a stretched sample.
int tileHeight(const SheetEntry& e) {
  // Example: a 352 x 100 image gives shrink 0.5 and h 50; if resizable, 8 + 100 is added for 158.
  // The floor of 24 keeps a tiny image's ground visible.
  const double shrink = std::min(1.0, double(kPreviewWidth) / e.image2x.width());
  int h = int(std::ceil(e.image2x.height() * shrink));
  // The sample keeps the image's full pixel height (at least 2) even when the image above it is
  // shrunk.
  if (resizable(e)) h += kGap + std::max(e.image2x.height(), 2);
  return std::max(h, 24);
}

// The artwork area of a cell: the tile on a light and again on a dark ground, so white and black art both
// show.
QSize artSize(const SheetEntry& e) { return {kPreviewWidth, 2 * tileHeight(e) + 3 * kGap}; }

void drawTile(QPainter& p, const SheetEntry& e, const QRectF& cell, double top) {
  const double shrink = std::min(1.0, double(kPreviewWidth) / e.image2x.width());
  const QSizeF shown(e.image2x.width() * shrink, e.image2x.height() * shrink);
  p.drawImage(QRectF(cell.center().x() - shown.width() / 2, top, shown.width(), shown.height()), e.image2x);
  if (resizable(e)) {
    // Caps are in points and the image is @2x, so each is doubled; the order is top, left, bottom,
    // right, as drawNineSlice reads it.
    const double capsPx[4] = {e.caps[0] * 2, e.caps[1] * 2, e.caps[2] * 2, e.caps[3] * 2};
    const double sampleHeight = std::max(e.image2x.height(), 2);
    // The sample spans the whole preview width, inset (200 - 176) / 2 = 12 px from the cell's
    // left, one gap below the shown image.
    drawNineSlice(p, e.image2x, capsPx,
                  QRectF(cell.left() + (kCellWidth - kPreviewWidth) / 2.0, top + shown.height() + kGap, kPreviewWidth,
                         sampleHeight));
  }
}
}  // namespace

void drawNineSlice(QPainter& p, const QImage& image, const double capsPx[4], const QRectF& target) {
  const double sw = image.width(), sh = image.height();
  const double top = capsPx[0], left = capsPx[1], bottom = capsPx[2], right = capsPx[3];
  // Source and target are cut on the same 3 x 3 grid: corners keep their pixel size, edges stretch
  // along one axis, the centre along both.
  const double sx[4] = {0, left, sw - right, sw};
  const double sy[4] = {0, top, sh - bottom, sh};
  const double tx[4] = {target.left(), target.left() + left, target.right() - right, target.right()};
  const double ty[4] = {target.top(), target.top() + top, target.bottom() - bottom, target.bottom()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF src(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
      const QRectF dst(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
      // Pieces without area are skipped: a zero cap, or a target narrower or shorter than its two
      // caps, where the middle size turns negative.
      if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0) p.drawImage(dst, image, src);
    }
  }
}

QImage contactSheet(const std::vector<SheetEntry>& entries) {
  // Row heights first: the tallest cell of each row.
  std::vector<int> rowHeights;
  for (size_t i = 0; i < entries.size(); i += kColumns) {
    int h = 0;
    for (size_t j = i; j < std::min(entries.size(), i + kColumns); ++j) h = std::max(h, artSize(entries[j]).height());
    // Each row is as tall as its tallest art plus the label and a gap above and below.
    rowHeights.push_back(h + kLabelHeight + 2 * kGap);
  }
  // 48 px for the title strip, then each row with one gap after it.
  int height = 48;
  for (int h : rowHeights) height += h + kGap;
  // The width is 6 * (200 + 8) + 8 = 1256 px.
  QImage sheet(kColumns * (kCellWidth + kGap) + kGap, height, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(255, 255, 255));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);

  QFont title("Roboto");
  title.setPixelSize(20);
  title.setWeight(QFont::Medium);
  p.setFont(title);
  p.setPen(QColor(51, 51, 51));
  p.drawText(QRectF(kGap, 0, 900, 44), Qt::AlignVCenter,
             QString("Kivano theme images (@2x), %1 names").arg(entries.size()));

  QFont name("Roboto");
  name.setPixelSize(12);
  QFont detail("Roboto");
  detail.setPixelSize(10);
  int y = 48;
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t row = i / kColumns, col = i % kColumns;
    // The first cell of each row after the first moves y down past the previous row.
    if (col == 0 && i > 0) y += rowHeights[row - 1] + kGap;
    const SheetEntry& e = entries[i];
    const QRectF cell(kGap + col * (kCellWidth + kGap), y, kCellWidth, rowHeights[row]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(238, 238, 238));
    p.drawRoundedRect(cell, 6, 6);
    // The art meant for a dark ground first on that ground, then on the other one.
    const int tile = tileHeight(e);
    // Art marked onDark is shown on the dark ground first, then on the light one.
    const QColor grounds[2] = {e.onDark ? QColor(70, 70, 70) : QColor(250, 250, 250),
                               e.onDark ? QColor(250, 250, 250) : QColor(70, 70, 70)};
    for (int g = 0; g < 2; ++g) {
      const double top = cell.top() + kGap + g * (tile + kGap);
      p.setPen(Qt::NoPen);
      p.setBrush(grounds[g]);
      // The ground reaches half a gap above and below the tile and is inset 4 px from the cell's
      // sides.
      p.drawRoundedRect(QRectF(cell.left() + 4, top - kGap / 2.0, kCellWidth - 8, tile + kGap), 4, 4);
      drawTile(p, e, cell, top);
    }
    const QColor ink(51, 51, 51);
    p.setPen(ink);
    p.setFont(name);
    const double ly = cell.bottom() - kLabelHeight;
    p.drawText(QRectF(cell.left() + 6, ly, kCellWidth - 12, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(e.name));
    p.setFont(detail);
    p.setPen(QColor(120, 120, 120));
    // Pixels are halved to points, so 352 x 100 reads "176 x 50 pt".
    QString info = QString("%1 x %2 pt").arg(e.image2x.width() / 2).arg(e.image2x.height() / 2);
    if (!e.sizing.empty()) info += "  " + QString::fromStdString(e.sizing);
    p.drawText(QRectF(cell.left() + 6, ly + 16, kCellWidth - 12, 14), Qt::AlignLeft | Qt::AlignVCenter, info);
  }
  p.end();
  return sheet;
}

}  // namespace themegen
