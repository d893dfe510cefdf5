#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <atomic>
#include <string>

#include "platform/ui/Font.h"

namespace ui::detail {

struct FontEntry {
  std::string name;
  double pointSize = 17;
  FontWeight weight = FontWeight::Regular;
  QFont qfont;
  QFontMetricsF metrics{QFont()};
  // Scaled to the platform's line height (see Font::lineHeight); measured at first use, under the font
  // cache's lock, and valid once lineMetricsReady.
  mutable double ascent = 0;
  mutable double descent = 0;
  mutable std::atomic<bool> lineMetricsReady{false};
  // The colour emoji face alone at this size, for emoji sequences (see emojiSequenceFormats).
  QFont emojiSequenceFont;
  bool hasEmojiSequenceFont = false;
};

// The Qt font of a ui::Font (pixel size = point size).
inline const QFont& qfont(const Font& font) { return font.entry()->qfont; }
inline const QFontMetricsF& metrics(const Font& font) { return font.entry()->metrics; }

}  // namespace ui::detail
