// Checks the built text database: every key the app's sources look up resolves in German, French and
// Italian, rows are keyed consistently, placeholders agree between languages and web links stay on
// the example host.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/resources/SqliteReader.h"
#include "tests/resources/TextKeyScanner.h"
#include "tests/support/TestSupport.h"

namespace resourcetests {
namespace {

namespace fs = std::filesystem;

const char* const kLanguages[] = {"de", "fr", "it", "en"};
const char* const kRequiredLanguages[] = {"de", "fr", "it"};

// Whether `key` fits the quoted `literal`: a placeholder ("%@", "%d" ...) stands for one or more
// letters, digits or underscores; a literal ending in "." or ":" is a prefix that the code completes
// ("#•AttributteId:" and the attribute's id).
bool matchesLiteral(const std::string& literal, size_t li, const std::string& key, size_t ki) {
  if (li == literal.size()) return ki == key.size();
  if (literal[li] == '%' && li + 1 < literal.size()) {
    for (size_t k = ki; k < key.size() && (std::isalnum(static_cast<unsigned char>(key[k])) || key[k] == '_'); ++k)
      if (matchesLiteral(literal, li + 2, key, k + 1)) return true;
    return false;
  }
  if (ki >= key.size() || key[ki] != literal[li]) return false;
  if (li + 1 == literal.size() && (literal[li] == '.' || literal[li] == ':')) return ki + 1 < key.size();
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

// Problems with the keys the sources below `root` look up (see scanTextKeys): one line per key and
// language without a text.
std::vector<std::string> unresolvedKeys(const fs::path& root,
                                        const std::map<std::string, std::map<std::string, std::string>>& texts) {
  std::map<std::string, std::string> keys;
  for (const char* dir : {"kit", "velmo"}) keys.merge(scanTextKeys(root / dir, false));
  for (const char* dir : {"platform", "app", "tools/cli", "tools/kivano"}) keys.merge(scanTextKeys(root / dir, true));
  std::vector<std::string> problems;
  for (const auto& [literal, file] : keys) {
    const bool isPattern = literal.find('%') != std::string::npos || literal.back() == '.' || literal.back() == ':';
    for (const char* lang : kRequiredLanguages) {
      auto exact = texts.find(literal);
      bool found = exact != texts.end() && exact->second.count(lang);
      if (!found && isPattern)
        for (const auto& [key, byLanguage] : texts) found = found || (matchesLiteral(literal, 0, key, 0) && byLanguage.count(lang));
      if (!found) problems.push_back("\"" + literal + "\" (" + file + ") has no " + lang + " text");
    }
  }
  return problems;
}

TEST_F(TextsTest, EveryKeyTheSourcesLookUpResolvesInTheSwissLanguages) {
  fs::path root = testsupport::sourceDir();
  if (!fs::exists(root / "resources" / "sql")) root = KIVANO_SOURCE_ROOT;  // run outside CTest
  ASSERT_TRUE(fs::exists(root / "resources" / "sql")) << "source folder not found: " << root;
  for (const auto& problem : unresolvedKeys(root, allTexts())) ADD_FAILURE() << problem;
}

TEST_F(TextsTest, KeyCheckFindsKeysPatternsPrefixesFixedTextsAndLookupCalls) {
  testsupport::TempDir tree;
  fs::create_directories(tree / "velmo" / "models");
  fs::create_directories(tree / "app" / "screens");
  fs::create_directories(tree / "tools" / "cli");
  fs::create_directories(tree / "tools" / "standin");
  std::ofstream(tree / "velmo" / "models" / "A.cpp")
      << "auto a = text(\"apps.action.ok\");\n"
         "auto b = format(\"apps.sellerlanguage.%@\", lang);\n"
         "auto c = std::string(\"apps.links.\") + page;\n"
         "auto d = text(\"apps.nosuchkey.anywhere\");\n";
  std::ofstream(tree / "tools" / "cli" / "B.h") << "const char* k = \"search.nosuchpattern.%@\";\n";
  std::ofstream(tree / "app" / "screens" / "C.h")
      << "// A comment quoting \"#RRGGBB\" or \"#No such key\" is not code.\n"
         "static constexpr const char* kTitle = \"No such title key\";\n"
         "static constexpr const char* kKnown = \"#Meine Inserate\";\n";
  std::ofstream(tree / "app" / "screens" / "C.cpp")
      << "void f() {\n"
         "  setTitle(text(kTitle));\n"            // a constant of the header
         "  label(localizedText(kKnown), x);\n"
         "  char q = '\"'; auto p = \"#,##0.00\"; auto h = \"#%02X\";\n"  // formats, not keys
         "  setTitle(env.text(\"No such \"\n"
         "                    \"joined key\"));\n"
         "  auto fixed = \"#Kein\\nSolcher Text\";\n"
         "  auto known = addText(\"#Sie sind berietis registriert?\", true);\n"
         "}\n";
  // Outside the app's folders: not checked.
  std::ofstream(tree / "tools" / "standin" / "D.cpp") << "auto e = text(\"apps.ignored.key\");\n";

  const auto problems = unresolvedKeys(tree.path(), allTexts());
  std::set<std::string> missing;
  for (const auto& p : problems) missing.insert(p.substr(1, p.find("\" (") - 1));
  EXPECT_EQ(missing, (std::set<std::string>{"apps.nosuchkey.anywhere", "search.nosuchpattern.%@", "No such title key",
                                             "No such joined key", "#Kein\nSolcher Text"}));
  EXPECT_EQ(problems.size(), 15u);  // five keys, three languages each
}

TEST_F(TextsTest, SettingsScreenTextsResolveInTheSwissLanguages) {
  // The settings screen shows the bundle's titles, footers and choice titles in the app's language: each
  // is keyed "settings." and the English text.
  const auto texts = allTexts();
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(testsupport::builtResourcesDir() / "Settings.bundle")) {
    std::ifstream in(entry.path());
    const auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object()) << entry.path();
    std::vector<std::string> shown;
    for (const auto& item : json.value("PreferenceSpecifiers", nlohmann::json::array())) {
      for (const char* key : {"Title", "FooterText"})
        if (item.contains(key)) shown.push_back(item[key].get<std::string>());
      for (const auto& title : item.value("Titles", nlohmann::json::array())) shown.push_back(title.get<std::string>());
    }
    for (const auto& english : shown) {
      ++checked;
      const std::string key = "settings." + english;
      for (const char* lang : kRequiredLanguages)
        EXPECT_TRUE(texts.count(key) && texts.at(key).count(lang)) << entry.path().filename() << ": \"" << key << "\" " << lang;
    }
  }
  EXPECT_GT(checked, 10);
}

TEST_F(TextsTest, RowIdsAreResourceIdDotLanguage) {
  EXPECT_GE(db_.count("PRAGMA user_version"), 1);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLTextResources WHERE id <> resourceId || '.' || language"), 0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLTextResources WHERE language NOT IN ('de', 'en', 'fr', 'it')"), 0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLTextResources t WHERE NOT EXISTS "
                      "(SELECT 1 FROM VLResources r WHERE r.resourceId = t.resourceId)"),
            0);
  // Keys are dotted names, except the fixed texts the screens write as their own keys.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLResources WHERE resourceKey NOT LIKE '%_._%' AND resourceKey NOT LIKE '#%' "
                      "AND resourceKey NOT IN ('New Advert', '1 - 18 Wochen Laufzeit', 'fur 7 Tage', 'E-Mail-Adresse eingegeben?', "
                      "'Noch einmal probieren', 'Settings') AND resourceKey NOT LIKE 'Sie konnen via Mobile-Web%'"),
            0);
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

