/*
 * Exercises the localization store against a throwaway SQLite text database. The fixture creates
 * the resource-key and text tables, fills them with texts in several languages, and installs a
 * provider that opens the file read-only and counts each opening. That count shows when texts are
 * actually read. The tests cover language numbers, lazy loading and refresh, the rules for falling
 * back to the key itself, a missing table, toggling key echo, French high punctuation and
 * placeholder substitution.
 */
#include "kit/localization/DVLocalization.h"

#include <gtest/gtest.h>

#include <atomic>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseQueue.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

using kit::DVLocalization;

namespace {

// A small text database: the same shape as the shipped one.
class DVLocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `dir_` is a fresh temporary directory for each test, so every test builds and reads its own
    // file.
    path_ = dir_ / "textresources.sqlite";
    kit::DVDatabase db(path_);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeStatements(
        "CREATE TABLE VLResources (resourceId INTEGER PRIMARY KEY, resourceKey VARCHAR);"
        "CREATE TABLE VLTextResources (id VARCHAR PRIMARY KEY, text VARCHAR, language VARCHAR, resourceId INTEGER, "
        "isHtml INTEGER);"));
    // `resourceId` joins a key in `VLResources` to its rows in `VLTextResources`, one row per
    // language.
    const struct {
      int resourceId;
      const char* key;
    } resources[] = {{1, "apps.message.otherfail"}, {2, "apps.format.count"}, {3, "apps.only.fr"},
                     {4, "apps.nulltext"}, {5, "apps.twice"}};
    for (const auto& r : resources) {
      ASSERT_TRUE(db.executeUpdate("INSERT INTO VLResources VALUES (?, ?)", {r.resourceId, r.key}));
    }
    // The rows cover these cases: `apps.only.fr` has only a French row, `apps.nulltext` has a NULL
    // text, and `apps.twice` has two German rows so a test can see which one wins.
    const struct {
      int resourceId;
      const char* language;
      std::optional<std::string> text;
    } texts[] = {
        {1, "de", "Ein Fehler ist aufgetreten"}, {1, "fr", "Une erreur est survenue"},
        {1, "it", "Si e verificato un errore"},  {1, "en", "An error occurred"},
        {2, "de", "%s von %s"},                  {3, "fr", "Seulement en fran\xC3\xA7" "ais"},
        {4, "de", std::nullopt},                 {5, "de", "erste"},
        {5, "de", "zweite"},
    };
    // `id` is the text table's VARCHAR primary key, so each row gets its own counter value, "1" to
    // "9". `++id` is evaluated before the insert, which is why the first row gets "1".
    int id = 0;
    for (const auto& t : texts) {
      ASSERT_TRUE(db.executeUpdate("INSERT INTO VLTextResources VALUES (?, ?, ?, ?, 0)",
                                   {std::to_string(++id), t.text, t.language, t.resourceId}));
    }
    // The file is closed before any lookup can run the provider, so the read-only queue opens a
    // complete database.
    db.close();
    // The provider runs each time the store reads its texts, and `queries_` counts those runs. The
    // lambda captures `this`, which is safe because `localization_` is declared after `path_` and
    // is destroyed before it.
    localization_.setTextDatabaseProvider([this] {
      ++queries_;
      return kit::DVDatabaseQueue::databaseQueueWithPath(path_, kit::DVDatabaseQueue::OpenMode::ReadOnly);
    });
  }

  testsupport::TempDir dir_;
  std::filesystem::path path_;
  DVLocalization localization_;
  std::atomic<int> queries_{0};
};

TEST_F(DVLocalizationTest, BeforeALanguageKeysReadAsThemselves) {
  // Language 0 means no language has been chosen yet. A key then reads as itself, and the database
  // is not opened at all.
  EXPECT_EQ(localization_.currentLanguage(), 0);
  EXPECT_EQ(localization_.appLanguageIsoString(), std::nullopt);
  EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), "apps.message.otherfail");
  EXPECT_EQ(localization_.localizedTextForOptionalKey(std::nullopt), std::nullopt);
  EXPECT_EQ(queries_, 0);
}

