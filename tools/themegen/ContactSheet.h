#pragma once

#include <QImage>

#include <string>
#include <vector>

namespace themegen {

// One drawn image for the sheet: its @2x pixels and how it stretches.
struct SheetEntry {
  std::string name;
  QImage image2x;
  double caps[4] = {0, 0, 0, 0};  // top, left, bottom, right in points; all zero: not resizable
  bool onDark = false;            // white artwork: its dark tile comes first
  std::string sizing;             // "caps 4 4 4 4", "stretch 8, 0" or empty
};

// A grid of every image at @2x with its name and size; resizable ones also stretched to a wide sample, so
// a person sees at a glance that caps and middles join cleanly.
QImage contactSheet(const std::vector<SheetEntry>& entries);

// The image drawn into a rectangle of another size, corners kept and middles stretched (9-slice).
void drawNineSlice(QPainter& p, const QImage& image, const double capsPx[4], const QRectF& target);

}  // namespace themegen
