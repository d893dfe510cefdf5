/*
 * Keeps the app's language, its ISO code and the texts of that language, read lazily from the text
 * database queue the provider gives. A change of language or refresh() only empties the texts and
 * bumps a generation. The next lookup reads the rows outside the lock and keeps them only if no
 * change came in meanwhile. sharedLocalization() gives an installed instance under a global mutex,
 * or else one process-wide instance. Static helpers add the French space before high punctuation
 * and fill placeholders in database texts.
 */
#include "kit/localization/DVLocalization.h"

#include <utility>

#include "kit/db/DVDatabaseManager.h"
#include "kit/db/DVDatabaseQueue.h"
#include "kit/db/DVResultSet.h"
#include "platform/Log.h"

namespace kit {

namespace {

// The one argument is the ISO code; only resourceKey and text are read from the rows.
constexpr const char* kTextsQuery =
    "SELECT resourceKey, text, isHtml FROM VLResources AS R JOIN VLTextResources AS T ON R.resourceId=T.resourceId "
    "WHERE T.language =?";

// Moving past the inserted text keeps it from being scanned again: "a%sb%s" with "%s" to "%@"
// gives "a%@b%@".
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t position = 0;
  while ((position = text.find(from, position)) != std::string::npos) {
    text.replace(position, from.size(), to);
    position += to.size();
  }
  return text;
}

std::mutex gInstalledMutex;
std::shared_ptr<DVLocalization> gInstalled;

}  // namespace

DVLocalization& DVLocalization::sharedLocalization() {
  {
    std::lock_guard lock(gInstalledMutex);
    if (gInstalled) return *gInstalled;
  }
  // Created on first need and never destroyed, so its reference stays valid for the whole process.
  static DVLocalization* const processLocalization = new DVLocalization();
  return *processLocalization;
}

void DVLocalization::installShared(std::shared_ptr<DVLocalization> localization) {
  // Declared before the guard so it is destroyed after the guard unlocks: the old localization's
  // destructor runs outside the lock.
  std::shared_ptr<DVLocalization> previous;  // released outside the lock
  std::lock_guard lock(gInstalledMutex);
  previous = std::exchange(gInstalled, std::move(localization));
}

DVLocalization::DVLocalization()
    : provider_([] { return DVDatabaseManager::sharedDatabaseManager().textResourcesDatabaseQueue(); }) {}

DVLocalization::DVLocalization(TextDatabaseProvider provider) : provider_(std::move(provider)) {}

// 1 and every unknown number fall to "de".
std::string DVLocalization::isoCodeForLanguage(std::int32_t language) {
  switch (language) {
    case 2: return "en";
    case 3: return "fr";
    case 4: return "it";
    default: return "de";
  }
}

void DVLocalization::setCurrentLanguage(std::int32_t language) {
  {
    std::lock_guard lock(mutex_);
    // currentLanguage_ starts at 0, so a first call with 0 returns here and leaves iso_ null.
    if (language == currentLanguage_) return;
    currentLanguage_ = language;
    iso_ = isoCodeForLanguage(language);
  }
  // Called after the lock is released, since it takes the same non-recursive mutex.
  updateTextsDictionary();
}

std::int32_t DVLocalization::currentLanguage() const {
  std::lock_guard lock(mutex_);
  return currentLanguage_;
}

std::optional<std::string> DVLocalization::appLanguageIsoString() const {
  std::lock_guard lock(mutex_);
  return iso_;
}

std::string DVLocalization::localizedTextForKey(std::string_view key) const {
  {
    std::lock_guard lock(mutex_);
    // The lock is taken twice because loadTextsIfNeeded locks by itself and reads the database
    // without the lock.
    if (keyEcho_) return std::string(key);
  }
  loadTextsIfNeeded();
  std::lock_guard lock(mutex_);
  const auto found = texts_.find(std::string(key));
  if (found == texts_.end()) return std::string(key);
  // The stored text keeps its "%s"; the copy is converted at every call.
  return replaceAll(found->second, "%s", "%@");
}

std::optional<std::string> DVLocalization::localizedTextForOptionalKey(const std::optional<std::string>& key) const {
  if (!key) return std::nullopt;
  return localizedTextForKey(std::string_view(*key));
}

void DVLocalization::refresh() { updateTextsDictionary(); }

void DVLocalization::updateTextsDictionary() {
  std::lock_guard lock(mutex_);
  texts_.clear();
  textsLoaded_ = false;
  // A load already running sees the new generation and drops what it read.
  ++textsGeneration_;
}

