#include "platform/ui/Font.h"

#include <QFontDatabase>
#include <fontconfig/fontconfig.h>
#include <QGuiApplication>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/Log.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/detail/FontEntry.h"

namespace ui {

namespace {

struct FaceFamilies {
  // Family names Qt gives the loaded faces, by weight.
  std::map<FontWeight, QString> family;
  std::map<FontWeight, QString> style;
  // The colour emoji face tried after Roboto for characters Roboto lacks; empty when it is not installed.
  QString emoji;
  bool loaded = false;
};

// The line height of the system font the screens' frames were drawn for, in em (its ascent, descent and
// leading together). Roboto's own ascent and descent add up to 1.32 em, so two 14-point lines would not
// fit a frame drawn for two lines; every size takes Roboto's metrics scaled to this proportion.
constexpr double kPlatformLineHeightEm = 1.193;
// Roboto's ascent over its ascent and descent (2146 / 2701 font units).
constexpr double kRobotoAscentShare = 2146.0 / 2701.0;

constexpr const char* kEmojiFile = "NotoColorEmoji.ttf";

FaceFamilies& faces() {
  static FaceFamilies f;
  return f;
}

std::mutex& cacheMutex() {
  static std::mutex m;
  return m;
}

// Entries are never freed: a Font is a pointer into this cache.
std::map<std::tuple<std::string, long long>, std::unique_ptr<detail::FontEntry>>& cache() {
  static std::map<std::tuple<std::string, long long>, std::unique_ptr<detail::FontEntry>> c;
  return c;
}

FontWeight weightFromName(const std::string& name, bool& known) {
  auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
  known = name.rfind("HelveticaNeue", 0) == 0 || name.rfind("Helvetica", 0) == 0 || name.rfind("Roboto", 0) == 0 ||
          name.rfind("System", 0) == 0 || name.rfind(".SFUI", 0) == 0;
  if (has("Light") || has("Thin")) return FontWeight::Light;
  if (has("Medium")) return FontWeight::Medium;
  if (has("Bold")) return FontWeight::Bold;
  return FontWeight::Regular;
}

const char* canonicalName(FontWeight w) {
  switch (w) {
    case FontWeight::Light: return "HelveticaNeue-Light";
    case FontWeight::Medium: return "HelveticaNeue-Medium";
    case FontWeight::Bold: return "HelveticaNeue-Bold";
    case FontWeight::Regular: break;
  }
  return "HelveticaNeue";
}

// Pixel size = point size: the window's scale factor does the rest.
void makeQFont(detail::FontEntry& e) {
  auto& f = faces();
  QFont q;
  if (f.loaded) {
    q = QFont(f.family[e.weight]);
    q.setStyleName(f.style[e.weight]);
    if (!f.emoji.isEmpty()) q.setFamilies({f.family[e.weight], f.emoji});
  } else {
    q = QFont(QStringLiteral("Roboto"));
  }
  q.setPixelSize(std::max(1, static_cast<int>(std::lround(e.pointSize))));
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setStyleStrategy(QFont::PreferAntialias);
  q.setKerning(true);
  e.qfont = q;
  e.metrics = QFontMetricsF(q);
  e.hasEmojiSequenceFont = f.loaded && !f.emoji.isEmpty();
  if (e.hasEmojiSequenceFont) {
    // No merging: a joiner or selector the face lacks stays in its sequence instead of going to a system font.
    QFont emoji(f.emoji);
    emoji.setPixelSize(q.pixelSize());
    emoji.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    emoji.setHintingPreference(QFont::PreferNoHinting);
    e.emojiSequenceFont = emoji;
  }
  // Measured at first use (see lineMetrics): asking the face's metrics loads its font engine, a fontconfig
  // match of about a millisecond, which a font made for a view that never lays out or draws text spares.
  e.lineMetricsReady.store(false, std::memory_order_release);
}

// Ascent and descent keep Roboto's proportion; together they make the platform's line height. Fonts made
// before the faces are loaded (and before the application exists, when metrics cannot be asked) take
// Roboto's proportion until loading remakes them.
const detail::FontEntry& lineMetrics(const detail::FontEntry& e) {
  if (e.lineMetricsReady.load(std::memory_order_acquire)) return e;
  std::lock_guard lock(cacheMutex());
  if (e.lineMetricsReady.load(std::memory_order_relaxed)) return e;
  const double lineHeight = kPlatformLineHeightEm * e.qfont.pixelSize();
  const double natural = faces().loaded ? e.metrics.ascent() + e.metrics.descent() : 0;
  const double ascentShare = natural > 0 ? e.metrics.ascent() / natural : kRobotoAscentShare;
  e.ascent = lineHeight * ascentShare;
  e.descent = lineHeight - e.ascent;
  e.lineMetricsReady.store(true, std::memory_order_release);
  return e;
}

const detail::FontEntry* entryFor(const std::string& name, FontWeight weight, double size) {
  const long long key = std::llround(size * 1000);
  std::lock_guard lock(cacheMutex());
  auto& slot = cache()[{name, key}];
  if (!slot) {
    slot = std::make_unique<detail::FontEntry>();
    slot->name = name;
    slot->pointSize = size;
    slot->weight = weight;
    makeQFont(*slot);
  }
  return slot.get();
}

// The family under which fontconfig lists `file` as the only file of that family and style. Such a face
// needs no registering, which reads and indexes the whole file at start-up: like any system font it is read
// when a glyph needs it. Empty for a file fontconfig does not list (a folder of one's own) and for a face
// it finds in more than one file (a hinted Roboto beside the unhinted one), which are registered.
QString systemFamilyOf(const std::filesystem::path& file) {
  struct Listed {
    std::map<std::string, std::pair<std::string, std::string>> byFile;  // file -> family, style
    std::map<std::pair<std::string, std::string>, int> files;           // family, style -> how many files
  };
  // One pass over fontconfig's list, which Qt has read already.
  static const Listed listed = [] {
    Listed l;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, all, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8 *path = nullptr, *family = nullptr, *style = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) != FcResultMatch)
        continue;
      std::pair<std::string, std::string> name{reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(style)};
      l.byFile[reinterpret_cast<const char*>(path)] = name;
      ++l.files[name];
    }
    if (set) FcFontSetDestroy(set);
    return l;
  }();
  const auto it = listed.byFile.find(file.string());
  if (it == listed.byFile.end() || listed.files.at(it->second) != 1) return {};
  return QString::fromStdString(it->second.first);
}

