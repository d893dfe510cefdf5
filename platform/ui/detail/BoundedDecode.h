#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QSizeF>
#include <cstddef>
#include <string>

namespace ui::detail {

// The most bytes a JPEG's segments before its picture data (EXIF, colour profile, comments) may hold.
// Real photos hold some tens of kilobytes; Qt's decoder keeps every comment several times over (40 MB of
// comments cost it some 200 MB), so a file padded with them is refused before it is decoded.
inline constexpr std::size_t kMaxPictureHeaderBytes = 2u * 1024u * 1024u;

struct BoundedPicture {
  QImage image;
  QSize full;            // the picture's size as its header names it (upright when decoded upright)
  bool reduced = false;  // decoded smaller than that
  // What the decoded pixels still need to stand upright (none when decoded upright).
  QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
};

// Picture bytes (JPEG, PNG, GIF, BMP, WebP) decoded within bounds, for every picture from outside the
// program (a download, a chosen photo): scaled down in the decoder to just cover `fit` (empty: the whole
// picture) and to at most `maxPixels` (0: no cap), turned upright when asked. False with the reason for
// anything else, for a JPEG without its end marker (a cut-off file the decoder would fill with grey) and
// for one whose header is over kMaxPictureHeaderBytes.
bool decodeBounded(const std::string& bytes, QSizeF fit, long long maxPixels, bool upright, BoundedPicture& out,
                   std::string* problem = nullptr);

// The bytes of a JPEG before its picture data (all of them when it has none).
std::size_t jpegHeaderBytes(const std::string& bytes);

}  // namespace ui::detail
