/*
 * Builds the shareable form of an advert in two steps. sharingObjectFromAdvertDetail gathers the
 * advert's non-blank values into a string map under fixed keys, and updateFromDictionary reads
 * that map back into the object's fields, trimming the texts. The description is shortened with
 * ICU character breaking, so a cut never lands inside a character.
 */
#include "app/services/SharingObject.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "app/toolbox/Helper.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"

namespace app {
namespace {

// The text cut after `count` user-perceived characters (grapheme clusters), or null when it has no
// more than that; a cut never splits a character or a combining sequence.
std::optional<std::string> cutAfterCharacters(const std::string& text, std::size_t count) {
  // The break iterator's offsets are UTF-16 indices into this string, so the cut is taken here and
  // converted back to UTF-8 afterwards.
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // If the iterator can't be created, the text counts as not too long and stays uncut.
  if (U_FAILURE(status) || !characters) return std::nullopt;
  characters->setText(unicode);
  std::size_t seen = 0;
  for (std::int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next()) {
    if (++seen == count) {
      // With count 3, "abcd" gives breaks 1, 2 and 3; at 3 another break follows, so the result is
      // "abc". "abc" ends at 3 and gives null.
      if (characters->next() == icu::BreakIterator::DONE) return std::nullopt;  // exactly `count`
      std::string cut;
      unicode.tempSubString(0, end).toUTF8String(cut);
      return cut;
    }
  }
  return std::nullopt;
}

// A missing key gives null, so updateFromDictionary clears that field.
std::optional<std::string> trimmed(const std::map<std::string, std::string>& dictionary, const char* key) {
  const auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  return Helper::removeEndSpaceAndNewLineFrom(it->second);
}

}  // namespace

SharingObject::SharingObject(std::int32_t objectId, std::int32_t channel) : objectId(objectId), channel(channel) {}

std::shared_ptr<SharingObject> SharingObject::sharingObjectFromAdvertDetail(
    const std::shared_ptr<velmo::VLAdvertDetail>& advert, std::int32_t channel, const std::string& isoLanguage) {
  if (!advert) return nullptr;
  auto object = std::make_shared<SharingObject>(advert->id(), channel);
  std::map<std::string, std::string> values;
  // Blank values never enter the map, so their fields end up null.
  auto put = [&values](const char* key, const std::optional<std::string>& value) {
    if (!Helper::isEmptyText(value)) values[key] = *value;
  };
  // updateFromDictionary reads the same key spelling; both sides must change together.
  put("SharingObjectTile", advert->title());
  if (const auto links = advert->advertDetailLinks()) {
    if (const auto it = links->find(isoLanguage); it != links->end()) put("SharingObjectDetailLink", it->second);
  }
  put("SharingObjectDescription", advert->description());
  if (advert->price() > 0) put("SharingObjectPrice", Helper::formattedPrice(advert->price()));
  auto large = advert->picturesLarge();
  auto medium = advert->picturesMedium();
  // A list's first entry may be null; the medium picture is used only when no usable large one
  // exists.
  if (!large.empty() && large.front()) {
    put("SharingObjectImageLink", large.front()->filePath());
  } else if (!medium.empty() && medium.front()) {
    put("SharingObjectImageLink", medium.front()->filePath());
  }
  object->updateFromDictionary(values);
  return object;
}

void SharingObject::updateFromDictionary(const std::map<std::string, std::string>& dictionary) {
  title = trimmed(dictionary, "SharingObjectTile");
  detailLink = trimmed(dictionary, "SharingObjectDetailLink");
  imageLink = trimmed(dictionary, "SharingObjectImageLink");
  // Unlike the other fields, price is neither trimmed nor cleared when its key is missing; it
  // keeps any earlier value.
  if (const auto it = dictionary.find("SharingObjectPrice"); it != dictionary.end()) price = it->second;
  description = trimmed(dictionary, "SharingObjectDescription");
  if (description) {
    // A description of 151 characters becomes its first 150 plus "..." (153 characters). One of
    // exactly 150 is kept as it is.
    if (auto cut = cutAfterCharacters(*description, kMaxDescriptionCharacters)) description = *cut + "...";
  }
}

}  // namespace app
