#include "velmo/models/masterdata/MasterDataSupport.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace velmo::detail {

std::optional<std::string> textForLanguage(std::int32_t language, const std::optional<std::string>& de,
                                           const std::optional<std::string>& en,
                                           const std::optional<std::string>& fr,
                                           const std::optional<std::string>& it) {
  switch (language) {
    case 1: return de;
    case 2: return en;
    case 3: return fr;
    case 4: return it;
    default: return std::string(kUnsupportedLanguage);
  }
}

const char* nameColumnForLanguage(std::int32_t language) {
  switch (language) {
    case 2: return "nameEn";
    case 3: return "nameFr";
    case 4: return "nameIt";
    default: return "nameDe";
  }
}

int languageSlot(const std::optional<std::string>& code) {
  if (!code) return -1;
  if (*code == "de") return 0;
  if (*code == "en") return 1;
  if (*code == "fr") return 2;
  if (*code == "it") return 3;
  return -1;
}

namespace {

const nlohmann::json* valueFor(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

bool readInt(const nlohmann::json& object, const char* key, std::int32_t& out) {
  out = 0;
  const nlohmann::json* value = valueFor(object, key);
  if (!value) return true;
  if (value->is_number_integer()) {
    const auto wide = value->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                        value->get<std::uint64_t>(), INT64_MAX))
                                                  : value->get<std::int64_t>();
    if (wide < INT32_MIN || wide > INT32_MAX) return false;
    out = static_cast<std::int32_t>(wide);
    return true;
  }
  return false;
}

bool readDouble(const nlohmann::json& object, const char* key, double& out) {
  out = 0;
  const nlohmann::json* value = valueFor(object, key);
  if (!value) return true;
  if (!value->is_number()) return false;
  out = value->get<double>();
  return true;
}

bool readBool(const nlohmann::json& object, const char* key, bool& out) {
  out = false;
  const nlohmann::json* value = valueFor(object, key);
  if (!value) return true;
  if (value->is_boolean()) {
    out = value->get<bool>();
    return true;
  }
  if (value->is_number_integer()) {  // back ends that send flags as 0 / 1
    out = value->get<std::int64_t>() != 0;
    return true;
  }
  return false;
}

bool readString(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
  out.reset();
  const nlohmann::json* value = valueFor(object, key);
  if (!value) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

std::string dumpJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void logLastError(const kit::DVDatabase& db) { platform::log("Last error: " + db.lastErrorMessage()); }

}  // namespace velmo::detail

#include "kit/localization/DVLocalization.h"

namespace velmo::detail {

std::int32_t currentLanguage() { return kit::DVLocalization::sharedLocalization().currentLanguage(); }

}  // namespace velmo::detail
