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
  auto [it, added] = table.ids.try_emplace(tile.get(), 0);
  if (added) {
    table.tiles.push_back(std::move(tile));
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
  return patternId <= table.tiles.size() ? table.tiles[patternId - 1] : nullptr;
}

std::string Color::description() const {
  auto c = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", c(red), c(green), c(blue), c(alpha));
  return buffer;
}

}  // namespace ui
