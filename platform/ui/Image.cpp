/*
 * Builds immutable Image objects from files, encoded bytes, a fill colour or a pixel array, each
 * wrapping a QImage and a scale in shared ImageData. fromDataWhenUsed instead keeps a PNG's bytes
 * and its header size in a DeferredDecode, and data() decodes them at the first use, once. Copies
 * made by resizable and stretchable share both data_ and deferred_, so one decode serves every
 * copy. Resampling, turning and encoding read the pixels through data() and always produce new
 * images or byte strings.
 */
#include "platform/ui/Image.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/ImageFormat.h"

namespace ui {

namespace detail {
// The bytes still to decode, a flag that lets only one caller decode them, and the header's pixel
// size, which answers pixelWidth and pixelHeight before the decode and after it.
struct DeferredDecode {
  std::once_flag once;
  std::string bytes;
  bool upright = false;
  int width = 0, height = 0;
};
}  // namespace detail

namespace {
// Opaque pictures stay as they are: the painter draws both without a copy.
QImage drawable(QImage image) {
  // Any other format, such as an indexed or non-premultiplied one, is converted to premultiplied
  // ARGB32.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return image;
}

std::shared_ptr<const Image> wrap(QImage image, double scale) {
  // A null QImage is how a failed decode shows up here, so each factory that goes through wrap
  // returns null for data that is not an image.
  if (image.isNull()) return nullptr;
  auto d = std::make_shared<detail::ImageData>();
  d->image = drawable(std::move(image));
  // A scale of zero or below would divide sizes by zero or flip them, so it becomes 1.
  d->scale = scale > 0 ? scale : 1;
  return std::make_shared<Image>(std::move(d));
}

QImage decode(const std::string& bytes, bool upright) {
  // fromRawData does not copy, which is fine here because the reader is finished before `bytes`
  // goes out of scope.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  if (upright) reader.setAutoTransform(true);
  detail::nameImageFormat(reader);
  return reader.read();
}

// The width and height a PNG's header gives (its first chunk, IHDR); false for anything else, and for a
// picture to be turned upright that carries orientation data (an eXIf chunk before its pixels).
bool pngSize(const std::string& bytes, bool upright, int& width, int& height) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Twenty-four bytes are the least that holds the signature, the first chunk's length and type,
  // and the width and height that follow.
  if (bytes.size() < 24 || bytes.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return false;
  auto number = [&bytes](std::size_t at) {
    std::uint32_t n = 0;
    // A big-endian 32-bit number: the bytes 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(bytes[at + i]);
    return n;
  };
  const std::uint32_t w = number(16), h = number(20);
  // The format's own bound (2^31 - 1).
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
  // Orientation data could swap the width and height, so a size read from the header would be
  // wrong and the picture is decoded at once instead.
  if (upright) {
    // Chunks: length, type, data, checksum.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
      const std::uint64_t length = number(at);
      if (bytes.compare(at + 4, 4, "IDAT") == 0) break;
      if (bytes.compare(at + 4, 4, "eXIf") == 0) return false;
      // Twelve bytes of framing (length, type, checksum) plus the data. The walk stops at the
      // first pixel chunk or when fewer than 8 bytes remain.
      at += 12 + length;
    }
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
}  // namespace

Image::Image(std::shared_ptr<const detail::ImageData> data, EdgeInsets caps) : data_(std::move(data)), caps_(caps) {}

std::shared_ptr<const Image> Image::fromFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  detail::nameImageFormat(reader);
  QImage image = reader.read();
  return wrap(std::move(image), scaleOfFileName(path));
}

double Image::scaleOfFileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the part after the last slash counts, and "@3x" wins over "@2x": "pics@2x/logo.png" gives
  // 1.
  return base.find("@3x") != std::string::npos ? 3 : base.find("@2x") != std::string::npos ? 2 : 1;
}

std::shared_ptr<const Image> Image::fromData(const std::string& bytes, double scale, bool upright) {
  QImage image = decode(bytes, upright);
  if (image.isNull()) return nullptr;
  return wrap(std::move(image), scale);
}

std::shared_ptr<const Image> Image::fromDataWhenUsed(std::string bytes, double scale, bool upright) {
  auto deferred = std::make_shared<detail::DeferredDecode>();
  // Anything that is not a PNG, or an upright PNG with orientation data, is decoded now, so it may
  // return null.
  if (!pngSize(bytes, upright, deferred->width, deferred->height)) return fromData(bytes, scale, upright);
  deferred->bytes = std::move(bytes);
  deferred->upright = upright;
  // This ImageData has no pixels yet; the first data() call fills them in through decodeDeferred.
  auto d = std::make_shared<detail::ImageData>();
  d->scale = scale > 0 ? scale : 1;
  auto image = std::make_shared<Image>(std::move(d));
  image->deferred_ = std::move(deferred);
  return image;
}

