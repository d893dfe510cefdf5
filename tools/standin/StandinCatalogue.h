#pragma once

// The catalogue the stand-in generates and validates adverts against: categories, attributes, entries,
// numeric ranges and the category-attribute links, read from the master database (or a built-in copy
// with the same ids when that file is not available).

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace standin {

struct CatalogueCategory {
  int id = 0;
  int parentId = 0;  // 0 for a root
  std::string nameDe, nameEn, nameFr, nameIt;
  int sortNumber = 0;
  const std::string& name(const std::string& language) const;
};

struct CatalogueAttribute {
  int id = 0;
  int type = 0;  // 1..11
  int parentId = 0;
  int numericRangeId = 0;
  int defaultSelectItemId = 0;
  std::string nameDe;
  bool isSelect() const { return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11; }
  bool isNumeric() const { return type == 6 || type == 7; }
  bool isText() const { return type == 4 || type == 5; }
};

struct CatalogueEntry {
  int id = 0;
  int attributeId = 0;
  int parentId = 0;
  std::string nameDe;
};

struct CatalogueRange {
  int id = 0;
  double minValue = 0;
  double maxValue = 0;
  double stepValue = 0;
  bool isInteger = false;
};

struct CatalogueLink {
  int categoryId = 0;
  int attributeId = 0;
  bool isMandatory = false;
  int sortOrder = 0;
};

class Catalogue {
 public:
  // Reads the master database; false (and the catalogue left empty) when it cannot be read.
  bool loadFromMasterDatabase(const std::filesystem::path& file);
  void loadBuiltIn();
  bool isBuiltIn() const { return builtIn_; }

  const std::map<int, CatalogueCategory>& categories() const { return categories_; }
  const CatalogueCategory* category(int id) const;
  const CatalogueAttribute* attribute(int id) const;
  const CatalogueEntry* entry(int id) const;
  const CatalogueRange* range(int id) const;
  // The attribute whose numeric range, or whose default select item, has this id.
  const CatalogueAttribute* attributeForRange(int rangeId) const;
  const CatalogueAttribute* attributeForDefaultItem(int entryId) const;
  std::vector<const CatalogueEntry*> entriesOf(int attributeId) const;
  std::vector<CatalogueLink> linksOf(int categoryId) const;
  std::vector<int> childrenOf(int categoryId) const;  // 0: the roots; sorted by sort number, then id
  // The category and every category below it.
  const std::set<int>& subtree(int categoryId) const;
  int rootOf(int categoryId) const;

 private:
  void finish();
  bool builtIn_ = false;
  std::map<int, CatalogueCategory> categories_;
  std::map<int, CatalogueAttribute> attributes_;
  std::map<int, CatalogueEntry> entries_;
  std::map<int, CatalogueRange> ranges_;
  std::vector<CatalogueLink> links_;
  std::map<int, std::set<int>> subtrees_;
  std::map<int, std::vector<const CatalogueEntry*>> entriesByAttribute_;
};

}  // namespace standin
