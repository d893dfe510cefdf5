#pragma once

#include <optional>
#include <string>

#include "kit/localization/Language.h"

namespace kit {

// One text in the app's four languages, as the master data and the server's catalogue carry it
// (columns nameDe, nameEn, nameFr, nameIt). No fallback between languages: a missing translation is null.
struct LocalizedText {
  std::optional<std::string> de;
  std::optional<std::string> en;
  std::optional<std::string> fr;
  std::optional<std::string> it;

  const std::optional<std::string>& forLanguage(Language language) const {
    static const std::optional<std::string> none;
    switch (language) {
      case Language::German: return de;
      case Language::English: return en;
      case Language::French: return fr;
      case Language::Italian: return it;
      case Language::Unknown: break;
    }
    return none;
  }
  bool operator==(const LocalizedText&) const = default;
};

}  // namespace kit
