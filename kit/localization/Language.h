#pragma once

#include <cstdint>

namespace kit {

// The app's languages with the numbers the text database and the settings use.
enum class Language : std::int32_t { Unknown = 0, German = 1, English = 2, French = 3, Italian = 4 };

constexpr std::int32_t toInt(Language language) { return static_cast<std::int32_t>(language); }
constexpr Language languageFromInt(std::int32_t value) {
  return value >= 1 && value <= 4 ? static_cast<Language>(value) : Language::Unknown;
}

}  // namespace kit