void Image::decodeDeferred() const {
  std::call_once(deferred_->once, [this] {
    // The one write to the shared pixels, before anyone can read them (they all come through here).
    const_cast<detail::ImageData&>(*data_).image = drawable(decode(deferred_->bytes, deferred_->upright));
    // Swapping with an empty string releases the bytes' memory, not just their length.
    std::string().swap(deferred_->bytes);
  });
}

std::shared_ptr<const Image> Image::filled(Color c, Size size, double scale) {
  // Pixels are rounded up and at least 1: 10.2 points at scale 2 give 21.
  const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                              static_cast<float>(c.alpha)));
  return wrap(std::move(image), scale);
}

std::shared_ptr<const Image> Image::fromArgbPixels(int width, int height, const std::vector<std::uint32_t>& pixels,
                                                   double scale) {
  // The product is taken in size_t so that large sides cannot overflow an int before the
  // comparison.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return nullptr;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return wrap(std::move(image), scale);
}

std::vector<std::uint32_t> Image::argbPixels() const {
  const QImage& decoded = data().image;
  const QImage image = decoded.format() == QImage::Format_ARGB32_Premultiplied
                           ? decoded
                           : decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const auto w = static_cast<size_t>(image.width());
  std::vector<std::uint32_t> pixels(w * static_cast<size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w, pixels.data() + static_cast<size_t>(y) * w);
  return pixels;
}

std::shared_ptr<const Image> Image::scaledToPixels(int width, int height) const {
  if (width <= 0 || height <= 0) return nullptr;
  // The source's scale is kept, so the size in points follows the new pixel count: 200 pixels at
  // scale 2 are 100 points.
  return wrap(data().image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), data_->scale);
}

std::shared_ptr<const Image> Image::turned(int quarterTurnsClockwise, bool mirrored) const {
  QImage image = data().image;
  // The count is brought into 0…3 for negative turns too: -1 gives 3.
  if (const int quarters = ((quarterTurnsClockwise % 4) + 4) % 4; quarters != 0)
    image = image.transformed(QTransform().rotate(90.0 * quarters));
  if (mirrored) image = std::move(image).mirrored(true, false);
  return wrap(std::move(image), data_->scale);
}

Size Image::size() const { return {pixelWidth() / data_->scale, pixelHeight() / data_->scale}; }
double Image::scale() const { return data_->scale; }
// deferred_ stays set after the decode, so the header's size keeps answering without touching the
// pixels.
int Image::pixelWidth() const { return deferred_ ? deferred_->width : data_->image.width(); }
int Image::pixelHeight() const { return deferred_ ? deferred_->height : data_->image.height(); }

std::shared_ptr<const Image> Image::resizable(EdgeInsets caps) const {
  // Sharing data_ keeps sharesPixelsWith true for the copy, and sharing deferred_ means only one
  // of them ever decodes.
  auto copy = std::make_shared<Image>(data_, caps);
  copy->deferred_ = deferred_;
  return copy;
}

std::shared_ptr<const Image> Image::stretchable(double leftCap, double topCap) const {
  const Size s = size();
  // For a 20-point-wide image with a left cap of 5, the right cap is 14, which leaves one point to
  // stretch. A zero cap leaves the opposite cap at zero as well.
  EdgeInsets caps{topCap, leftCap, topCap > 0 ? std::max(0.0, s.height - topCap - 1) : 0,
                  leftCap > 0 ? std::max(0.0, s.width - leftCap - 1) : 0};
  auto copy = std::make_shared<Image>(data_, caps);
  copy->deferred_ = deferred_;
  return copy;
}

std::string Image::pngData() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  data().image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string Image::jpegData(double quality) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // JPEG has no alpha, hence RGB32. The quality is clamped to 0…1 first, so 1.4 becomes 100 and
  // 0.75 becomes 75.
  data().image.convertToFormat(QImage::Format_RGB32)
      .save(&buffer, "JPEG", static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool Image::writePng(const std::string& path) const { return data().image.save(QString::fromStdString(path), "PNG"); }

Color Image::pixelAt(int x, int y) const {
  // The bounds check uses the size without decoding, and only a pixel inside the image goes on to
  // data(), which may decode.
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
  QColor c = data().image.pixelColor(x, y);
  return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

}  // namespace ui