TEST_F(TextsTest, EveryTextIsThereInGermanFrenchAndItalian) {
  // The one text that exists in German only is the localization's row for a key without a text in the
  // other languages.
  const std::set<std::string> germanOnly = {"apps.greeting.swissgerman"};
  for (const auto& [key, byLanguage] : allTexts()) {
    if (germanOnly.count(key)) continue;
    for (const char* lang : kRequiredLanguages) EXPECT_TRUE(byLanguage.count(lang)) << key << " has no " << lang << " text";
  }
}

// A translation takes the German text's placeholders in the same order (a numbered one may move) and
// keeps its line breaks, which the screens lay out for.
TEST_F(TextsTest, EachLanguageKeepsTheGermanPlaceholdersAndLines) {
  auto placeholders = [](const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '%') continue;
      size_t j = i + 1;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i + 1 && j < text.size() && text[j] == '$') ++j;
      if (j < text.size() && std::string_view("@sd").find(text[j]) != std::string_view::npos) {
        found.push_back(text.substr(i, j + 1 - i));
        i = j;
      }
    }
    return found;
  };
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  for (const auto& [key, byLanguage] : allTexts()) {
    auto de = byLanguage.find("de");
    if (de == byLanguage.end()) continue;
    const auto expected = placeholders(de->second);
    const bool numbered = std::any_of(expected.begin(), expected.end(), [](const auto& p) { return p.find('$') != std::string::npos; });
    for (const auto& [lang, text] : byLanguage) {
      const auto got = placeholders(text);
      if (numbered) {
        EXPECT_EQ(sorted(got), sorted(expected)) << key << " " << lang << ": " << text;
      } else {
        EXPECT_EQ(got, expected) << key << " " << lang << ": " << text;
      }
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(de->second.begin(), de->second.end(), '\n'))
          << key << " " << lang << " breaks its lines differently from the German text";
    }
  }
}

