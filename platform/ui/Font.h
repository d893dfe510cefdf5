#pragma once

#include <string>
#include <vector>

namespace ui {

namespace detail {
struct FontEntry;
}

enum class FontWeight { Light, Regular, Medium, Bold };

// A font at a size in points. Fonts come from one process-wide cache, so two equal requests give the same
// entry (stable identity) and measuring never depends on font substitution: the faces are loaded from
// files at start-up (see FontLibrary).
class Font {
 public:
  // The system font at 17 points.
  Font();

  // By the names the screens use ("HelveticaNeue-Light", "HelveticaNeue", "HelveticaNeue-Medium",
  // "HelveticaNeue-Bold", "Roboto-...", "System"): the weight is taken from the name's suffix. An unknown
  // family logs a line and uses the regular face.
  static Font named(const std::string& name, double pointSize);
  static Font system(double pointSize, FontWeight weight = FontWeight::Regular);
  static Font boldSystem(double pointSize) { return system(pointSize, FontWeight::Medium); }

  const std::string& name() const;
  double pointSize() const;
  FontWeight weight() const;
  // The height of one line: Roboto's ascent and descent scaled together to the line height of the platform's
  // system font (1.193 em), so frames drawn for that font hold the lines they were drawn for.
  double lineHeight() const;  // ascender() + descender()
  double ascender() const;
  double descender() const;  // positive, below the baseline

  Font withSize(double pointSize) const;

  bool operator==(const Font& o) const { return entry_ == o.entry_; }
  bool operator!=(const Font& o) const { return entry_ != o.entry_; }

  const detail::FontEntry* entry() const { return entry_; }

 private:
  explicit Font(const detail::FontEntry* entry) : entry_(entry) {}
  const detail::FontEntry* entry_;
};

// Loads the font faces from their files. Start-up refuses to continue when this fails.
struct FontLibrary {
  // Folders searched for Roboto-Light.ttf, Roboto-Regular.ttf, Roboto-Medium.ttf, Roboto-Bold.ttf:
  // $KIVANO_FONTS_DIR, then the Debian package's folders. Returns false (and logs which file is missing)
  // when a face cannot be loaded. Needs the Qt application object.
  static bool load();
  // The same from the given folders only; a failure leaves the loaded faces as they were.
  static bool loadFrom(const std::vector<std::string>& folders);
  static bool isLoaded();
  // The colour emoji face (NotoColorEmoji.ttf, package fonts-noto-color-emoji) from the first folder that
  // has it, tried after Roboto by every font; load() calls it. Without it text still draws, emoji as boxes.
  static bool loadEmojiFrom(const std::vector<std::string>& folders);
  static bool hasEmoji();
};

}  // namespace ui