TEST_F(DVLocalizationTest, LanguagesLoadTheirTexts) {
  // The language numbers map as 1 German, 2 English, 3 French and 4 Italian. 7, outside that
  // range, reports "de" and reads the German text.
  const struct {
    int language;
    const char* iso;
    const char* text;
  } cases[] = {
      {3, "fr", "Une erreur est survenue"}, {2, "en", "An error occurred"}, {4, "it", "Si e verificato un errore"},
      {1, "de", "Ein Fehler ist aufgetreten"}, {7, "de", "Ein Fehler ist aufgetreten"},
  };
  for (const auto& c : cases) {
    localization_.setCurrentLanguage(c.language);
    EXPECT_EQ(localization_.currentLanguage(), c.language);
    EXPECT_EQ(localization_.appLanguageIsoString(), c.iso);
    EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), c.text) << c.language;
  }
}

// The texts are read at the first text asked for, once per language (or refresh): a program that shows
// no text never opens the text database.
TEST_F(DVLocalizationTest, TextsAreReadOnceAtTheFirstUseOfALanguage) {
  // Choosing the same language twice reads nothing; reading is deferred until a text is first
  // asked for.
  localization_.setCurrentLanguage(3);
  localization_.setCurrentLanguage(3);
  EXPECT_EQ(queries_, 0) << "nothing asked for yet";
  EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), "Une erreur est survenue");
  EXPECT_EQ(localization_.localizedTextForKey("apps.only.fr"), "Seulement en fran\xC3\xA7" "ais");
  EXPECT_EQ(queries_, 1);
  // `refresh` drops the loaded texts without reading. The next read, here through
  // `textsDictionary`, opens the database again. The size is 2 because only resources 1 and 3 have
  // French rows.
  localization_.refresh();
  EXPECT_EQ(queries_, 1);
  EXPECT_EQ(localization_.textsDictionary().size(), 2u);
  EXPECT_EQ(queries_, 2);
  // Switching to English makes the next lookup read again, which gives the third query. The
  // French-only key then echoes back, since there is no English row for it.
  localization_.setCurrentLanguage(2);
  EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), "An error occurred");
  EXPECT_EQ(localization_.localizedTextForKey("apps.only.fr"), "apps.only.fr");
  EXPECT_EQ(queries_, 3);
}

TEST_F(DVLocalizationTest, LookupRules) {
  localization_.setCurrentLanguage(1);
  // The row stores "%s von %s", but the lookup returns "%@ von %@", so lookup rewrites `%s`
  // placeholders as `%@`.
  EXPECT_EQ(localization_.localizedTextForKey("apps.format.count"), "%@ von %@");
  EXPECT_EQ(localization_.localizedTextForKey("apps.only.fr"), "apps.only.fr");  // no fallback to French
  // A NULL text counts as no text at all: the key echoes and the dictionary has no entry for it.
  EXPECT_EQ(localization_.localizedTextForKey("apps.nulltext"), "apps.nulltext");
  EXPECT_EQ(localization_.textsDictionary().count("apps.nulltext"), 0u);
  // Of the two German rows for `apps.twice`, the one inserted later (id "9", "zweite") is the one
  // returned.
  EXPECT_EQ(localization_.localizedTextForKey("apps.twice"), "zweite");
  EXPECT_EQ(localization_.localizedTextForKey("missing %s key"), "missing %s key");
}

TEST_F(DVLocalizationTest, MissingDatabaseLogsTwoErrorsAndEchoesKeys) {
  // This provider opens a new empty file, created on demand, so the text tables do not exist. It
  // also does not increment `queries_`.
  localization_.setTextDatabaseProvider([this] {
    return kit::DVDatabaseQueue::databaseQueueWithPath(dir_ / "empty.sqlite", kit::DVDatabaseQueue::OpenMode::ReadWriteCreate);
  });
  platform::LogCapture capture;
  localization_.setCurrentLanguage(2);
  EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), "apps.message.otherfail");
  EXPECT_EQ(localization_.localizedTextForKey("apps.format.count"), "apps.format.count");
  int errors = 0;
  // Counts only the captured lines that begin with "Error: ". Two errors across two lookups shows
  // the failed read is not retried for the second key.
  for (const auto& line : capture.lines()) errors += line.rfind("Error: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 2) << "read (and failed) once";
}

