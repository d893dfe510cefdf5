#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <map>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace themegen {

// A fault in images.json (unknown colour, icon or kind); the build stops on it.
struct SpecError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Draws one image of images.json: an optional background shape (rect, circle, line, pattern), then an
// optional icon (an SVG body on a 24-point grid, stroked in one colour), then an optional text line.
class ThemeImageRenderer {
 public:
  // The document's "colors" and "icons" blocks.
  ThemeImageRenderer(const nlohmann::ordered_json& colors, const nlohmann::ordered_json& icons);

  // The image at a scale (pixels per point), transparent where nothing is drawn.
  QImage render(const std::string& name, const nlohmann::ordered_json& spec, double scale) const;

  // A theme colour name, "white", "clear", "#RRGGBB" or "#RRGGBBAA".
  QColor color(const std::string& value) const;

 private:
  void drawBackground(QPainter& p, const nlohmann::ordered_json& spec, QSizeF size) const;
  void drawIcon(QPainter& p, const nlohmann::ordered_json& spec, QSizeF size) const;
  void drawText(QPainter& p, const nlohmann::ordered_json& spec, QSizeF size) const;

  std::map<std::string, QColor> colors_;
  std::map<std::string, std::string> icons_;
};

// A rectangle [x, y, w, h] of the image entry, or the fallback when the key is absent.
QRectF rectOf(const nlohmann::ordered_json& spec, const char* key, QRectF fallback);

}  // namespace themegen
