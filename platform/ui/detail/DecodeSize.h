#pragma once

#include <QSize>
#include <QSizeF>
#include <QtGlobal>

namespace ui::detail {

// The size to decode a picture of `full` pixels at: just large enough to cover `fit` (pixels; an empty
// size asks for the whole picture), never larger than the picture itself, and never more than `maxPixels`
// pixels (0: no cap). The same inputs always give the same size, so a cache can tell whether a picture it
// decoded earlier is large enough for a new request.
QSize decodeSize(QSize full, QSizeF fit, qint64 maxPixels);

}  // namespace ui::detail
