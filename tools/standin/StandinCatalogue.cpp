/*
 * Fills a Catalogue of categories, attributes, entries, numeric ranges and category-attribute
 * links, either from a SQLite master database or from built-in tables, and answers lookups over
 * them. Both loaders first reset the object, then fill the maps and the link list, then call
 * finish, which builds the per-attribute entry index and the category subtrees that later queries
 * read. A failed database load leaves the catalogue empty. Lookups return pointers into the maps,
 * so they hold only until the next load resets the object.
 */
#include "tools/standin/StandinCatalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace standin {
namespace {

// sqlite3_column_text yields null for a NULL column, and that becomes an empty string.
std::string columnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Runs a read-only query; `row` is called for each row. False when the statement fails.
bool eachRow(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3_stmt* statement = nullptr;
  // sqlite3_finalize accepts a null statement, so it is called on this failure path whatever
  // prepare left behind.
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
  sqlite3_finalize(statement);
  // Stepping stops at the first result that is not a row; only SQLITE_DONE means every row was
  // read, so an error partway through returns false after some rows have already gone to row.
  return rc == SQLITE_DONE;
}

}  // namespace

// Any other language code, including an empty one, gets the German name.
const std::string& CatalogueCategory::name(const std::string& language) const {
  if (language == "fr") return nameFr;
  if (language == "it") return nameIt;
  if (language == "en") return nameEn;
  return nameDe;
}

bool Catalogue::loadFromMasterDatabase(const std::filesystem::path& file) {
  *this = Catalogue();
  std::error_code ec;
  // The error_code overload keeps is_regular_file from throwing; a missing, unreadable or
  // non-regular path just returns false.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
  sqlite3* db = nullptr;
  // Read on this thread only, and closed before it returns.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed here.
    sqlite3_close(db);
    return false;
  }
  // Each later query runs only if every earlier one succeeded, and a row with a repeated id
  // overwrites the earlier one in its map.
  bool ok = eachRow(db, "SELECT id, parentId, nameDe, nameEn, nameFr, nameIt, sortNumber FROM VLCategories",
                    [&](sqlite3_stmt* s) {
                      CatalogueCategory c;
                      c.id = sqlite3_column_int(s, 0);
                      c.parentId = sqlite3_column_int(s, 1);
                      c.nameDe = columnText(s, 2);
                      c.nameEn = columnText(s, 3);
                      c.nameFr = columnText(s, 4);
                      c.nameIt = columnText(s, 5);
                      c.sortNumber = sqlite3_column_int(s, 6);
                      categories_[c.id] = c;
                    });
  ok = ok && eachRow(db,
                     "SELECT id, type, parentId, numericRangeId, defaultSelectItemId, nameDe FROM VLAttributes",
                     [&](sqlite3_stmt* s) {
                       CatalogueAttribute a;
                       a.id = sqlite3_column_int(s, 0);
                       a.type = sqlite3_column_int(s, 1);
                       a.parentId = sqlite3_column_int(s, 2);
                       a.numericRangeId = sqlite3_column_int(s, 3);
                       a.defaultSelectItemId = sqlite3_column_int(s, 4);
                       a.nameDe = columnText(s, 5);
                       attributes_[a.id] = a;
                     });
  ok = ok && eachRow(db, "SELECT id, attributeId, parentId, nameDe FROM VLAttributeEntries ORDER BY sortOrder, id",
                     [&](sqlite3_stmt* s) {
                       CatalogueEntry e;
                       e.id = sqlite3_column_int(s, 0);
                       e.attributeId = sqlite3_column_int(s, 1);
                       e.parentId = sqlite3_column_int(s, 2);
                       e.nameDe = columnText(s, 3);
                       entries_[e.id] = e;
                     });
  ok = ok && eachRow(db, "SELECT id, minValue, maxValue, stepValue, isInteger FROM VLNumericRanges",
                     [&](sqlite3_stmt* s) {
                       CatalogueRange r;
                       r.id = sqlite3_column_int(s, 0);
                       r.minValue = sqlite3_column_double(s, 1);
                       r.maxValue = sqlite3_column_double(s, 2);
                       r.stepValue = sqlite3_column_double(s, 3);
                       r.isInteger = sqlite3_column_int(s, 4) != 0;
                       ranges_[r.id] = r;
                     });
  // Links stay in a vector in query order (category, then sortOrder, then id), and linksOf keeps
  // that order.
  ok = ok && eachRow(db,
                     "SELECT categoryId, attributeId, isMandatory, sortOrder FROM VLCategoryAttributes "
                     "ORDER BY categoryId, sortOrder, id",
                     [&](sqlite3_stmt* s) {
                       // The values are positional: categoryId, attributeId, isMandatory,
                       // sortOrder, in CatalogueLink's field order.
                       links_.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                                         sqlite3_column_int(s, 2) != 0, sqlite3_column_int(s, 3)});
                     });
  sqlite3_close(db);
  // An empty category table also counts as failure, so a database that opens but holds no
  // categories is rejected.
  if (!ok || categories_.empty()) {
    *this = Catalogue();
    return false;
  }
  // finish runs only once all tables are in, because it indexes entries and walks category
  // parents.
  finish();
  return true;
}

