#include "kit/db/DVColumns.h"

#include <gtest/gtest.h>

#include "kit/db/DVDatabase.h"
#include "tests/support/TestSupport.h"

namespace {

enum class Kind : std::int32_t { None = 0, Private = 1, Business = 2 };

struct Fields {
  std::int32_t count = 0;
  std::int64_t big = 0;
  double price = 0;
  bool active = false;
  std::string title;
  std::optional<std::string> note;
  std::optional<std::int32_t> parent;
  std::optional<kit::DVDate> created;
  kit::DVBlob blob;
  Kind kind = Kind::None;
  std::vector<int> ids;  // custom coding: "1,2,3"
  bool operator==(const Fields&) const = default;
};

const kit::DVColumns<Fields>& columns() {
  static const kit::DVColumns<Fields> c{
      {"count", &Fields::count},
      {"big", &Fields::big},
      {"price", &Fields::price},
      {"active", &Fields::active},
      {"title", &Fields::title},
      {"note", &Fields::note},
      {"parent", &Fields::parent},
      {"created", &Fields::created},
      {"blob", &Fields::blob},
      {"kind", &Fields::kind},
      {"ids",
       [](const Fields& f) {
         std::string text;
         for (int id : f.ids) text += (text.empty() ? "" : ",") + std::to_string(id);
         return kit::DVSqlValue(text);
       },
       [](Fields& f, const kit::DVResultSet& row) {
         f.ids.clear();
         const auto text = row.stringForColumn("ids").value_or("");
         std::size_t start = 0;
         while (start < text.size()) {
           auto end = text.find(',', start);
           if (end == std::string::npos) end = text.size();
           f.ids.push_back(std::stoi(text.substr(start, end - start)));
           start = end + 1;
         }
       }},
  };
  return c;
}

TEST(DVColumnsTest, FragmentsNameEveryColumnOnceInOrder) {
  EXPECT_EQ(columns().insertFragment(),
            "(count, big, price, active, title, note, parent, created, blob, kind, ids) VALUES (:count, :big, :price, "
            ":active, :title, :note, :parent, :created, :blob, :kind, :ids)");
  EXPECT_EQ(columns().updateFragment(),
            "count = ?, big = ?, price = ?, active = ?, title = ?, note = ?, parent = ?, created = ?, blob = ?, "
            "kind = ?, ids = ? WHERE id = ?");
}

class DVColumnsRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate(
        "CREATE TABLE r (id INTEGER PRIMARY KEY, count INTEGER, big INTEGER, price REAL, active INTEGER, title TEXT, "
        "note TEXT, parent INTEGER, created REAL, blob BLOB, kind INTEGER, ids TEXT)"));
  }
  Fields readBack(std::int64_t id) {
    auto rows = db.executeQuery("SELECT * FROM r WHERE id = ?", {kit::DVSqlValue(id)});
    EXPECT_TRUE(rows && rows->next());
    Fields read;
    read.note = "stale";  // a NULL column must clear what the struct held
    read.parent = 9;
    columns().read(read, *rows);
    return read;
  }
  testsupport::TempDir dir;
  kit::DVDatabase db{dir / "columns.sqlite"};
};

TEST_F(DVColumnsRoundTripTest, InsertThenUpdateComeBackFieldForField) {
  Fields full{.count = -3,
              .big = 5'000'000'000LL,
              .price = 1250.5,
              .active = true,
              .title = "Zürich ½",
              .note = "n",
              .parent = 7,
              .created = kit::DVDateFromSeconds(1425200700),
              .blob = {0, 1, 255},
              .kind = Kind::Business,
              .ids = {3, 1, 2}};
  ASSERT_TRUE(db.executeUpdate("INSERT INTO r " + columns().insertFragment(), columns().parameters(full)));
  const auto id = db.lastInsertRowId();
  EXPECT_EQ(readBack(id), full);
  // The same values bound by position land in the same columns.
  ASSERT_TRUE(db.executeUpdate("INSERT INTO r " + columns().insertFragment(), columns().insertArguments(full)));
  EXPECT_EQ(readBack(db.lastInsertRowId()), full);

  Fields empty;
  ASSERT_TRUE(db.executeUpdate("UPDATE r SET " + columns().updateFragment(),
                               columns().updateArguments(empty, static_cast<std::int32_t>(id))));
  EXPECT_EQ(db.changes(), 1);
  const Fields read = readBack(id);
  EXPECT_EQ(read, empty);
  EXPECT_FALSE(read.note);
  EXPECT_FALSE(read.parent);
}

}  // namespace
