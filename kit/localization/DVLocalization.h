#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/localization/Language.h"

namespace kit {

class DVDatabaseQueue;

// The app's current language and every interface text of it, read from the text database at the first
// text asked for after the language changed (or refresh()): a program that shows no text never opens
// that database. A key without a text reads as the key itself.
class DVLocalization {
 public:
  // Gives a new queue on the text database (null when there is none). The default asks DVDatabaseManager.
  using TextDatabaseProvider = std::function<std::shared_ptr<DVDatabaseQueue>()>;

  // The installed localization (the running context's); the process's own where none is installed. The
  // reference is valid while it stays installed.
  static DVLocalization& sharedLocalization();
  // Makes `localization` the one sharedLocalization() gives; null puts back the process's own.
  static void installShared(std::shared_ptr<DVLocalization> localization);

  // Texts from DVDatabaseManager::sharedDatabaseManager() at each load.
  DVLocalization();
  explicit DVLocalization(TextDatabaseProvider provider);
  DVLocalization(const DVLocalization&) = delete;
  DVLocalization& operator=(const DVLocalization&) = delete;

  // Switches to the language, whose texts are read at the first use; the same language again does nothing.
  void setCurrentLanguage(Language language) { setCurrentLanguage(toInt(language)); }
  // The number form the settings and the text database use: 1 German, 2 English, 3 French, 4 Italian;
  // any other number reads German texts while currentLanguage() keeps the number given.
  void setCurrentLanguage(std::int32_t language);
  std::int32_t currentLanguage() const;
  // "de", "en", "fr" or "it"; null before a language is set.
  std::optional<std::string> appLanguageIsoString() const;
  static std::string isoCodeForLanguage(std::int32_t language);

  // The text of the key with every "%s" turned into "%@"; the key itself when there is none.
  // While the key echo is on, the key itself.
  std::string localizedTextForKey(std::string_view key) const;
  std::optional<std::string> localizedTextForOptionalKey(const std::optional<std::string>& key) const;  // null for null

  void refresh();
  void updateTextsDictionary();
  std::map<std::string, std::string> textsDictionary() const;

  // The key echo of the debug settings: the text lookup and the echo trade places at every call, so a
  // second exchange undoes the first.
  static std::string keyInsteadOfLabel(std::string_view key) { return std::string(key); }
  void exchangeTextLookupAndKeyEcho();
  bool showsKeysInsteadOfTexts() const;

  void setTextDatabaseProvider(TextDatabaseProvider provider);

  // A high punctuation mark (':', ';', '?' or '!') as it follows a word in the current language: French puts
  // a narrow no-break space (U+202F) before it, which also keeps the mark from starting a line; the other
  // languages put nothing. For code that writes such a mark next to a database text.
  std::string highPunctuation(char mark) const;
  static std::string highPunctuation(char mark, std::string_view languageCode);
  // "label: value" with the current language's colon.
  std::string labelAndValue(std::string_view label, std::string_view value) const;

  // Safe substitution for texts from the database, which are never used as printf formats: "%@" (or
  // "%s") takes the next value in order, "%N$@" (N from 1) takes value N; "%%" and every other "%" are copied as they
  // are; a placeholder without a value stays as it is; substituted values are not scanned again.
  static std::string substitute(std::string_view text, const std::vector<std::string>& values);

 private:
  mutable std::mutex mutex_;
  std::int32_t currentLanguage_ = 0;
  std::optional<std::string> iso_;
  // Reads the texts of the current language unless they are read already. Without the lock.
  void loadTextsIfNeeded() const;
  mutable std::map<std::string, std::string> texts_;
  mutable bool textsLoaded_ = true;  // none to read before a language is set
  std::uint64_t textsGeneration_ = 0;  // bumped by every change the texts must be read again for
  bool keyEcho_ = false;
  TextDatabaseProvider provider_;
};

}  // namespace kit
