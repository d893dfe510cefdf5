#pragma once

// The stand-in's advert pictures: small colour JPEGs of a simple scene that follows the advert's category
// (a house, a car, an office, an object), coloured and arranged from the advert id, with the id written
// on them, so results, galleries and the photo browser show pictures a person can tell apart.

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The kind of scene: by the advert's top-level category.
enum class PictureScene { Home, Car, Job, Thing };
PictureScene sceneForCategoryRoot(int rootCategoryId);

// Pixel size of the picture sizes 1 (original) to 5 (tiny), 4:3.
struct PictureSize {
  int width;
  int height;
};
PictureSize pictureSizeFor(int size);

// The picture `index` (0 for the first) of an advert as a baseline colour JPEG of the given size code.
// The same arguments always give the same bytes.
std::string makeAdvertPicture(int advertId, PictureScene scene, int index, int size);

// An RGB image (8 bits per channel, rows top to bottom).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3
};

// Baseline JPEG (4:4:4, the standard tables scaled to the quality, 1 to 100).
std::string encodeJpeg(const RgbImage& image, int quality = 80);

}  // namespace standin
