/*
 * Implements pattern colours, hex text, source-over blending and luminance contrast. Pattern tiles
 * live in one process-wide table guarded by a mutex. A colour's id is its tile's 1-based slot, and
 * a map keyed by image pointer gives the same image the same id.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {

namespace {
// The tiles of the pattern colours, by id - 1. Tiles are looked up by name (and cached) by their callers, so
// the table holds a handful of images.
struct PatternTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<const Image>> tiles;
  std::map<const Image*, std::uint32_t> ids;
};
PatternTable& patterns() {
  static PatternTable table;
  return table;
}
}  // namespace

Color Color::pattern(std::shared_ptr<const Image> tile) {
  if (!tile) return clear();
  auto& table = patterns();
  std::lock_guard lock(table.mutex);
  // A new pointer is inserted with a placeholder of 0, which is replaced below.
  auto [it, added] = table.ids.try_emplace(tile.get(), 0);
  if (added) {
    // Holding the tile keeps its address from being reused by another image while it is still a
    // key in the map.
    table.tiles.push_back(std::move(tile));
    // The id is the size after the push, so the first tile gets 1 and 0 stays free for plain
    // colours.
    it->second = static_cast<std::uint32_t>(table.tiles.size());
  }
  Color color = black();
  color.patternId = it->second;
  return color;
}

std::shared_ptr<const Image> Color::patternImage() const {
  if (!patternId) return nullptr;
  auto& table = patterns();
  std::lock_guard lock(table.mutex);
  // A hand-set id past the table, such as 5 with three tiles, gives null.
  return patternId <= table.tiles.size() ? table.tiles[patternId - 1] : nullptr;
}

std::string Color::description() const {
  // Clamps, then rounds: 0.5 becomes 127.5, then 128, which prints as 80.
  auto c = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", c(red), c(green), c(blue), c(alpha));
  return buffer;
}

Color Color::over(const Color& below) const {
  const double a = std::clamp(alpha, 0.0, 1.0);
  const double outA = a + below.alpha * (1 - a);
  // When both alphas are 0, this avoids dividing by zero.
  if (outA <= 0) return clear();
  // Dividing by outA un-premultiplies. For example, red 1 at alpha 0.5 over opaque black gives 0.5
  // / 1 = 0.5.
  auto mix = [&](double top, double bottom) { return (top * a + bottom * below.alpha * (1 - a)) / outA; };
  return {mix(red, below.red), mix(green, below.green), mix(blue, below.blue), outA};
}

double Color::luminance() const {
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double contrastRatio(const Color& a, const Color& b) {
  const double la = a.luminance(), lb = b.luminance();
  // Adding 0.05 to both sides means white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace ui