void Catalogue::loadBuiltIn() {
  *this = Catalogue();
  // This is set after the reset, which would otherwise clear it.
  builtIn_ = true;
  struct C { int id, parent, sort; const char *de, *fr, *it, *en; };
  const C cats[] = {
      {12, 0, 0, "Diverses", "Divers", "Varie", "Miscellaneous"},
      {4, 0, 1, "Autos", "Voitures", "Auto", "Cars"},
      {113, 4, 1, "Personenwagen", "Voitures de tourisme", "Automobili", "Passenger cars"},
      {114, 4, 2, "Nutzfahrzeuge", "Véhicules utilitaires", "Veicoli commerciali", "Utility vehicles"},
      {11, 0, 2, "Motorräder", "Motos", "Moto", "Motorbikes"},
      {14, 0, 3, "Jobs", "Emplois", "Lavoro", "Jobs"},
      {1401, 14, 1, "Informatik", "Informatique", "Informatica", "IT"},
      {1402, 14, 1, "Gastronomie", "Restauration", "Ristorazione", "Catering"},
      {16, 0, 4, "Immobilien", "Immobilier", "Immobili", "Real estate"},
      {410, 16, 1, "Mieten", "Louer", "Affittare", "Rent"},
      {4101, 410, 1, "Wohnungen", "Appartements", "Appartamenti", "Flats"},
      {4102, 410, 2, "Häuser", "Maisons", "Case", "Houses"},
      {438, 16, 2, "Kaufen", "Acheter", "Comprare", "Buy"},
      {4381, 438, 1, "Wohnungen", "Appartements", "Appartamenti", "Flats"},
      {15, 0, 5, "Erotik", "Érotisme", "Erotismo", "Erotic"},
      {1501, 15, 1, "Kontakte", "Contacts", "Contatti", "Contacts"},
  };
  // The table lists names as de, fr, it, en, but CatalogueCategory stores de, en, fr, it, so the
  // initializer reorders them.
  for (const auto& c : cats) categories_[c.id] = {c.id, c.parent, c.de, c.en, c.fr, c.it, c.sort};
  // The columns are id, type, parent, numeric range id, default select item id and German name; a
  // range id of 0 matches nothing in attributeForRange.
  struct A { int id, type, parent, range, dsi; const char* de; };
  const A attrs[] = {
      {1, 7, 0, 834, 834, "Preis"},         {207, 1, 0, 0, 0, "Preisart"},     {208, 1, 0, 0, 0, "Inseratetyp"},
      {28, 7, 0, 2800, 2800, "Zimmer"},     {29, 6, 0, 31, 31, "Wohnfläche"},  {4, 6, 0, 404, 404, "Erstzulassung"},
      {82, 6, 0, 8200, 8200, "Baujahr"},    {30, 1, 0, 0, 0, "Marke"},         {31, 1, 30, 0, 0, "Modell"},
      {32, 2, 0, 0, 0, "Treibstoff"},       {33, 3, 0, 0, 0, "Getriebe"},      {34, 5, 0, 0, 0, "Farbe"},
      {35, 6, 0, 3500, 3500, "Kilometerstand"}, {36, 8, 0, 0, 3600, "Verfügbar ab"}, {37, 9, 0, 0, 0, "Balkon"},
      {38, 10, 0, 0, 0, "Anstellungsart"},  {39, 11, 0, 0, 0, "Arbeitspensum"}, {40, 4, 0, 0, 77, "Firma"},
  };
  for (const auto& a : attrs) attributes_[a.id] = {a.id, a.type, a.parent, a.range, a.dsi, a.de};
  struct E { int id, attr, parent; const char* de; };
  const E entries[] = {
      {834, 1, 0, "Preis"}, {15219, 207, 0, "Festpreis"}, {15222, 207, 0, "Verhandlungsbasis"},
      {15220, 207, 0, "Gratis"}, {15221, 207, 0, "Auf Anfrage"}, {1, 208, 0, "Verkaufen"}, {2, 208, 0, "Kaufen"},
      {3, 208, 0, "Verschenken"}, {6, 208, 0, "Vermieten"}, {7, 208, 0, "Mieten gesucht"}, {2800, 28, 0, "Zimmer"},
      {31, 29, 0, "Wohnfläche"}, {404, 4, 0, "Erstzulassung"}, {8200, 82, 0, "Baujahr"}, {3001, 30, 0, "Audi"},
      {3002, 30, 0, "BMW"}, {3003, 30, 0, "VW"}, {3101, 31, 3001, "A3"}, {3102, 31, 3001, "A4"},
      {3103, 31, 3002, "X5"}, {3104, 31, 3003, "Golf"}, {3202, 32, 0, "Diesel"}, {3203, 32, 0, "Elektro"},
      {3201, 32, 0, "Benzin"}, {3301, 33, 0, "Automat"}, {3302, 33, 0, "Schaltgetriebe"}, {3401, 34, 0, "Schwarz"},
      {3402, 34, 0, "Weiss"}, {3500, 35, 0, "Kilometerstand"}, {3600, 36, 0, "Verfügbar ab"}, {3701, 37, 0, "Ja"},
      {3801, 38, 0, "Festanstellung"}, {3802, 38, 0, "Temporär"}, {3901, 39, 0, "100%"}, {3902, 39, 0, "80%"},
      {3903, 39, 0, "50%"}, {77, 40, 0, "Firma"},
  };
  for (const auto& e : entries) entries_[e.id] = {e.id, e.attr, e.parent, e.de};
  // Range fields are id, min, max, step and isInteger, and each id matches an attribute's
  // numericRangeId above, e.g. 3500 for attribute 35, stepping by 5000 up to 500000.
  ranges_[834] = {834, 0, 10000000, 100, false};
  ranges_[2800] = {2800, 0.5, 12, 0.5, false};
  ranges_[31] = {31, 0, 1000, 10, true};
  ranges_[404] = {404, 1950, 2025, 1, true};
  ranges_[8200] = {8200, 1900, 2025, 1, true};
  ranges_[3500] = {3500, 0, 500000, 5000, true};
  // Links are appended in call order, and linksOf returns a category's links in that order; the
  // order argument is stored, not used for sorting.
  auto link = [&](int category, int attribute, bool mandatory, int order) {
    links_.push_back({category, attribute, mandatory, order});
  };
  link(113, 208, true, 0);
  link(113, 207, true, 1);
  link(113, 1, true, 2);
  link(113, 30, true, 3);
  link(113, 31, false, 4);
  link(113, 4, false, 5);
  link(113, 35, false, 6);
  link(113, 32, false, 7);
  link(113, 33, false, 8);
  link(113, 34, false, 9);
  // These five categories share one list; only 410 adds attribute 36 and only 438 adds attribute
  // 82, which leaves gaps in the others' order numbers.
  for (int category : {410, 4101, 4102, 438, 4381}) {
    link(category, 208, true, 0);
    link(category, 207, true, 1);
    link(category, 1, true, 2);
    link(category, 28, false, 3);
    link(category, 29, false, 4);
    if (category == 410) link(category, 36, false, 5);
    link(category, 37, false, 6);
    if (category == 438) link(category, 82, false, 7);
  }
  for (int category : {14, 1401, 1402}) {
    link(category, 208, true, 0);
    link(category, 38, true, 1);
    link(category, 39, false, 2);
    link(category, 40, false, 3);
  }
  for (int category : {12, 114, 1501}) {
    link(category, 208, true, 0);
    link(category, 207, true, 1);
    link(category, 1, true, 2);
  }
  // This is the same final indexing step that the database path runs.
  finish();
}

