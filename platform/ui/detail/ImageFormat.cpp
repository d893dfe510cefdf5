/*
 * Names an image format from fixed signatures at the start of the data and pins a QImageReader to
 * it, so that Qt's plugin-by-plugin detection runs only for data that no signature matches.
 */
#include "platform/ui/detail/ImageFormat.h"

#include <QIODevice>
#include <QImageReader>

namespace ui::detail {

QByteArray sniffImageFormat(QByteArrayView head) {
  auto startsWith = [&](QByteArrayView magic, qsizetype at = 0) {
    // False when the data is too short to hold the signature at that offset, so short input never
    // matches.
    return head.size() >= at + magic.size() && head.sliced(at, magic.size()) == magic;
  };
  if (startsWith("\x89PNG\r\n\x1a\n")) return "png";
  if (startsWith("\xff\xd8\xff")) return "jpeg";
  if (startsWith("GIF87a") || startsWith("GIF89a")) return "gif";
  if (startsWith("RIFF") && startsWith("WEBP", 8)) return "webp";
  if (startsWith("BM") && head.size() >= 14) return "bmp";
  if (startsWith(QByteArrayView("\x00\x00\x01\x00", 4)) && head.size() >= 6) return "ico";
  return {};
}

QByteArray nameImageFormat(QImageReader& reader) {
  QIODevice* device = reader.device();
  if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly))) return {};
  // Peeking reads ahead without consuming, so the reader still starts decoding at the first byte.
  QByteArray format = sniffImageFormat(device->peek(16));
  if (!format.isEmpty()) {
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
  }
  return format;
}

}  // namespace ui::detail
