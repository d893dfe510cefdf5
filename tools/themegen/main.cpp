// kivano-themegen IMAGES_JSON OUT_DIR: draws every image of the theme at 1x (NAME.png) and 2x
// (NAME@2x.png) into OUT_DIR and writes the contact sheet OUT_DIR/theme-sheet.png. Any fault in the file
// (unknown colour, icon or kind, missing face) stops with a message and a non-zero status, so the build
// never ships a half-drawn theme.

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "tools/themegen/ContactSheet.h"
#include "tools/themegen/ThemeImageRenderer.h"

namespace {

// The same faces the app loads: Roboto Light, Regular and Medium from Debian's fonts-roboto-unhinted.
bool loadFonts() {
  const QStringList folders = {qEnvironmentVariable("KIVANO_FONTS_DIR"),
                               "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF",
                               "/usr/share/fonts/truetype/roboto/unhinted"};
  for (const char* face : {"Roboto-Light.ttf", "Roboto-Regular.ttf", "Roboto-Medium.ttf"}) {
    bool loaded = false;
    for (const QString& folder : folders) {
      if (folder.isEmpty()) continue;
      const QString path = QDir(folder).filePath(face);
      if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) {
        loaded = true;
        break;
      }
    }
    if (!loaded) {
      std::cerr << "kivano-themegen: font " << face << " not found (install fonts-roboto-unhinted)\n";
      return false;
    }
  }
  return true;
}

// Caps of a resizable image, or left/top of a stretchable one (the right and bottom caps then leave one
// point in the middle), as top, left, bottom, right.
std::string capsOf(const nlohmann::ordered_json& spec, double out[4]) {
  const auto& size = spec.at("size");
  auto text = [](double v) { return QString::number(v).toStdString(); };
  if (spec.contains("caps")) {
    for (int i = 0; i < 4; ++i) out[i] = spec.at("caps").at(i).get<double>();
    return "caps " + text(out[0]) + " " + text(out[1]) + " " + text(out[2]) + " " + text(out[3]);
  }
  if (spec.contains("stretch")) {
    const double left = spec.at("stretch").at(0).get<double>(), top = spec.at("stretch").at(1).get<double>();
    out[0] = top;
    out[1] = left;
    out[2] = top > 0 ? size.at(1).get<double>() - top - 1 : 0;
    out[3] = left > 0 ? size.at(0).get<double>() - left - 1 : 0;
    return "stretch " + text(left) + ", " + text(top);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kivano-themegen IMAGES_JSON OUT_DIR\n";
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (!loadFonts()) return 1;

  nlohmann::ordered_json doc;
  try {
    std::ifstream in(argv[1]);
    if (!in) {
      std::cerr << "kivano-themegen: cannot read " << argv[1] << "\n";
      return 1;
    }
    doc = nlohmann::ordered_json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    std::cerr << "kivano-themegen: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  const QString outDir = QString::fromLocal8Bit(argv[2]);
  if (!QDir().mkpath(outDir)) {
    std::cerr << "kivano-themegen: cannot create " << argv[2] << "\n";
    return 1;
  }

  std::vector<themegen::SheetEntry> sheet;
  try {
    const themegen::ThemeImageRenderer renderer(doc.at("colors"), doc.at("icons"));
    const auto& images = doc.at("images");
    for (auto it = images.begin(); it != images.end(); ++it) {
      const QString base = QDir(outDir).filePath(QString::fromStdString(it.key()));
      const QImage one = renderer.render(it.key(), it.value(), 1);
      const QImage two = renderer.render(it.key(), it.value(), 2);
      if (!one.save(base + ".png") || !two.save(base + "@2x.png")) {
        std::cerr << "kivano-themegen: cannot write " << base.toStdString() << ".png\n";
        return 1;
      }
      themegen::SheetEntry entry{.name = it.key(), .image2x = two, .caps = {0, 0, 0, 0},
                                 .onDark = it.value().value("onDark", false), .sizing = {}};
      entry.sizing = capsOf(it.value(), entry.caps);
      sheet.push_back(std::move(entry));
    }
  } catch (const std::exception& e) {
    std::cerr << "kivano-themegen: " << e.what() << "\n";
    return 1;
  }
  if (!themegen::contactSheet(sheet).save(QDir(outDir).filePath("theme-sheet.png"))) {
    std::cerr << "kivano-themegen: cannot write the contact sheet\n";
    return 1;
  }
  return 0;
}
