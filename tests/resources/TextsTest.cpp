// Checks the built text database: every key quoted in the app's sources resolves in German, French and
// Italian, rows are keyed consistently, placeholders agree between languages and web links stay on
// the example host.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/resources/SqliteReader.h"
#include "tests/support/TestSupport.h"

namespace resourcetests {
namespace {

namespace fs = std::filesystem;

const char* const kLanguages[] = {"de", "fr", "it", "en"};
const char* const kRequiredLanguages[] = {"de", "fr", "it"};

bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '%' || c == '@'; }

// Text keys written as string literals ("apps.…" or "search.…") in the C++ sources below `dir`.
void collectQuotedKeys(const fs::path& dir, std::map<std::string, std::string>& keys) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    const auto ext = it->path().extension();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) continue;
    std::ifstream in(it->path());
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    for (size_t quote = text.find('"'); quote != std::string::npos; quote = text.find('"', quote + 1)) {
      const size_t start = quote + 1;
      if (text.compare(start, 5, "apps.") != 0 && text.compare(start, 7, "search.") != 0) continue;
      size_t stop = start;
      while (stop < text.size() && isKeyChar(text[stop])) ++stop;
      if (stop < text.size() && text[stop] == '"') {
        keys.emplace(text.substr(start, stop - start), it->path().string());
        quote = stop;
      }
    }
  }
}

// Whether `key` fits the quoted `literal`: a placeholder ("%@", "%d" ...) stands for one or more
// letters, digits or underscores; a literal ending in "." is a prefix that the code completes.
bool matchesLiteral(const std::string& literal, size_t li, const std::string& key, size_t ki) {
  if (li == literal.size()) return ki == key.size();
  if (literal[li] == '%' && li + 1 < literal.size()) {
    for (size_t k = ki; k < key.size() && (std::isalnum(static_cast<unsigned char>(key[k])) || key[k] == '_'); ++k)
      if (matchesLiteral(literal, li + 2, key, k + 1)) return true;
    return false;
  }
  if (ki >= key.size() || key[ki] != literal[li]) return false;
  if (li + 1 == literal.size() && literal[li] == '.') return ki + 1 < key.size();
  return matchesLiteral(literal, li + 1, key, ki + 1);
}

class TextsTest : public ::testing::Test {
 protected:
  TextsTest() : db_(testsupport::builtResourcesDir() / "textresources.sqlite") {}
  void SetUp() override { ASSERT_TRUE(db_.isOpen()) << db_.error(); }

  // key -> language -> text (NULL texts left out)
  std::map<std::string, std::map<std::string, std::string>> allTexts() {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& row : db_.query("SELECT r.resourceKey, t.language, t.text FROM VLResources r "
                                     "JOIN VLTextResources t ON t.resourceId = r.resourceId WHERE t.text IS NOT NULL"))
      out[*row[0]][*row[1]] = *row[2];
    return out;
  }

  SqliteReader db_;
};

// Problems with the keys quoted below `root` in the app's source folders: one line per key and
// language without a text.
std::vector<std::string> unresolvedKeys(const fs::path& root,
                                        const std::map<std::string, std::map<std::string, std::string>>& texts) {
  std::map<std::string, std::string> keys;
  for (const char* dir : {"kit", "velmo", "app", "tools/cli"}) collectQuotedKeys(root / dir, keys);
  std::vector<std::string> problems;
  for (const auto& [literal, file] : keys) {
    const bool isPattern = literal.find('%') != std::string::npos || literal.back() == '.';
    for (const char* lang : kRequiredLanguages) {
      bool found = false;
      if (!isPattern) {
        auto it = texts.find(literal);
        found = it != texts.end() && it->second.count(lang);
      } else {
        for (const auto& [key, byLanguage] : texts) found = found || (matchesLiteral(literal, 0, key, 0) && byLanguage.count(lang));
      }
      if (!found) problems.push_back("\"" + literal + "\" (" + file + ") has no " + lang + " text");
    }
  }
  return problems;
}

TEST_F(TextsTest, EveryKeyQuotedInTheSourcesResolvesInTheSwissLanguages) {
  fs::path root = testsupport::sourceDir();
  if (!fs::exists(root / "resources" / "sql")) root = KIVANO_SOURCE_ROOT;  // run outside CTest
  ASSERT_TRUE(fs::exists(root / "resources" / "sql")) << "source folder not found: " << root;
  for (const auto& problem : unresolvedKeys(root, allTexts())) ADD_FAILURE() << problem;
}