void Catalogue::finish() {
  // std::map nodes do not move when later nodes are inserted, so these pointers stay valid while
  // entries_ is left unchanged.
  for (auto& [id, entry] : entries_) entriesByAttribute_[entry.attributeId].push_back(&entry);
  for (const auto& [id, category] : categories_) {
    // Walk up from every category and add it to each ancestor's subtree (guarding against cycles).
    int current = id;
    // The walk stops after 64 steps, at a parent of 0 or below, or at an id not in the map; e.g.
    // 4101 is added to the subtrees of 4101, 410 and 16.
    for (int depth = 0; depth < 64 && current > 0; ++depth) {
      // Each category goes into its own subtree first, which is why a subtree includes the
      // category itself.
      subtrees_[current].insert(id);
      const auto* c = this->category(current);
      if (!c) break;
      current = c->parentId;
    }
  }
}

const CatalogueCategory* Catalogue::category(int id) const {
  auto it = categories_.find(id);
  return it == categories_.end() ? nullptr : &it->second;
}
const CatalogueAttribute* Catalogue::attribute(int id) const {
  auto it = attributes_.find(id);
  return it == attributes_.end() ? nullptr : &it->second;
}
const CatalogueEntry* Catalogue::entry(int id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}
const CatalogueRange* Catalogue::range(int id) const {
  auto it = ranges_.find(id);
  return it == ranges_.end() ? nullptr : &it->second;
}
// A linear scan in id order: the first attribute with this range wins, and id 0 never matches.
const CatalogueAttribute* Catalogue::attributeForRange(int rangeId) const {
  for (const auto& [id, a] : attributes_) {
    if (a.numericRangeId == rangeId && rangeId != 0) return &a;
  }
  return nullptr;
}
// When no attribute names this id as its default, the entry's own attribute is returned, e.g.
// entry 3001 gives attribute 30.
const CatalogueAttribute* Catalogue::attributeForDefaultItem(int entryId) const {
  for (const auto& [id, a] : attributes_) {
    if (a.defaultSelectItemId == entryId && entryId != 0) return &a;
  }
  if (const auto* e = entry(entryId)) return attribute(e->attributeId);
  return nullptr;
}
std::vector<const CatalogueEntry*> Catalogue::entriesOf(int attributeId) const {
  auto it = entriesByAttribute_.find(attributeId);
  // Returns a copy of the pointer list; an unknown attribute gives an empty list.
  return it == entriesByAttribute_.end() ? std::vector<const CatalogueEntry*>{} : it->second;
}
std::vector<CatalogueLink> Catalogue::linksOf(int categoryId) const {
  std::vector<CatalogueLink> out;
  // Each call scans every link, and the result keeps links_ order.
  for (const auto& link : links_) {
    if (link.categoryId == categoryId) out.push_back(link);
  }
  return out;
}
std::vector<int> Catalogue::childrenOf(int categoryId) const {
  std::vector<const CatalogueCategory*> found;
  for (const auto& [id, c] : categories_) {
    // The id check keeps a category that names itself as its parent out of its own children.
    if (c.parentId == categoryId && id != categoryId) found.push_back(&c);
  }
  // Ties in sortNumber go by id; e.g. 1401 and 1402 both have sort 1 under 14 and come out in that
  // order.
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) {
    return a->sortNumber != b->sortNumber ? a->sortNumber < b->sortNumber : a->id < b->id;
  });
  std::vector<int> out;
  for (auto* c : found) out.push_back(c->id);
  return out;
}
const std::set<int>& Catalogue::subtree(int categoryId) const {
  // A shared empty set lets an unknown id return a reference without adding anything to subtrees_.
  static const std::set<int> empty;
  auto it = subtrees_.find(categoryId);
  return it == subtrees_.end() ? empty : it->second;
}
// Climbs parents until it reaches a category whose parentId is 0 or less, or an id with no
// category, and returns that id; e.g. 4381 climbs to 438, then to 16. A cycle stops after 64
// steps.
int Catalogue::rootOf(int categoryId) const {
  int current = categoryId;
  for (int depth = 0; depth < 64; ++depth) {
    const auto* c = category(current);
    if (!c || c->parentId <= 0) return current;
    current = c->parentId;
  }
  return current;
}

}  // namespace standin