TEST_F(DVLocalizationTest, KeyEchoTogglesAtEveryExchange) {
  localization_.setCurrentLanguage(1);
  // The first exchange replaces lookup with key echo; the second exchange restores the German
  // lookup.
  localization_.exchangeTextLookupAndKeyEcho();
  EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), "apps.message.otherfail");
  localization_.exchangeTextLookupAndKeyEcho();
  EXPECT_EQ(localization_.localizedTextForKey("apps.message.otherfail"), "Ein Fehler ist aufgetreten");
}

// Code that writes a colon or a question mark next to a text gives French its narrow no-break space before
// the mark; the other languages, and no language yet, none.
TEST_F(DVLocalizationTest, HighPunctuationFollowsTheCurrentLanguage) {
  const struct {
    int language;
    const char* labelled;
    const char* question;
  } cases[] = {
      {0, "Status: on", "Status?"},
      {1, "Status: on", "Status?"},
      {2, "Status: on", "Status?"},
      {3, "Status\u202F: on", "Status\u202F?"},
      {4, "Status: on", "Status?"},
  };
  for (const auto& c : cases) {
    // Language 0 skips `setCurrentLanguage`, so that case checks the state before any language has
    // been set. Later cases run in order on the same store.
    if (c.language) localization_.setCurrentLanguage(c.language);
    EXPECT_EQ(localization_.labelAndValue("Status", "on"), c.labelled) << c.language;
    EXPECT_EQ("Status" + localization_.highPunctuation('?'), c.question) << c.language;
  }
  for (char mark : {':', ';', '?', '!'}) {
    // The static overload takes an ISO code directly. For "fr" the mark is preceded by U+202F, the
    // narrow no-break space; for "de" the mark stands alone.
    EXPECT_EQ(DVLocalization::highPunctuation(mark, "fr"), std::string("\u202F") + mark);
    EXPECT_EQ(DVLocalization::highPunctuation(mark, "de"), std::string(1, mark));
  }
}

TEST(DVLocalizationSubstituteTest, ReplacesOnlyObjectPlaceholders) {
  // Worked cases: in "%2$@ / %1$@" with values a and b, the positional indices pick b, then a. In
  // "%s / %@ / %s" the first `%s` takes a and `%@` takes b; the last `%s` has no value left and
  // stays. "%%@", an index beyond the values, and an index too large for any integer are all kept
  // literally.
  const struct {
    const char* text;
    std::vector<std::string> values;
    const char* expected;
  } cases[] = {
      {"%@ von %@", {"3", "10"}, "3 von 10"},
      {"%2$@ / %1$@", {"a", "b"}, "b / a"},
      {"100% %d %n %x %@", {"ok"}, "100% %d %n %x ok"},
      // The generated texts write the placeholder as "%s": the same value in order, still no format.
      {"Inserate %s – %s", {"21", "40"}, "Inserate 21 – 40"},
      {"%s / %@ / %s", {"a", "b"}, "a / b / %s"},
      {"%s%d", {"%n"}, "%n%d"},
      {"%%@ stays", {"x"}, "%%@ stays"},
      {"%@ and %@", {"one"}, "one and %@"},
      {"%3$@", {"a"}, "%3$@"},
      {"%99999999999999999999$@", {"a"}, "%99999999999999999999$@"},
      {"%@", {"%@ %s %1$@"}, "%@ %s %1$@"},  // values are not scanned again
      {"trailing %", {}, "trailing %"},
      {"", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DVLocalization::substitute(c.text, c.values), c.expected) << c.text;
}

}  // namespace
