// The drawn theme against the theme's rules: every image name the theme can produce is listed in
// images.json with the theme's sizing and drawn at 1x and @2x, and the generator's colours are the theme's.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include <nlohmann/json.hpp>

#include "app/shell/theme/ThemeColors.h"
#include "app/shell/theme/ThemeImageNames.h"
#include "tests/support/TestSupport.h"

namespace app {
// Readable failures: "resizable 0 6 0 30".
void PrintTo(const ImageSizing& s, std::ostream* os) {
  static const char* kinds[] = {"plain", "resizable", "stretchable"};
  *os << kinds[static_cast<int>(s.kind)] << " " << s.caps.top << " " << s.caps.left << " " << s.caps.bottom << " "
      << s.caps.right;
}
}  // namespace app

using app::ImageSizing;
using app::ThemeImageNames;

namespace {

namespace fs = std::filesystem;

fs::path themeDir() { return testsupport::builtResourcesDir() / "theme"; }

nlohmann::json readImagesJson() {
  std::ifstream in(themeDir() / "images.json");
  EXPECT_TRUE(in) << "no " << (themeDir() / "images.json");
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// Width and height of a PNG file from its header; {0, 0} when it is not one.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) {
    return std::uint32_t(h[at]) << 24 | std::uint32_t(h[at + 1]) << 16 | std::uint32_t(h[at + 2]) << 8 | h[at + 3];
  };
  return {be(16), be(20)};
}

// The sizing images.json gives an entry.
ImageSizing sizingOf(const nlohmann::json& spec) {
  if (spec.contains("caps")) {
    const auto& c = spec["caps"];
    return ImageSizing::resizable(c[0], c[1], c[2], c[3]);
  }
  if (spec.contains("stretch")) return ImageSizing::stretchable(spec["stretch"][0], spec["stretch"][1]);
  return ImageSizing::plain();
}

// Resizable with zero caps draws exactly like the plain image.
ImageSizing normalised(ImageSizing s) {
  if (s.kind == ImageSizing::Kind::Resizable && s.caps == app::ThemeInsets{}) return ImageSizing::plain();
  return s;
}

TEST(ThemeResourcesTest, GeneratorColoursAreTheThemesColours) {
  const auto doc = readImagesJson();
  ASSERT_TRUE(doc.is_object());
  const auto& colors = doc["colors"];
  EXPECT_EQ(colors.size(), app::ThemeColors::table().size());
  for (const auto& [name, rgb] : app::ThemeColors::table()) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
    ASSERT_TRUE(colors.contains(std::string(name))) << name;
    EXPECT_EQ(colors[std::string(name)], hex) << name;
  }
}

TEST(ThemeResourcesTest, EveryNameTheThemeProducesIsListedWithTheThemesSizing) {
  const auto doc = readImagesJson();
  ASSERT_TRUE(doc.is_object());
  const auto& images = doc["images"];
  const auto all = ThemeImageNames::allImages();
  std::set<std::string> produced;
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& spec = all[i];
    // Two rules that give one name must agree on its sizing.
    if (i > 0) {
      EXPECT_NE(all[i - 1].name, spec.name) << spec.name << " is sized two ways";
    }
    produced.insert(spec.name);
    ASSERT_TRUE(images.contains(spec.name)) << spec.name << " is missing from images.json";
    EXPECT_EQ(normalised(sizingOf(images[spec.name])), normalised(spec.sizing)) << spec.name;
  }
  // Nothing is drawn that no rule asks for (a misspelt entry would hide behind the missing one).
  for (const auto& [name, spec] : images.items()) EXPECT_TRUE(produced.count(name)) << name << " is never asked for";
}

TEST(ThemeResourcesTest, CapsLeaveAStretchableMiddle) {
  const auto doc = readImagesJson();
  ASSERT_TRUE(doc.is_object());
  for (const auto& [name, spec] : doc["images"].items()) {
    const double w = spec["size"][0], h = spec["size"][1];
    const auto s = sizingOf(spec);
    EXPECT_LT(s.caps.left + s.caps.right, w) << name;
    EXPECT_LT(s.caps.top + s.caps.bottom, h) << name;
  }
  // The function buttons re-cap their backgrounds 0, 30, 0, 6.
  for (const char* family : {"Secondary", "Sort", "DeleteAll", "AddFavorite", "Share"}) {
    for (const char* state : {"", "Touch", "Selected"}) {
      const std::string name = std::string("Button") + family + state;
      EXPECT_GT(doc["images"][name]["size"][0].get<double>(), 36) << name;
    }
  }
}

TEST(ThemeResourcesTest, EveryImageIsDrawnAtBothScales) {
  const auto doc = readImagesJson();
  ASSERT_TRUE(doc.is_object());
  for (const auto& [name, spec] : doc["images"].items()) {
    const std::uint32_t w = spec["size"][0], h = spec["size"][1];
    EXPECT_EQ(pngSize(themeDir() / (name + ".png")), std::make_pair(w, h)) << name;
    EXPECT_EQ(pngSize(themeDir() / (name + "@2x.png")), std::make_pair(2 * w, 2 * h)) << name;
  }
  EXPECT_GT(pngSize(themeDir() / "theme-sheet.png").first, 0u);
}

}  // namespace
