#include "app/toolbox/FailedChecksText.h"

#include <charconv>

#include "kit/localization/DVLocalization.h"
#include "velmo/models/masterdata/VLAttribute.h"

namespace app {

namespace {

std::optional<std::int64_t> attributeIdOf(std::string_view line) {
  if (!line.starts_with(FailedChecksText::kAttributeLinePrefix)) return std::nullopt;
  const auto digits = line.substr(FailedChecksText::kAttributeLinePrefix.size());
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

}  // namespace

std::optional<std::string> FailedChecksText::shown(const std::optional<std::string>& keys, const TextLookup& text,
                                                   const AttributeName& attributeName) {
  if (!keys) return std::nullopt;
  std::string out;
  std::string_view rest = *keys;
  bool first = true;
  while (true) {
    const auto end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    if (!first) out += '\n';
    first = false;
    if (const auto id = attributeIdOf(line)) {
      const auto name = attributeName ? attributeName(*id) : std::nullopt;
      out += kit::DVLocalization::substitute(text(kAttributeLineKey),
                                             {name && !name->empty() ? *name : std::to_string(*id)});
    } else {
      out += text(line);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string> FailedChecksText::catalogueAttributeName(std::int64_t attributeId) {
  if (attributeId <= 0 || attributeId > INT32_MAX) return std::nullopt;
  const auto attribute = velmo::VLAttribute::getById(static_cast<std::int32_t>(attributeId));
  return attribute ? attribute->name() : std::nullopt;
}

}  // namespace app
