#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QImageReader;

namespace ui::detail {

// The picture format that data's first bytes name ("png", "jpeg", "gif", "bmp", "webp", "ico"), or empty.
QByteArray sniffImageFormat(QByteArrayView head);

// Qt's own format detection loads every image plugin (SVG, GIF, ICO, JPEG, and the libraries behind them) to
// ask each whether it reads the data: tens of milliseconds at the first picture. This names the format from
// the reader's first bytes instead, so that at most the one plugin needed is loaded. Data whose first bytes
// name no format keeps Qt's detection. Returns the format named (empty when none).
QByteArray nameImageFormat(QImageReader& reader);

}  // namespace ui::detail
