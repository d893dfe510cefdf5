/*
 * Reads a `--filter` query string into a FilterQuery, refusing the first item it cannot take.
 * FilterQuery::read splits the text at '&' and hands each item to one Reader, which checks the
 * key, reads the value by the kind its key has, looks list items up in the catalogue (attribute
 * entries, attributes, numeric ranges) and keeps each in the form it is written back. The Reader
 * keeps state across items: a plain key given twice must read the same, an attribute that takes
 * one choice and a range each take one value. result() joins the kept values once all items are
 * read; any refusal sets the error, prefixed "--filter: ", and stops the reading.
 */
#include "tools/cli/FilterQuery.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include "app/toolbox/TypedNumber.h"
#include "kit/url/DVUrlHelper.h"
#include "platform/SafeJson.h"
#include "tools/cli/Args.h"
#include "tools/cli/CliSession.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLNumericRange.h"

namespace cli {

namespace {

// Drops blanks, tabs, CR and LF at both ends; text of blanks only gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Every piece between separators, blanks around each gone; empty pieces stay ("31_1000_" gives three).
std::vector<std::string> piecesOf(std::string_view text, char separator) {
  // Empty text gives one empty piece, and a trailing separator gives an empty last piece.
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const auto at = text.find(separator, start);
    pieces.emplace_back(trimmed(text.substr(start, at == std::string_view::npos ? at : at - start)));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// The ranges of an "aral" list, "834_1000_,3500__150000": a "," also marks the decimals of a bound as
// the search form reads it ("834_12,50_"), so a piece joins the item before it until that item has its
// three parts, and a piece without "_" (no range of its own) continues the upper bound before it.
std::vector<std::string> rangeItemsOf(std::string_view text) {
  // Traced: "834_12,50_,3500__150000" splits into "834_12" (one '_', so open), "50_" (joined:
  // "834_12,50_", now closed) and "3500__150000" (a new item); "834_1000_12,5" stays one item,
  // since "5" has no '_'.
  std::vector<std::string> items;
  bool open = false;  // the last item lacks one of its parts
  for (const auto& piece : piecesOf(text, ',')) {
    if (!items.empty() && (open || piece.find('_') == std::string::npos)) {
      items.back() += "," + piece;
    } else {
      items.push_back(piece);
    }
    open = std::count(items.back().begin(), items.back().end(), '_') < 2;
  }
  return items;
}

// Ids are whole numbers of at least 1; anything else gives nullopt, which every caller refuses.
std::optional<std::int32_t> idOf(const std::string& text) { return Args::toInt(text, 1); }

// The shortest plain decimal that reads back as the same number ("1250", "0.5"): the query's reader
// takes no exponent.
std::string plainDecimal(double value) {
  // Fixed notation without a precision gives the shortest digits that read back the same (1250.0
  // gives "1250", 0.5 gives "0.5"); any finite double fits in 400 characters.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// Exactly these four lowercase codes; "DE" is refused.
bool isLanguage(const std::string& text) {
  return text == "de" || text == "fr" || text == "it" || text == "en";
}

// Taken by copy so it can be lowered: "TRUE" reads as true, "yes" as nothing.
std::optional<bool> switchValue(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

// The catalogue's name, or "#" without one, then the id in parentheses, for refusal messages.
std::string attributeLabel(const std::shared_ptr<velmo::VLAttribute>& attribute) {
  return printable(attribute->name().value_or("#")) + " (" + std::to_string(attribute->id()) + ")";
}

class Reader {
 public:
  // The error string is the caller's and must outlive the Reader; item() is called per item, then
  // result() once, since it moves the criteria out.
  explicit Reader(std::string& error) : error_(error) {}

  bool item(std::string_view text) {
    const auto equals = text.find('=');
    // Only the first '=' splits, so a value may itself hold '='.
    if (equals == std::string_view::npos) return fail("\"" + printable(text) + "\" is no KEY=VALUE item");
    const std::string key(trimmed(text.substr(0, equals)));
    const std::string value(trimmed(text.substr(equals + 1)));
    // The item rebuilt from its trimmed key and value, so " cid = 113 " is named "cid=113" in
    // messages.
    const std::string named = key + "=" + value;
    static const std::set<std::string> kNumbers = {"cid", "sdc", "mid", "aty", "pi", "ps"};
    static const std::set<std::string> kTexts = {"fts", "loc", "sf", "sun", "sct"};
    static const std::set<std::string> kLists = {"aidl", "amid", "atxl", "aral"};
    // "wio" and "ualf" pass this check and are read as switches below.
    if (!kNumbers.contains(key) && !kTexts.contains(key) && !kLists.contains(key) && key != "alng" &&
        key != "wio" && key != "ualf" && key != "so")
      return fail("unknown key \"" + printable(key) + "\" in \"" + printable(named) + "\"");
    // An empty value is refused before its kind is looked at, for every key.
    if (value.empty()) return fail("\"" + printable(named) + "\" gives no value");
    if (kLists.contains(key)) {
      // "aral" needs rangeItemsOf because ',' may also be a bound's decimal mark; each list part
      // is checked and kept on its own, and list keys skip the repeat check below.
      for (const auto& part : key == "aral" ? rangeItemsOf(value) : piecesOf(value, ','))
        if (!listItem(key, part)) return false;
      return true;
    }
    std::string written, criterion;
    if (kNumbers.contains(key)) {
      // The number is kept in to_string form, so the written value and the criterion are the same
      // text.
      const auto number = Args::toInt(value, 0);
      if (!number) return refuse(named, key + " needs a whole number (0 or more)");
      written = criterion = std::to_string(*number);
    } else if (kTexts.contains(key)) {
      // The criterion is the decoded, trimmed text and the written value is it encoded again; text
      // that is only blanks once decoded is refused as empty.
      criterion = std::string(trimmed(kit::DVUrlHelper::unescapeFreeText(value)));
      if (!platform::isValidUtf8(criterion)) return refuse(named, "its text is no UTF-8 once decoded");
      if (criterion.empty()) return fail("\"" + printable(named) + "\" gives no value");
      written = kit::DVUrlHelper::escapeFreeText(criterion);
    } else if (key == "alng") {
      if (!isLanguage(value)) return refuse(named, "alng needs de, fr, it or en");
      written = criterion = value;
    } else if (key == "so") {
      if (value != "a" && value != "b") return refuse(named, "so needs a (ascending) or b (descending)");
      written = criterion = value;
    } else {
      const auto on = switchValue(value);
      if (!on) return refuse(named, key + " needs 1, 0, true or false");
      // Switches are kept as "1" or "0", so "wio=true" and "wio=1" count as the same value.
      written = criterion = *on ? "1" : "0";
    }
    // Repeats are compared by what was read, not by how they were written; an equal repeat is
    // accepted and not written a second time.
    if (const auto held = given_.find(key); held != given_.end()) {
      if (held->second.second == criterion) return true;
      return fail("\"" + printable(held->second.first) + "\" and \"" + printable(named) +
                  "\" contradict each other");
    }
    // Recorded before the paging keys are dropped, so "pi=1&pi=2" is still refused as a
    // contradiction.
    given_[key] = {named, criterion};
    // No search reads the paging keys back (older history entries carry them).
    if (key == "pi" || key == "ps") return true;
    add(key, written);
    static const std::set<std::string> kCriteria = {"cid", "fts", "loc", "sdc", "sf", "so"};
    // Only keys that an option of the search form also sets; "alng", "wio" and "ualf" go into the
    // query alone.
    if (kCriteria.contains(key)) criteria_[key] = criterion;
    return true;
  }

  // written_ is a std::map, so keys come out in sorted order, not the order given:
  // "cid=113&aidl=3104&aidl=3105" gives "aidl=3104,3105&cid=113".
  FilterQuery result() {
    FilterQuery query;
    for (const auto& [key, values] : written_) {
      if (!query.query.empty()) query.query += '&';
      query.query += key + "=";
      for (std::size_t i = 0; i < values.size(); ++i) query.query += (i ? "," : "") + values[i];
    }
    query.criteria = std::move(criteria_);
    return query;
  }

 private:
  // Returns false so a check can end with `return fail(...)`.
  bool fail(std::string line) {
    error_ = "--filter: " + std::move(line);
    return false;
  }
  bool refuse(const std::string& named, const std::string& why) {
    return fail("cannot read \"" + printable(named) + "\": " + why);
  }
  void add(const std::string& key, std::string value) { written_[key].push_back(std::move(value)); }

  // An empty part between commas ("aidl=3104,,3105") is refused; everything that is not "aidl",
  // "amid" or "atxl" here is "aral".
  bool listItem(const std::string& key, const std::string& item) {
    const std::string named = key + "=" + item;
    if (item.empty()) return fail("\"" + printable(named) + "\" gives no value");
    if (key == "aidl") return choice(named, item);
    if (key == "amid") return choices(named, item);
    if (key == "atxl") return text(named, item);
    return range(named, item);
  }

  // "aidl": the id of a value to choose; one value of a single choice.
  bool choice(const std::string& named, const std::string& item) {
    // The entry and its attribute must both exist in the catalogue, and the attribute must be one
    // whose values are chosen.
    const auto id = idOf(item);
    auto entry = id ? velmo::VLAttributeEntry::getById(*id) : nullptr;
    auto attribute = entry ? velmo::VLAttribute::getById(entry->attributeId()) : nullptr;
    if (!attribute)
      return refuse(named, "aidl needs the ids of values to choose, and there is no value " + item);
    if (!attribute->isSelectType())
      return refuse(named, item + " is no value to choose: " + attributeLabel(attribute) + " is typed in");
    // The first entry per attribute is held; a different one later is refused, while the same id
    // again passes and is written once more.
    if (attribute->isSingleSelectionForSearch()) {
      const auto [held, added] = singleChoices_.try_emplace(attribute->id(), *id, named);
      if (!added && held->second.first != *id)
        return fail("\"" + printable(held->second.second) + "\" and \"" + printable(named) +
                    "\" contradict each other: " + attributeLabel(attribute) + " takes one value");
    }
    add("aidl", std::to_string(*id));
    return true;
  }

  // "amid": an attribute id and its chosen values, "39_3901_3902" ("39_" for none).
  bool choices(const std::string& named, const std::string& item) {
    // piecesOf always gives at least one piece; "39_" gives "39" and an empty piece, kept as
    // "39_", while "39" alone or "39__3901" is refused.
    const auto pieces = piecesOf(item, '_');
    const auto id = idOf(pieces[0]);
    auto attribute = id ? velmo::VLAttribute::getById(*id) : nullptr;
    if (pieces.size() < 2 || !attribute)
      return refuse(named, "amid needs an attribute's id and the ids of its values, e.g. 39_3901_3902");
    std::string written = std::to_string(*id);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (pieces.size() == 2 && pieces[i].empty()) {
        written += "_";
        break;
      }
      const auto entryId = idOf(pieces[i]);
      auto entry = entryId ? velmo::VLAttributeEntry::getById(*entryId) : nullptr;
      if (!entry || entry->attributeId() != *id)
        return refuse(named, "\"" + printable(pieces[i]) + "\" is no value of " + attributeLabel(attribute));
      written += "_" + std::to_string(*entryId);
    }
    add("amid", written);
    return true;
  }

  // "atxl": a text attribute's key (its default value's id) and the text, "77_Muster AG".
  bool text(const std::string& named, const std::string& item) {
    // The key ends at the first '_', so the text itself may hold '_'; the key must be the default
    // value's id of a text attribute.
    const auto underscore = item.find('_');
    const auto id = idOf(std::string(trimmed(std::string_view(item).substr(0, underscore))));
    auto entry = id ? velmo::VLAttributeEntry::getById(*id) : nullptr;
    auto attribute = entry ? velmo::VLAttribute::getById(entry->attributeId()) : nullptr;
    if (underscore == std::string::npos || !attribute || attribute->type() != velmo::VLAttributeTypeText ||
        attribute->defaultSelectItemId() != *id)
      return refuse(named, "atxl needs a text attribute's key and the text, e.g. 77_Muster AG");
    const std::string text(trimmed(kit::DVUrlHelper::unescapeFreeText(item.substr(underscore + 1))));
    if (!platform::isValidUtf8(text)) return refuse(named, "its text is no UTF-8 once decoded");
    if (text.empty()) return fail("\"" + printable(named) + "\" gives no text");
    add("atxl", std::to_string(*id) + "_" + kit::DVUrlHelper::escapeFreeText(text));
    return true;
  }

  // "aral": a range id and its bounds, "834_1000_" (an empty bound is open).
  bool range(const std::string& named, const std::string& item) {
    // Exactly three pieces: id, lower and upper bound; an empty bound stays 0, which means open.
    const auto pieces = piecesOf(item, '_');
    const auto id = pieces.size() == 3 ? idOf(pieces[0]) : std::nullopt;
    auto range = id ? velmo::VLNumericRange::getById(*id) : nullptr;
    if (pieces.size() != 3) return refuse(named, "aral needs RANGE_FROM_TO, e.g. 834_1000_ or 834_1000_5000");
    if (!range) return refuse(named, "there is no range " + printable(pieces[0]));
    double bounds[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const auto& text = pieces[static_cast<std::size_t>(i) + 1];
      if (text.empty()) continue;
      const char* which = i == 0 ? "its lower bound" : "its upper bound";
      // As the search form reads a typed bound: without the catalogue's range, whole where the range is,
      // else with at most two decimals ("1.250" may be 1250 grouped with the mark, never 1.25).
      const auto reading = app::TypedNumber::read(
          text, range->isInteger() ? app::TypedNumber::Kind::Whole : app::TypedNumber::Kind::Decimal,
          app::TypedNumber::searchBounds());
      if (reading.verdict == app::TypedNumber::Verdict::NotWhole)
        return refuse(named, std::string(which) + " \"" + printable(text) + "\" is not a whole number");
      if (reading.verdict == app::TypedNumber::Verdict::TooManyDecimals)
        return refuse(named, std::string(which) + " \"" + printable(text) +
                                 "\" has more than two decimals (group thousands with a blank or ', e.g. 1 250)");
      // The only refusal that depends on sign: a negative reading is below 0, any other
      // out-of-range one is above the largest bound.
      if (reading.verdict == app::TypedNumber::Verdict::OutOfRange && reading.value < 0)
        return refuse(named, std::string(which) + " \"" + printable(text) + "\" is below 0");
      if (reading.verdict == app::TypedNumber::Verdict::OutOfRange)
        return refuse(named, std::string(which) + " \"" + printable(text) + "\" is above " +
                                 plainDecimal(app::TypedNumber::kLargestSearchBound) +
                                 ", the most a search sends as it is given");
      if (reading.verdict != app::TypedNumber::Verdict::Number)
        return refuse(named, std::string(which) + " \"" + printable(text) +
                                 "\" is not a number, e.g. 1250, 1 250 or 12.50");
      bounds[i] = reading.value;
    }
    // "834__" and "834_0_0" are refused alike: a bound of 0 counts as open.
    if (bounds[0] == 0 && bounds[1] == 0) return refuse(named, "it gives no bound above 0");
    // The order is checked only when both bounds are given above 0.
    if (bounds[0] > 0 && bounds[1] > 0 && bounds[0] > bounds[1])
      return refuse(named, "its lower bound is above its upper bound");
    auto bound = [](double value) { return value > 0 ? plainDecimal(value) : std::string(); };
    // A bound of 0 is written empty, so "834_0_5000" is kept as "834__5000".
    const std::string written = std::to_string(*id) + "_" + bound(bounds[0]) + "_" + bound(bounds[1]);
    // One range given twice: the search would keep only the last.
    const auto [held, added] = ranges_.try_emplace(*id, written, named);
    if (!added) {
      // Compared as written, so "834_1000_" and "834_1 000_" both keep "834_1000_", which passes
      // and is not written twice.
      if (held->second.first == written) return true;
      return fail("\"" + printable(held->second.second) + "\" and \"" + printable(named) +
                  "\" contradict each other: range " + std::to_string(*id) + " takes one lower and one upper bound");
    }
    add("aral", written);
    return true;
  }

  std::string& error_;
  // Per key, the values in the order they were read; result() joins them with ','.
  std::map<std::string, std::vector<std::string>> written_;
  std::map<std::string, std::string> criteria_;
  std::map<std::string, std::pair<std::string, std::string>> given_;  // key: the item as named, as read
  std::map<std::int32_t, std::pair<std::int32_t, std::string>> singleChoices_;  // attribute: entry, item
  std::map<std::int32_t, std::pair<std::string, std::string>> ranges_;  // range: as written, item
};

}  // namespace

// Each item is trimmed by piecesOf; the first item the Reader refuses returns nullopt with the
// error it set.
std::optional<FilterQuery> FilterQuery::read(std::string_view text, std::string& error) {
  Reader reader(error);
  bool any = false;
  for (const auto& item : piecesOf(text, '&')) {
    // "a&&b" or a trailing "&" hold nothing between.
    if (item.empty()) continue;
    if (!reader.item(item)) return std::nullopt;
    any = true;
  }
  // Empty text, or text of '&' and blanks only, gives one or more empty items and nothing read.
  if (!any) {
    error = "--filter needs a query string, e.g. cid=113&aral=834_1000_";
    return std::nullopt;
  }
  return reader.result();
}

}  // namespace cli