void DVLocalization::loadTextsIfNeeded() const {
  // A change of language while the texts are read makes them stale at once: read again, a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::optional<std::string> iso;
    TextDatabaseProvider provider;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(mutex_);
      if (textsLoaded_) return;
      iso = iso_;
      provider = provider_;
      generation = textsGeneration_;
    }
    std::map<std::string, std::string> loaded;
    // The provider runs outside the lock and is asked for a new queue at each load.
    const auto queue = provider ? provider() : nullptr;
    if (!queue) {
      platform::log("Error: no text database");
    } else {
      queue->inDatabase([&](DVDatabase& db) {
        // Errors are logged here instead, with code and message; loaded then stays empty.
        db.setLogsErrors(false);
        auto rows = db.executeQuery(kTextsQuery, DVSqlArguments{DVSqlValue(iso)});
        if (!rows) {
          platform::log("Error: " + std::to_string(db.lastErrorCode()));
          platform::log("Error: " + db.lastErrorMessage());
          return;
        }
        while (rows->next()) {
          const auto key = rows->stringForColumn("resourceKey");
          if (!key) continue;
          const auto text = rows->stringForColumn("text");
          if (text) {
            loaded[*key] = *text;
          } else {
            // A null text removes an earlier row's text for the same key, so the last row for a
            // key decides.
            loaded.erase(*key);
          }
        }
      });
    }
    std::lock_guard lock(mutex_);
    // Texts that could not be read stay empty (keys read as themselves) until the next change.
    if (textsGeneration_ == generation) {
      texts_ = std::move(loaded);
      textsLoaded_ = true;
      return;
    }
  }
}

std::map<std::string, std::string> DVLocalization::textsDictionary() const {
  loadTextsIfNeeded();
  std::lock_guard lock(mutex_);
  return texts_;
}

void DVLocalization::exchangeTextLookupAndKeyEcho() {
  std::lock_guard lock(mutex_);
  keyEcho_ = !keyEcho_;
}

bool DVLocalization::showsKeysInsteadOfTexts() const {
  std::lock_guard lock(mutex_);
  return keyEcho_;
}

void DVLocalization::setTextDatabaseProvider(TextDatabaseProvider provider) {
  std::lock_guard lock(mutex_);
  provider_ = std::move(provider);
}

std::string DVLocalization::highPunctuation(char mark, std::string_view languageCode) {
  return (languageCode == "fr" ? std::string("\u202F") : std::string()) + mark;
}

std::string DVLocalization::highPunctuation(char mark) const {
  // With no language set, the code is empty and no space is added.
  return highPunctuation(mark, appLanguageIsoString().value_or(""));
}

// In French, label "Price" and value "10" give "Price", U+202F, ": 10".
std::string DVLocalization::labelAndValue(std::string_view label, std::string_view value) const {
  std::string out(label);
  out += highPunctuation(':');
  out += ' ';
  out += value;
  return out;
}

// Example: "%2$@ of %@" with {"a", "b"} gives "b of a"; a positional placeholder does not advance
// the running count.
std::string DVLocalization::substitute(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      // Both characters are kept, not collapsed to one "%".
      out += "%%";
      i += 2;
      continue;
    }
    // "%s" is the generated texts' spelling of "%@": also a value in order, never a printf format.
    if (i + 1 < text.size() && (text[i + 1] == '@' || text[i + 1] == 's')) {
      if (next < values.size()) {
        out += values[next];
      } else {
        out.append(text.substr(i, 2));
      }
      // The count advances even for a missing value, so later "%@"s stay unfilled as well.
      ++next;
      i += 2;
      continue;
    }
    // "%N$@"
    std::size_t j = i + 1;
    std::size_t index = 0;
    bool overflow = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      index = index * 10 + static_cast<std::size_t>(text[j] - '0');
      // Once the number passes values.size() + 1000 the flag stays set, so a long digit run that
      // wraps the index is copied as text rather than used.
      if (index > values.size() + 1000) overflow = true;
      ++j;
    }
    // At least one digit and "$@" are needed; "%3$s" fails here and is copied character by
    // character.
    if (j > i + 1 && j + 1 < text.size() && text[j] == '$' && text[j + 1] == '@') {
      if (!overflow && index >= 1 && index <= values.size()) {
        out += values[index - 1];
      } else {
        out.append(text.substr(i, j + 2 - i));
      }
      i = j + 2;
      continue;
    }
    // Only the '%' is consumed; any digits after it are copied as plain characters on the next
    // rounds.
    out += '%';
    ++i;
  }
  return out;
}

}  // namespace kit
