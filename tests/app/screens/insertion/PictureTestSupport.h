#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/ui/Image.h"

namespace picturetest {

constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF;

// A picture of w × h pixels in four coloured quarters: red top left, green top right, blue bottom left,
// white bottom right (big enough blocks to survive JPEG).
inline ui::ImagePtr quarters(int w, int h) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
  return ui::Image::fromArgbPixels(w, h, pixels);
}

// The JPEG bytes with an EXIF orientation tag (1-8) inserted after the start marker.
inline std::string withExifOrientation(std::string jpeg, int exifOrientation) {
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0, 0, 0, 8,
                                0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0x00,
                                static_cast<unsigned char>(exifOrientation), 0, 0, 0, 0, 0, 0};
  jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
  return jpeg;
}

inline void writeJpeg(const std::filesystem::path& file, const ui::Image& image, int exifOrientation = 0) {
  std::string bytes = image.jpegData(0.95);
  if (exifOrientation > 0) bytes = withExifOrientation(std::move(bytes), exifOrientation);
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(platform::Paths::writeFileAtomically(file, bytes));
}

// Colours equal within what JPEG keeps of a flat block.
inline bool near(ui::Color a, ui::Color b) {
  auto d = [](double x, double y) { return x > y ? x - y : y - x; };
  return d(a.red, b.red) < 0.2 && d(a.green, b.green) < 0.2 && d(a.blue, b.blue) < 0.2;
}

inline std::string readBytes(const std::filesystem::path& file) {
  std::string bytes;
  platform::Paths::readFile(file, bytes);
  return bytes;
}

}  // namespace picturetest
