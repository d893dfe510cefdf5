#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// The theme's plain colours by the name of their accessor (all opaque). The theme and the image
// generator's colour table (resources/theme/images.json) agree on them; a test holds them together.
struct ThemeColors {
  struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
  };
  static const std::vector<std::pair<std::string_view, Rgb>>& table();
  static std::optional<Rgb> named(std::string_view accessor);
};

}  // namespace app
