/*
 * Turns a validation's newline-separated check keys into shown text and a heading key.
 * attributeLineOf recognises a line that names an attribute by its prefix and decimal id, and its
 * table also says whether the line is a refused value. onePerField reduces the lines: it drops
 * fill-in lines for attributes that have a refusal, folds address lines together, and keeps one
 * line per multi-line field. headingKey classifies the reduced lines, and shown looks up a
 * sentence per line and fills in the attribute values. Nothing keeps state between calls.
 */
#include "app/toolbox/FailedChecksText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "app/toolbox/TypedNumber.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/VLAttribute.h"

namespace app {

namespace {

// The rest must be all digits: "#•AttributteId:17x" or a bare prefix gives null, and the line is
// then handled as an ordinary key.
std::optional<std::int64_t> idAfter(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return std::nullopt;
  const auto digits = line.substr(prefix.size());
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

// The lines that name an attribute by its id, each with the key of its sentence.
struct AttributeLine {
  std::string_view prefix;
  bool refused;  // a value the form refused
};
// The first entry is the only fill-in kind; every other kind is a refused value.
constexpr AttributeLine kAttributeLines[] = {{FailedChecksText::kAttributeLinePrefix, false},
                                             {FailedChecksText::kNumberWholePrefix, true},
                                             {FailedChecksText::kNumberRangePrefix, true},
                                             {FailedChecksText::kNumberInvalidPrefix, true},
                                             {FailedChecksText::kDateInvalidPrefix, true},
                                             {FailedChecksText::kTextTooLongPrefix, true}};

// Prefixes are tried in table order, and the first one whose rest parses wins.
std::optional<std::pair<const AttributeLine*, std::int64_t>> attributeLineOf(std::string_view line) {
  for (const auto& kind : kAttributeLines)
    if (const auto id = idAfter(line, kind.prefix)) return std::make_pair(&kind, *id);
  return std::nullopt;
}

constexpr std::int64_t kPriceAttributeId = 1;
constexpr std::string_view kPriceLine = "#•ATTRIBUTE_PRICE";

// The fields whose checks give more than one line, each with its lines from the most to the least
// telling one; the first of them a validation holds stands for the field.
struct Field {
  std::vector<std::string_view> lines;
};
// A function-local static, built once on first use.
const std::vector<Field>& fields() {
  static const std::vector<Field> all = {
      {{"#•VLValidationAdvertTitleEmpty", "#•VLValidationAdvertTitle", "#•VLValidationAdvertTitleNumberOfWords"}},
      {{"#•VLValidationAdvertDescriptionEmptys", "#•VLValidationAdvertDescription"}},
      {{"#•ATTRIBUTE_PRICE_TYPE", "#•VLValidationAdvertPrice"}},
  };
  return all;
}
constexpr std::string_view kNoAddress = "#•VLInsertionDataStateFailAdvertHasNoContactAddress";
constexpr std::string_view kAddressLines[] = {"#•VLValidationAddressZip", "#•VLValidationAddressCity",
                                              "#•VLValidationAddressCountry"};

// The lines that ask for a required field left empty (besides an attribute's "#•AttributteId:N").
constexpr std::string_view kEmptyRequiredLines[] = {
    "#•VLInsertionDataStateFailAdvertCategoryIsMissing",
    "#•VLInsertionDataStateFailAdvertHasNoContactAddress",
    "#•VLValidationAdvertTitleEmpty",
    "#•VLValidationAdvertDescriptionEmptys",
    "#•VLValidationAdvertPrice",
    "#•ValidationContactType",
    "#•VLValidationAddressCity",
    "#•VLValidationAddressCountry",
    "#•ATTRIBUTE_PRICE",
    "#•ATTRIBUTE_PRICE_TYPE",
    "#•ATTRIBUTE_INSERTION_TYPE",
};
// The back-end's refusal as a whole: it says nothing of what the other lines are.
constexpr std::string_view kNotAccepted = "#•VLInsertionDataStateFailAdvertValidation";

// Empty lines are kept: "a\n" gives ["a", ""], and empty text gives one empty line.
std::vector<std::string> linesOf(std::string_view keys) {
  std::vector<std::string> lines;
  while (true) {
    const auto end = keys.find('\n');
    lines.emplace_back(keys.substr(0, end));
    if (end == std::string_view::npos) break;
    keys.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<std::string> FailedChecksText::onePerField(const std::optional<std::string>& keys) {
  if (!keys) return std::nullopt;
  const auto lines = linesOf(*keys);
  auto holds = [&lines](std::string_view line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  int addressMisses = 0;
  // Each bool adds 0 or 1.
  for (auto line : kAddressLines) addressMisses += holds(line);
  // Example: a missing zip and city count 2, so both become the single no-address line.
  const bool oneAddressLine = addressMisses >= 2;
  // Attributes with a refused value: the refusal says more than the request to fill them in.
  std::vector<std::int64_t> refused;
  // Refused ids are collected first because a refusal's line may come after the fill-in line it
  // replaces.
  for (const auto& line : lines)
    if (const auto named = attributeLineOf(line); named && named->first->refused)
      refused.push_back(named->second);
  auto isRefused = [&refused](std::int64_t id) {
    return std::find(refused.begin(), refused.end(), id) != refused.end();
  };
  std::vector<std::string> kept;
  auto keep = [&kept](std::string_view line) {
    if (std::find(kept.begin(), kept.end(), line) == kept.end()) kept.emplace_back(line);
  };
  for (const auto& line : lines) {
    const auto named = attributeLineOf(line);
    // Example: "#•AttributteId:17" is dropped when "#•AttributeNumberRange:17" is present.
    if (named && !named->first->refused && isRefused(named->second)) continue;
    if (line == kPriceLine && isRefused(kPriceAttributeId)) continue;
    // Every address line then maps to kNoAddress, and keep lets it through only once.
    if (oneAddressLine && std::find(std::begin(kAddressLines), std::end(kAddressLines), line) != std::end(kAddressLines)) {
      keep(kNoAddress);
      continue;
    }
    const Field* field = nullptr;
    for (const auto& f : fields())
      if (std::find(f.lines.begin(), f.lines.end(), line) != f.lines.end()) field = &f;
    if (!field) {
      keep(line);
      continue;
    }
    // The earliest of the field's lines that the validation holds is kept, whichever of them
    // triggered this; further lines of the same field add nothing because keep drops duplicates.
    for (auto first : field->lines)
      if (holds(first)) {
        keep(first);
        break;
      }
  }
  std::string out;
  // An empty result gives "", not null.
  for (const auto& line : kept) out += (out.empty() ? "" : "\n") + line;
  return out;
}

const char* FailedChecksText::headingKey(const std::optional<std::string>& keys) {
  const auto kept = onePerField(keys);
  // Null comes back only for null keys.
  if (!kept) return kHeadingRequired;
  bool empty = false, toCorrect = false, notAccepted = false;
  for (const auto& line : linesOf(*kept)) {
    // Empty lines from linesOf count for nothing.
    if (line.empty()) continue;
    if (line == kNotAccepted) {
      notAccepted = true;
      continue;
    }
    const auto named = attributeLineOf(line);
    // An attribute line is required only in its fill-in kind; other lines are required only if
    // they are listed. An unknown line therefore counts as one to correct.
    const bool required =
        named ? !named->first->refused
              : std::find(std::begin(kEmptyRequiredLines), std::end(kEmptyRequiredLines), line) !=
                    std::end(kEmptyRequiredLines);
    (required ? empty : toCorrect) = true;
  }
  if (toCorrect) return empty ? kHeadingRequiredAndCorrect : kHeadingCorrect;
  // The back-end refused the advert without naming an empty field: something filled in is to be corrected.
  return !empty && notAccepted ? kHeadingCorrect : kHeadingRequired;
}

std::optional<std::string> FailedChecksText::shown(const std::optional<std::string>& keys, const TextLookup& text,
                                                   const AttributeName& attributeName) {
  if (!keys) return std::nullopt;
  std::string out;
  std::string_view rest = *keys;
  bool first = true;
  while (true) {
    const auto end = rest.find('\n');
    // Lines are read exactly as given, with no onePerField reduction.
    const std::string line(rest.substr(0, end));
    if (!first) out += '\n';
    first = false;
    if (const auto named = attributeLineOf(line)) {
      const auto [kind, id] = *named;
      // A missing or empty name falls back to the id's digits.
      const auto name = attributeName ? attributeName(id) : std::nullopt;
      std::vector<std::string> values{name && !name->empty() ? *name : std::to_string(id)};
      // The bounds are appended after the name only when the catalogue has them for the attribute.
      if (kind->prefix == kNumberRangePrefix)
        if (const auto bounds = TypedNumber::catalogueBounds(id))
          values.insert(values.end(),
                        {TypedNumber::boundText(bounds->min, id), TypedNumber::boundText(bounds->max, id)});
      if (kind->prefix == kTextTooLongPrefix)
        values.push_back(std::to_string(velmo::VLAdvertManager::kMaxAttributeTextCharacters));
      // The sentence key is the prefix followed by "%d", for example "#•AttributeNumberRange:%d",
      // and the values are substituted into the looked-up text.
      out += kit::DVLocalization::substitute(text(std::string(kind->prefix) + "%d"), values);
    } else {
      // Any other line, an empty one included, is looked up verbatim.
      out += text(line);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string> FailedChecksText::catalogueAttributeName(std::int64_t attributeId) {
  // Ids that are not positive or do not fit int32 give null before the narrowing cast.
  if (attributeId <= 0 || attributeId > INT32_MAX) return std::nullopt;
  const auto attribute = velmo::VLAttribute::getById(static_cast<std::int32_t>(attributeId));
  return attribute ? attribute->name() : std::nullopt;
}

}  // namespace app
