#include "platform/ui/detail/BoundedDecode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "platform/ui/detail/DecodeSize.h"
#include "platform/ui/detail/ImageFormat.h"

namespace ui::detail {

namespace {

// A complete JPEG ends with its EOI marker (FF D9); a few bytes of padding after it are tolerated. Scan data
// never holds FF D9, so a body cut off in the middle has none near its end.
bool jpegIsComplete(const std::string& bytes) {
  constexpr std::size_t kPadding = 16;
  const std::size_t n = bytes.size();
  if (n < 4) return false;
  const std::size_t stop = n > kPadding + 2 ? n - kPadding - 2 : 0;
  for (std::size_t i = n - 2;; --i) {
    if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xD9) return true;
    if (i == stop) return false;
  }
}

}  // namespace

std::size_t jpegHeaderBytes(const std::string& bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 2;  // after the start marker
  while (i + 1 < bytes.size()) {
    if (at(i) != 0xFF) return bytes.size();  // not a marker where one must be: no picture data found
    const unsigned char marker = at(i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xDA) return i;  // start of scan: the picture data follows
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    if (i + 3 >= bytes.size()) break;
    i += 2 + ((static_cast<std::size_t>(at(i + 2)) << 8) | at(i + 3));
  }
  return bytes.size();
}

bool decodeBounded(const std::string& bytes, QSizeF fit, long long maxPixels, bool upright, BoundedPicture& out,
                   std::string* problem) {
  auto fail = [&](const char* why) {
    if (problem) *problem = why;
    return false;
  };
  out = {};
  if (bytes.empty()) return fail("the body is empty");
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(upright);
  const QByteArray format = nameImageFormat(reader);
  if (format != "jpeg" && format != "png" && format != "gif" && format != "bmp" && format != "webp")
    return fail("not an image");
  if (format == "jpeg" && !jpegIsComplete(bytes)) return fail("the picture is cut off");
  if (format == "jpeg" && jpegHeaderBytes(bytes) > kMaxPictureHeaderBytes) return fail("the picture's header is too large");
  // The decoder scales while it reads (a JPEG in its DCT, without the whole bitmap ever held); the size
  // is the stored one, before the picture is turned upright.
  out.transformation = upright ? QImageIOHandler::TransformationNone : reader.transformation();
  const QSize stored = reader.size();
  if (stored.width() > 0 && stored.height() > 0) {
    const bool turned = upright && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize wanted = decodeSize(stored, turned ? fit.transposed() : fit, maxPixels);
    if (wanted != stored) reader.setScaledSize(wanted);
    out.full = turned ? stored.transposed() : stored;
    out.reduced = wanted != stored;
  }
  out.image = reader.read();
  if (out.image.isNull()) return fail("the picture does not decode");
  // A picture whose header named no size is held to the cap all the same.
  if (maxPixels > 0 && static_cast<long long>(out.image.width()) * out.image.height() > maxPixels) {
    const QSize capped = decodeSize(out.image.size(), {}, maxPixels);
    out.full = out.image.size();
    out.reduced = true;
    out.image = out.image.scaled(capped, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (!out.full.isValid() || out.full.isEmpty()) out.full = out.image.size();
  return true;
}

}  // namespace ui::detail
