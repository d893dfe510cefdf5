#include "platform/ui/Image.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/ui/detail/ImageData.h"
#include "platform/ui/detail/ImageFormat.h"

namespace ui {

namespace {
std::shared_ptr<const Image> wrap(QImage image, double scale) {
  if (image.isNull()) return nullptr;
  auto d = std::make_shared<detail::ImageData>();
  // Opaque pictures stay as they are: the painter draws both without a copy.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  d->image = std::move(image);
  d->scale = scale > 0 ? scale : 1;
  return std::make_shared<Image>(std::move(d));
}
}  // namespace

Image::Image(std::shared_ptr<const detail::ImageData> data, EdgeInsets caps) : data_(std::move(data)), caps_(caps) {}

std::shared_ptr<const Image> Image::fromFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  detail::nameImageFormat(reader);
  QImage image = reader.read();
  const auto slash = path.find_last_of('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  double scale = base.find("@3x") != std::string::npos ? 3 : base.find("@2x") != std::string::npos ? 2 : 1;
  return wrap(std::move(image), scale);
}

std::shared_ptr<const Image> Image::fromData(const std::string& bytes, double scale) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  detail::nameImageFormat(reader);
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  return wrap(std::move(image), scale);
}

std::shared_ptr<const Image> Image::filled(Color c, Size size, double scale) {
  const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                              static_cast<float>(c.alpha)));
  return wrap(std::move(image), scale);
}

std::shared_ptr<const Image> Image::fromArgbPixels(int width, int height, const std::vector<std::uint32_t>& pixels,
                                                   double scale) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return nullptr;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return wrap(std::move(image), scale);
}

std::vector<std::uint32_t> Image::argbPixels() const {
  const QImage image = data_->image.format() == QImage::Format_ARGB32_Premultiplied
                           ? data_->image
                           : data_->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const auto w = static_cast<size_t>(image.width());
  std::vector<std::uint32_t> pixels(w * static_cast<size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w, pixels.data() + static_cast<size_t>(y) * w);
  return pixels;
}

std::shared_ptr<const Image> Image::scaledToPixels(int width, int height) const {
  if (width <= 0 || height <= 0) return nullptr;
  return wrap(data_->image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), data_->scale);
}

std::shared_ptr<const Image> Image::turned(int quarterTurnsClockwise, bool mirrored) const {
  QImage image = data_->image;
  if (const int quarters = ((quarterTurnsClockwise % 4) + 4) % 4; quarters != 0)
    image = image.transformed(QTransform().rotate(90.0 * quarters));
  if (mirrored) image = std::move(image).mirrored(true, false);
  return wrap(std::move(image), data_->scale);
}

Size Image::size() const { return {data_->image.width() / data_->scale, data_->image.height() / data_->scale}; }
double Image::scale() const { return data_->scale; }
int Image::pixelWidth() const { return data_->image.width(); }
int Image::pixelHeight() const { return data_->image.height(); }

std::shared_ptr<const Image> Image::resizable(EdgeInsets caps) const { return std::make_shared<Image>(data_, caps); }

std::shared_ptr<const Image> Image::stretchable(double leftCap, double topCap) const {
  const Size s = size();
  EdgeInsets caps{topCap, leftCap, topCap > 0 ? std::max(0.0, s.height - topCap - 1) : 0,
                  leftCap > 0 ? std::max(0.0, s.width - leftCap - 1) : 0};
  return std::make_shared<Image>(data_, caps);
}

std::string Image::pngData() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  data_->image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string Image::jpegData(double quality) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  data_->image.convertToFormat(QImage::Format_RGB32)
      .save(&buffer, "JPEG", static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool Image::writePng(const std::string& path) const { return data_->image.save(QString::fromStdString(path), "PNG"); }

Color Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
  QColor c = data_->image.pixelColor(x, y);
  return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

}  // namespace ui