// The families of a face file: fontconfig's when it lists the file alone, else the file registered.
QStringList familiesOf(const std::filesystem::path& file) {
  if (QString family = systemFamilyOf(file); !family.isEmpty() && QFontDatabase::families().contains(family))
    return {family};
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
  return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
}

}  // namespace

Font::Font() : entry_(entryFor("HelveticaNeue", FontWeight::Regular, 17)) {}

Font Font::named(const std::string& name, double pointSize) {
  bool known = false;
  FontWeight w = weightFromName(name, known);
  if (!known) platform::log("Font: unknown font family \"" + name + "\", using the regular face");
  return Font(entryFor(known ? name : canonicalName(w), w, pointSize));
}

Font Font::system(double pointSize, FontWeight weight) { return Font(entryFor(canonicalName(weight), weight, pointSize)); }

const std::string& Font::name() const { return entry_->name; }
double Font::pointSize() const { return entry_->pointSize; }
FontWeight Font::weight() const { return entry_->weight; }
double Font::lineHeight() const {
  const auto& e = lineMetrics(*entry_);
  return e.ascent + e.descent;
}
double Font::ascender() const { return lineMetrics(*entry_).ascent; }
double Font::descender() const { return lineMetrics(*entry_).descent; }
Font Font::withSize(double pointSize) const { return Font(entryFor(entry_->name, entry_->weight, pointSize)); }

bool FontLibrary::load() {
  if (faces().loaded) return true;
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("KIVANO_FONTS_DIR"); env && *env) dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
  dirs.emplace_back("/usr/share/fonts/truetype/roboto/unhinted");
  dirs.emplace_back("/usr/share/fonts/truetype/roboto");
  if (!loadFrom(dirs)) return false;
  loadEmojiFrom({dirs.front(), "/usr/share/fonts/truetype/noto", "/usr/share/fonts/noto"});
  return true;
}

bool FontLibrary::loadEmojiFrom(const std::vector<std::string>& folders) {
  for (const auto& dir : folders) {
    std::error_code ec;
    const auto path = std::filesystem::path(dir) / kEmojiFile;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    const auto families = familiesOf(path);
    if (families.isEmpty()) break;
    auto& f = faces();
    std::lock_guard lock(cacheMutex());
    f.emoji = families.front();
    for (auto& [key, entry] : cache()) makeQFont(*entry);
    detail::clearStandardTextLayouts();
    return true;
  }
  // Text still draws without it; emoji then show as the missing-glyph box.
  platform::log(std::string("FontLibrary: cannot load the emoji font ") + kEmojiFile +
                " (install fonts-noto-color-emoji)");
  return false;
}

bool FontLibrary::hasEmoji() {
  std::lock_guard lock(cacheMutex());
  return !faces().emoji.isEmpty();
}

bool FontLibrary::loadFrom(const std::vector<std::string>& folders) {
  const std::pair<FontWeight, const char*> files[] = {{FontWeight::Light, "Roboto-Light.ttf"},
                                                      {FontWeight::Regular, "Roboto-Regular.ttf"},
                                                      {FontWeight::Medium, "Roboto-Medium.ttf"},
                                                      {FontWeight::Bold, "Roboto-Bold.ttf"}};
  // Every face is found before any is used, so a failure changes nothing.
  std::vector<std::filesystem::path> paths;
  for (const auto& [weight, file] : files) {
    std::filesystem::path found;
    for (const auto& dir : folders) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(std::filesystem::path(dir) / file, ec)) {
        found = std::filesystem::path(dir) / file;
        break;
      }
    }
    if (found.empty()) {
      platform::log(std::string("FontLibrary: cannot find the font file ") + file +
                    " (install fonts-roboto-unhinted or set KIVANO_FONTS_DIR)");
      return false;
    }
    paths.push_back(found);
  }
  std::map<FontWeight, QString> family, style;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto weight = files[i].first;
    const auto families = familiesOf(paths[i]);
    if (families.isEmpty()) {
      platform::log("FontLibrary: cannot load the font file " + paths[i].string());
      return false;
    }
    family[weight] = families.front();
    // The face's own style name ("Light", "Regular", "Medium", "Bold").
    const QString wanted = QString::fromLatin1(files[i].second).section('-', 1).section('.', 0, 0);
    const auto styles = QFontDatabase::styles(families.front());
    style[weight] = styles.contains(wanted) ? wanted : (styles.isEmpty() ? QString() : styles.front());
  }
  auto& f = faces();
  std::lock_guard lock(cacheMutex());
  f.family = std::move(family);
  f.style = std::move(style);
  f.loaded = true;
  // Fonts made before loading keep their identity but switch to the loaded faces.
  for (auto& [key, entry] : cache()) makeQFont(*entry);
  detail::clearStandardTextLayouts();
  return true;
}

bool FontLibrary::isLoaded() { return faces().loaded; }

}  // namespace ui