TEST_F(TextsTest, KeyCheckFindsKeysPatternsAndPrefixesInSources) {
  testsupport::TempDir tree;
  fs::create_directories(tree / "velmo" / "models");
  fs::create_directories(tree / "tools" / "cli");
  fs::create_directories(tree / "tools" / "standin");
  std::ofstream(tree / "velmo" / "models" / "A.cpp")
      << "auto a = text(\"apps.action.ok\");\n"
         "auto b = format(\"apps.sellerlanguage.%@\", lang);\n"
         "auto c = std::string(\"apps.links.\") + page;\n"
         "auto d = text(\"apps.nosuchkey.anywhere\");\n";
  std::ofstream(tree / "tools" / "cli" / "B.h") << "const char* k = \"search.nosuchpattern.%@\";\n";
  // Outside the app's folders: not checked.
  std::ofstream(tree / "tools" / "standin" / "C.cpp") << "auto e = \"apps.ignored.key\";\n";

  const auto problems = unresolvedKeys(tree.path(), allTexts());
  std::set<std::string> missing;
  for (const auto& p : problems) missing.insert(p.substr(1, p.find('"', 1) - 1));
  EXPECT_EQ(missing, (std::set<std::string>{"apps.nosuchkey.anywhere", "search.nosuchpattern.%@"}));
  EXPECT_EQ(problems.size(), 6u);  // two keys, three languages each
}

TEST_F(TextsTest, RowIdsAreResourceIdDotLanguage) {
  EXPECT_GE(db_.count("PRAGMA user_version"), 1);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLTextResources WHERE id <> resourceId || '.' || language"), 0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLTextResources WHERE language NOT IN ('de', 'en', 'fr', 'it')"), 0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLTextResources t WHERE NOT EXISTS "
                      "(SELECT 1 FROM VLResources r WHERE r.resourceId = t.resourceId)"),
            0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLResources WHERE resourceKey NOT LIKE '%_._%'"), 0);
}

TEST_F(TextsTest, CantonsSortOptionsAndSellerLanguagesAreComplete) {
  const auto texts = allTexts();
  std::vector<std::string> keys;
  for (const char* canton : {"ag", "ar", "ai", "bl", "bs", "be", "fr", "ge", "gl", "gr", "ju", "lu", "ne",
                             "nw", "ow", "sh", "sz", "so", "sg", "ti", "tg", "ur", "vd", "vs", "zg", "zh"})
    keys.push_back(std::string("apps.canton.") + canton);
  for (const char* sort : {"relevance", "pricelow", "pricehigh", "oldest", "newest", "mileagelow"})
    keys.push_back(std::string("apps.sort.") + sort);
  for (const char* lang : kLanguages) keys.push_back(std::string("apps.sellerlanguage.") + lang);
  for (const auto& key : keys)
    for (const char* lang : kRequiredLanguages)
      EXPECT_TRUE(texts.count(key) && texts.at(key).count(lang)) << key << " " << lang;
}

TEST_F(TextsTest, PlaceholdersAgreeBetweenLanguages) {
  auto placeholders = [](const std::string& text, bool& stray) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') continue;
      if (i + 1 < text.size() && text[i + 1] == 's') {
        ++count;
        ++i;
      } else {
        stray = true;  // only "%s" is a placeholder in these texts
      }
    }
    return count;
  };
  for (const auto& [key, byLanguage] : allTexts()) {
    std::set<int> counts;
    for (const auto& [lang, text] : byLanguage) {
      bool stray = false;
      counts.insert(placeholders(text, stray));
      EXPECT_FALSE(stray) << key << " " << lang << ": " << text;
    }
    EXPECT_EQ(counts.size(), 1u) << key << " has different placeholders per language";
  }
  const auto texts = allTexts();
  for (const char* lang : kLanguages) {
    bool stray = false;
    EXPECT_EQ(placeholders(texts.at("apps.resultpaging").at(lang), stray), 2) << lang;
  }
}

TEST_F(TextsTest, WebLinksStayOnTheExampleHost) {
  const auto texts = allTexts();
  int links = 0;
  for (const auto& [key, byLanguage] : texts) {
    if (key.rfind("apps.links.", 0) != 0) continue;
    ++links;
    for (const auto& [lang, text] : byLanguage)
      EXPECT_EQ(text.rfind("https://www.example.test/", 0), 0u) << key << " " << lang << ": " << text;
  }
  EXPECT_GT(links, 20);
  // The report and safety pages take the advert id.
  for (const char* key : {"apps.links.reportfraud.phone", "apps.links.showsecurityhint.tablet"})
    EXPECT_NE(texts.at(key).at("de").find("%s"), std::string::npos) << key;
}

TEST_F(TextsTest, GermanTextsAreWrittenTheSwissWay) {
  for (const auto& [key, byLanguage] : allTexts()) {
    auto de = byLanguage.find("de");
    if (de != byLanguage.end()) {
      EXPECT_EQ(de->second.find("\xC3\x9F"), std::string::npos) << key << ": " << de->second;
    }
  }
}

TEST_F(TextsTest, EdgeRowsForTheLocalizationExist) {
  EXPECT_GE(db_.count("SELECT count(*) FROM VLTextResources WHERE text IS NULL"), 1);
  EXPECT_GE(db_.count("SELECT count(*) FROM VLTextResources WHERE isHtml = 1"), 1);
  EXPECT_GE(db_.count("SELECT count(*) FROM (SELECT resourceId FROM VLTextResources GROUP BY resourceId "
                      "HAVING count(*) = 1 AND max(language) = 'de')"),
            1);
}

}  // namespace
}  // namespace resourcetests
