// The advert pictures, decoded by an independent decoder when the system has one.
#ifdef KIVANO_HAVE_LIBJPEG

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/standin/StandinPictures.h"

namespace standin::testing {
namespace {

// Decoded holds one picture as tightly packed 8-bit RGB rows, three bytes per pixel. at(x, y)
// starts at byte (y * width + x) * 3, so in a 640-wide picture pixel (2, 1) starts at byte 1926.
struct Decoded {
  int width = 0, height = 0, components = 0, warnings = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[static_cast<std::size_t>((y * width + x) * 3)]; }
};

// Decodes from memory with libjpeg into a Decoded. When the header is not read as OK it returns
// the zeroed Decoded: width and height 0, no pixels.
Decoded decode(const std::string& data) {
  Decoded out;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return out;
  // Asking for RGB output makes every scanline three bytes per pixel, whatever the file's own
  // colour space. The buffer size and at() both count on that.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  // num_components is the file's own channel count, not the converted output. So a grey file would
  // report 1 here even though rgb still gets three bytes per pixel.
  out.components = info.num_components;
  out.rgb.resize(static_cast<std::size_t>(out.width * out.height * 3));
  while (info.output_scanline < info.output_height) {
    // Scanline s is written straight into its place in rgb, starting at s * width * 3.
    // jpeg_read_scanlines then advances output_scanline, which ends the loop.
    unsigned char* row = &out.rgb[static_cast<std::size_t>(info.output_scanline * info.output_width * 3)];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // Read after jpeg_finish_decompress so that warnings from the whole decode are counted. Any
  // warning means the data was readable but not well formed.
  out.warnings = static_cast<int>(errors.num_warnings);
  jpeg_destroy_decompress(&info);
  return out;
}

// Mean of (largest - smallest channel) over the picture: 0 for grey, high for strong colours.
double meanChroma(const Decoded& d) {
  // Each pixel adds its channel spread. For example (200, 100, 50) adds 150 and (90, 90, 90) adds
  // 0.
  double sum = 0;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const auto* p = d.at(x, y);
      sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    }
  return sum / (d.width * d.height);
}

// Mean absolute difference per byte. Both pictures must hold the same number of bytes, which holds
// here because both come from the same size index. Example: three bytes differing by 0, 0 and 255
// give 85.
double meanDifference(const Decoded& a, const Decoded& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / static_cast<double>(a.rgb.size());
}

// Every scene at each of the five sizes must decode to the size pictureSizeFor promises. It must
// have three channels, no warnings, visible colour, and fewer than 60,000 bytes.
TEST(StandinAdvertPictureTest, EverySizeDecodesInColourAtItsSizeAndStaysSmall) {
  const PictureScene scenes[] = {PictureScene::Home, PictureScene::Car, PictureScene::Job,
                                 PictureScene::Thing};
  for (auto scene : scenes) {
    for (int size = 1; size <= 5; ++size) {
      SCOPED_TRACE(std::to_string(static_cast<int>(scene)) + " size " + std::to_string(size));
      const std::string data = makeAdvertPicture(5001, scene, 0, size);
      const Decoded d = decode(data);
      const auto expected = pictureSizeFor(size);
      EXPECT_EQ(d.width, expected.width);
      EXPECT_EQ(d.height, expected.height);
      EXPECT_EQ(d.components, 3);
      EXPECT_EQ(d.warnings, 0);
      EXPECT_GT(meanChroma(d), 25) << "a colourful picture, not grey";
      // The original size of a simple scene stays a few tens of kilobytes.
      EXPECT_LT(data.size(), 60'000u);
    }
  }
  // Size 1 is the widest picture and size 5 the narrowest.
  EXPECT_EQ(pictureSizeFor(1).width, 640);
  EXPECT_EQ(pictureSizeFor(5).width, 96);
}

TEST(StandinAdvertPictureTest, AdvertsAndGalleryPlacesLookDifferentAndTheSameArgumentsGiveTheSameBytes) {
  EXPECT_EQ(makeAdvertPicture(5007, PictureScene::Car, 1, 3),
            makeAdvertPicture(5007, PictureScene::Car, 1, 3));
  const struct {
    int advertA, indexA;
    PictureScene sceneA;
    int advertB, indexB;
    PictureScene sceneB;
  } pairs[] = {
      {5001, 0, PictureScene::Thing, 5002, 0, PictureScene::Thing},  // neighbouring adverts
      {5001, 0, PictureScene::Home, 5001, 1, PictureScene::Home},    // two pictures of one advert
      {5003, 0, PictureScene::Car, 5003, 0, PictureScene::Home},     // the category decides the scene
      {5010, 0, PictureScene::Job, 5011, 0, PictureScene::Job},
  };
  for (const auto& p : pairs) {
    const Decoded a = decode(makeAdvertPicture(p.advertA, p.sceneA, p.indexA, 3));
    const Decoded b = decode(makeAdvertPicture(p.advertB, p.sceneB, p.indexB, 3));
    // A mean of more than 12 per byte at size 3 counts as looking different.
    EXPECT_GT(meanDifference(a, b), 12)
        << p.advertA << "/" << p.indexA << " vs " << p.advertB << "/" << p.indexB;
  }
}

TEST(StandinAdvertPictureTest, TheIdIsWrittenLightOnADarkLabelInTheLowerLeftCorner) {
  for (int size : {1, 3, 5}) {
    const Decoded d = decode(makeAdvertPicture(5042, PictureScene::Home, 0, size));
    // The label's dot grows with the picture, one dot per 80 rows and at least one. A 480-row
    // picture, for example, gets 6.
    const int dot = std::max(1, d.height / 80);
    // The label: "#5042" is five glyphs of 6 dots and a padding of 2 dots around them.
    const int x0 = 2 * dot, w = 5 * 6 * dot - dot + 4 * dot, h = 11 * dot, y0 = d.height - h - 2 * dot;
    int light = 0, dark = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const auto* p = d.at(x, y);
        const int v = (p[0] + p[1] + p[2]) / 3;
        // A pixel whose mean channel is above 200 counts as light, one below 80 as dark. Those in
        // between count as neither.
        light += v > 200;
        dark += v < 80;
      }
    const double area = w * h;
    EXPECT_GT(light / area, 0.12) << size;
    EXPECT_GT(dark / area, 0.3) << size;
  }
}

}  // namespace
}  // namespace standin::testing

#endif
