#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

namespace detail {
struct ImageData;
struct DeferredDecode;
}

// An immutable bitmap with a scale (pixels per point) and optional cap insets for stretching: the caps keep
// their size and the middle stretches (9-slice). Factories return null for data that is not an image.
class Image {
 public:
  static std::shared_ptr<const Image> fromFile(const std::string& path);  // "@2x" in the name gives scale 2
  // `upright`: turned as the picture's own orientation data says, as fromFile does.
  static std::shared_ptr<const Image> fromData(const std::string& bytes, double scale = 1, bool upright = false);
  // The same, decoded when its pixels are first needed (drawn, read, written): a PNG gives its size from
  // its header, so a picture that is only set up (a selected state, a tab not shown) is never decoded. A
  // picture whose size cannot be read so is decoded at once. Its pixels are those fromData() gives; a
  // file that turns out unreadable then draws nothing.
  static std::shared_ptr<const Image> fromDataWhenUsed(std::string bytes, double scale = 1, bool upright = false);
  // The scale a file name gives: 3 with "@3x", 2 with "@2x", else 1.
  static double scaleOfFileName(const std::string& path);
  static std::shared_ptr<const Image> filled(Color color, Size size, double scale = 1);
  // A bitmap of width × height pixels, row by row, each 0xAARRGGBB (premultiplied); null when the count
  // does not match or a side is not positive.
  static std::shared_ptr<const Image> fromArgbPixels(int width, int height, const std::vector<std::uint32_t>& pixels,
                                                     double scale = 1);

  Size size() const;  // in points
  double scale() const;
  int pixelWidth() const;
  int pixelHeight() const;
  const EdgeInsets& capInsets() const { return caps_; }
  bool isResizable() const { return caps_ != EdgeInsets{}; }

  // A copy that stretches only between the caps (in points).
  std::shared_ptr<const Image> resizable(EdgeInsets caps) const;
  // The older form: left and top caps; the right and bottom caps leave one point in the middle.
  std::shared_ptr<const Image> stretchable(double leftCap, double topCap) const;

  std::string pngData() const;
  std::string jpegData(double quality) const;  // quality 0...1
  bool writePng(const std::string& path) const;

  Color pixelAt(int x, int y) const;  // in pixels; clear outside
  // Every pixel, row by row, as fromArgbPixels takes them.
  std::vector<std::uint32_t> argbPixels() const;
  // The picture resampled (smoothly) to that many pixels; null for a side that is not positive.
  std::shared_ptr<const Image> scaledToPixels(int width, int height) const;
  // The picture turned by that many quarter turns clockwise, then mirrored left to right when asked: whole
  // rows and columns moved by the image library, never pixel by pixel.
  std::shared_ptr<const Image> turned(int quarterTurnsClockwise, bool mirrored) const;

  // Two images drawing the same pixels (a stretchable copy and its source).
  bool sharesPixelsWith(const Image& other) const { return data_ == other.data_; }

  const detail::ImageData& data() const {
    if (deferred_) decodeDeferred();
    return *data_;
  }
  explicit Image(std::shared_ptr<const detail::ImageData> data, EdgeInsets caps = {});

 private:
  void decodeDeferred() const;

  std::shared_ptr<const detail::ImageData> data_;
  // Set for a picture decoded at its first use; shared with its stretchable copies.
  std::shared_ptr<detail::DeferredDecode> deferred_;
  EdgeInsets caps_;
};

using ImagePtr = std::shared_ptr<const Image>;

// The most pixels a picture from outside the program (a download, a chosen photo) is decoded at: 16 MiB of
// pixels, far under the decoder's own limit, and more than any screen of the app shows.
inline constexpr long long kMaxDecodedPixels = 4LL * 1024 * 1024;

// The largest picture file read from this device (a photo the member chooses, one of the app's own picture
// files; a photo of some 50 megapixels): the file is held whole while it is decoded, as a download is.
inline constexpr std::size_t kMaxPictureFileBytes = 32u * 1024u * 1024u;

}  // namespace ui
