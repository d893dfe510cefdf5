/*
 * Holds the language helpers, JSON dumping and error logging that the master-data records share. A
 * language number picks which of the four LocalizedText texts is shown, a reply's two-letter code
 * picks which one a reply writes, and the current language comes from the model context's
 * localization.
 */
#include "velmo/models/masterdata/MasterDataSupport.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace velmo::detail {

std::optional<std::string> textForLanguage(std::int32_t language, const kit::LocalizedText& texts) {
  const kit::Language known = kit::languageFromInt(language);
  // An unknown language gives back the marker text itself rather than an empty optional, so it
  // reads differently from a missing translation.
  if (known == kit::Language::Unknown) return std::string(kUnsupportedLanguage);
  return texts.forLanguage(known);
}

const char* nameColumnForLanguage(std::int32_t language) {
  switch (language) {
    case 2: return "nameEn";
    case 3: return "nameFr";
    case 4: return "nameIt";
    // Language 1 and every value outside 2 to 4 fall through to the German column, so the result
    // is never null.
    default: return "nameDe";
  }
}

std::optional<std::string>* textForLanguageCode(kit::LocalizedText& texts, const std::optional<std::string>& code) {
  if (!code) return nullptr;
  if (*code == "de") return &texts.de;
  if (*code == "en") return &texts.en;
  if (*code == "fr") return &texts.fr;
  if (*code == "it") return &texts.it;
  return nullptr;
}

std::string dumpJson(const nlohmann::json& value) {
  // Indent -1 keeps the dump on a single line. The replace handler stands in for invalid UTF-8
  // instead of throwing from a log call.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void logLastError(const kit::DVDatabase& db) { platform::log("Last error: " + db.lastErrorMessage()); }

}  // namespace velmo::detail

#include "kit/localization/DVLocalization.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo::detail {

std::int32_t currentLanguage() { return modelContext()->localization().currentLanguage(); }

}  // namespace velmo::detail