// French sets a narrow no-break space (U+202F) before "?", ":", ";" and "!" and inside « »: it keeps the
// mark's gap and never lets the mark start a line of its own. No space comes before a full stop or a comma.
// Web links are addresses, not prose.
TEST_F(TextsTest, FrenchPunctuationTakesItsNarrowNoBreakSpace) {
  const std::string narrow = "\u202F";
  auto narrowBefore = [&](const std::string& text, size_t at) {
    return at >= narrow.size() && text.compare(at - narrow.size(), narrow.size(), narrow) == 0;
  };
  int marks = 0;
  for (const auto& [key, byLanguage] : allTexts()) {
    auto fr = byLanguage.find("fr");
    if (fr == byLanguage.end() || key.rfind("apps.links.", 0) == 0) continue;
    const std::string& text = fr->second;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '?' || c == ':' || c == ';' || c == '!') {
        ++marks;
        EXPECT_TRUE(narrowBefore(text, i)) << key << ": \"" << c << "\" without a narrow no-break space before it: " << text;
      }
      if (c == '.' || c == ',') {
        EXPECT_FALSE(i > 0 && text[i - 1] == ' ') << key << ": a space before \"" << c << "\": " << text;
      }
    }
    for (size_t at = text.find("\u00AB"); at != std::string::npos; at = text.find("\u00AB", at + 1))
      EXPECT_EQ(text.compare(at + 2, narrow.size(), narrow), 0) << key << ": \u00AB without a narrow space after it: " << text;
    for (size_t at = text.find("\u00BB"); at != std::string::npos; at = text.find("\u00BB", at + 1))
      EXPECT_TRUE(narrowBefore(text, at)) << key << ": \u00BB without a narrow space before it: " << text;
  }
  EXPECT_GT(marks, 10);
}

// Italian addresses the reader formally ("Lei": "Inserisca", "il Suo"); a command on a button or a link
// takes the infinitive ("Salvare"), which a formal sentence beside it reads with. So no text begins with an
// informal imperative, and none says "tu".
TEST_F(TextsTest, ItalianAddressesTheReaderFormally) {
  const std::set<std::string> informalImperatives = {
      "Accedi", "Affina", "Aggiungi", "Annulla", "Applica", "Apri", "Attiva", "Avvia", "Azzera", "Carica", "Cerca",
      "Chiama", "Compila", "Condividi", "Contatta", "Crea", "Disattiva", "Elimina", "Esci", "Gestisci", "Imposta",
      "Inserisci", "Invia", "Modifica", "Mostra", "Ordina", "Prolunga", "Promuovi", "Pubblica", "Registrati",
      "Reimposta", "Ricevi", "Rimuovi", "Riprova", "Salva", "Scegli", "Segnala", "Seleziona", "Sospendi", "Tocca",
      "Usa", "Valuta", "Vai"};
  const std::set<std::string> informalWords = {"ti", "tu", "tuo", "tua", "tuoi", "tue", "te", "puoi", "vuoi", "hai"};
  auto words = [](const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
      if (std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80)) {
        word += c;
      } else if (!word.empty()) {
        out.push_back(word);
        word.clear();
      }
    }
    return out;
  };
  int checked = 0;
  for (const auto& [key, byLanguage] : allTexts()) {
    auto it = byLanguage.find("it");
    if (it == byLanguage.end() || key.rfind("apps.links.", 0) == 0) continue;
    ++checked;
    const auto all = words(it->second);
    if (!all.empty()) {
      EXPECT_FALSE(informalImperatives.count(all.front())) << key << ": " << it->second;
    }
    for (const auto& word : all) {
      std::string lower = word;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      EXPECT_FALSE(informalWords.count(lower)) << key << ": \"" << word << "\" in " << it->second;
    }
  }
  EXPECT_GT(checked, 200);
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
