/*
 * Checks DVColumns, which maps a struct's fields to named SQL columns: it builds the insert,
 * update and upsert fragments and the bound values, and reads a result row back into a struct. One
 * list covers every built-in field kind plus a column with its own lambdas. A second list writes
 * its own id and codes two columns through functions of its own. Round trips run against a real
 * SQLite file opened in the fixture.
 */
#include "kit/db/DVColumns.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/db/DVDatabase.h"
#include "tests/support/TestSupport.h"

namespace {

// Stored by its int32 value in an INTEGER column.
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

// Two-part entries bind a member; the "ids" entry gives a writer and a reader of its own instead.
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
         // Joins with commas: {3, 1, 2} gives "3,1,2", and an empty vector gives "".
         for (int id : f.ids) text += (text.empty() ? "" : ",") + std::to_string(id);
         return kit::DVSqlValue(text);
       },
       [](Fields& f, const kit::DVResultSet& row) {
         // Cleared first so the read replaces the ids rather than appending to them; a NULL column
         // becomes "" and so an empty vector.
         f.ids.clear();
         const auto text = row.stringForColumn("ids").value_or("");
         std::size_t start = 0;
         while (start < text.size()) {
           auto end = text.find(',', start);
           if (end == std::string::npos) end = text.size();
           // For "3,1,2": pieces "3", "1" and "2", with start moving past each comma until it
           // passes the end.
           f.ids.push_back(std::stoi(text.substr(start, end - start)));
           start = end + 1;
         }
       }},
  };
  return c;
}

// With a generated id neither fragment binds the id; the update ends with WHERE id = ?, which the
// caller fills.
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
  // note and parent are preset to non-null values, so a NULL column that left them alone would
  // fail the comparison.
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
  // Declared after dir, so the folder exists when db is built and outlives it.
  kit::DVDatabase db{dir / "columns.sqlite"};
};

// big is 5 000 000 000, past int32; the title has non-ASCII text; the blob holds 0, 1 and 255.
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

  // Updating with a default Fields must write NULL for the optionals and zero or empty for the
  // rest; changes() == 1 confirms that the WHERE matched the row.
  Fields empty;
  ASSERT_TRUE(db.executeUpdate("UPDATE r SET " + columns().updateFragment(),
                               columns().updateArguments(empty, static_cast<std::int32_t>(id))));
  EXPECT_EQ(db.changes(), 1);
  const Fields read = readBack(id);
  EXPECT_EQ(read, empty);
  EXPECT_FALSE(read.note);
  EXPECT_FALSE(read.parent);
}

// ---- a record that writes its own id, and columns with a coding of their own ----

struct Keyed {
  // {1, 2} is stored as the text "[1,2]" in a BLOB.
  std::vector<std::int32_t> ids;  // "[1,2]" in a BLOB
  std::int32_t level = 0;         // older rows hold its text
  std::optional<std::string> label;
  bool operator==(const Keyed&) const = default;
};

// text.size() > 1 means something already follows "[", so a comma is due: {3, 1} gives "[3,1]" and
// {} gives "[]".
kit::DVBlob encodeIds(const std::vector<std::int32_t>& ids) {
  std::string text = "[";
  for (auto id : ids) text += (text.size() > 1 ? "," : "") + std::to_string(id);
  text += "]";
  return kit::DVBlob(text.begin(), text.end());
}
// A NULL column gives no ids. Brackets and commas become spaces and the numbers are streamed out:
// "[3,1]" becomes " 3 1 " and then {3, 1}; "[]" gives none.
std::vector<std::int32_t> decodeIds(const std::optional<kit::DVBlob>& blob) {
  std::vector<std::int32_t> ids;
  if (!blob) return ids;
  std::string text(blob->begin(), blob->end());
  for (auto& c : text) c = (c == '[' || c == ']' || c == ',') ? ' ' : c;
  std::istringstream in(text);
  for (std::int32_t id; in >> id;) ids.push_back(id);
  return ids;
}
kit::DVSqlValue levelValue(const std::int32_t& level) { return kit::DVSqlValue(level); }
std::int32_t levelFromValue(const kit::DVSqlValue& value) {
  // A value stored as text is multiplied by 10, so a test can see which path ran: '4' reads as 40,
  // an integer 4 as 4.
  if (const auto* text = value.text()) return std::stoi(*text) * 10;  // marks that the text path ran
  return static_cast<std::int32_t>(value.integerValue());
}

// Written: the id leads the insert and the upsert sets every other column from excluded.
const kit::DVColumns<Keyed>& keyedColumns() {
  static const kit::DVColumns<Keyed> c{kit::IdColumn::Written,
                                       {
                                           {"ids", &Keyed::ids, &encodeIds, &decodeIds},
                                           {"level", &Keyed::level, &levelValue, &levelFromValue},
                                           {"label", &Keyed::label},
                                       }};
  return c;
}

// A written id adds an "id" entry to the parameters: four in all here. A nullopt label is bound as
// NULL.
TEST(DVColumnsTest, AWrittenIdLeadsTheInsertAndTheUpsertSetsEveryColumn) {
  EXPECT_EQ(keyedColumns().insertFragment(), "(id, ids, level, label) VALUES (:id, :ids, :level, :label)");
  EXPECT_EQ(keyedColumns().updateFragment(), "ids = ?, level = ?, label = ? WHERE id = ?");
  EXPECT_EQ(keyedColumns().upsertFragment(),
            "ON CONFLICT(id) DO UPDATE SET ids = excluded.ids, level = excluded.level, label = excluded.label");
  const auto parameters = keyedColumns().parameters(Keyed{.ids = {4}, .level = 2, .label = {}}, 77);
  EXPECT_EQ(parameters.size(), 4u);
  EXPECT_EQ(parameters.at("id"), kit::DVSqlValue(77));
  EXPECT_TRUE(parameters.at("label").isNull());
  // Columns with a generated id ignore the id argument.
  EXPECT_EQ(columns().parameters(Fields{}, 77).count("id"), 0u) << "a generated id is never bound";
}

TEST_F(DVColumnsRoundTripTest, CodedColumnsAndAWrittenIdRoundTripThroughAnUpsert) {
  // The BLOB declarations keep what is bound as it was stored: the encoded ids, an integer level,
  // or the text '4' below.
  ASSERT_TRUE(db.executeUpdate("CREATE TABLE k (id INTEGER PRIMARY KEY, ids BLOB, level BLOB, label TEXT)"));
  const std::string upsert = "INSERT INTO k " + keyedColumns().insertFragment() + " " + keyedColumns().upsertFragment();
  auto readKeyed = [&](std::int32_t id) {
    auto rows = db.executeQuery("SELECT * FROM k WHERE id = ?", {kit::DVSqlValue(id)});
    EXPECT_TRUE(rows && rows->next());
    Keyed read;
    keyedColumns().read(read, *rows);
    return read;
  };
  const Keyed first{.ids = {3, 1}, .level = 2, .label = "a"};
  // Both statements upsert id 9: the first inserts, and the second hits the conflict and
  // overwrites every column, empty ids and a null label included.
  ASSERT_TRUE(db.executeUpdate(upsert, keyedColumns().parameters(first, 9)));
  EXPECT_EQ(readKeyed(9), first);
  const Keyed second{.ids = {}, .level = 5, .label = std::nullopt};
  ASSERT_TRUE(db.executeUpdate(upsert, keyedColumns().parameters(second, 9)));
  EXPECT_EQ(readKeyed(9), second) << "the same id again replaces the row";

  // A NULL ids column decodes to no ids, and the text '4' takes levelFromValue's text path to give
  // 40.
  ASSERT_TRUE(db.executeUpdate("INSERT INTO k (id, ids, level, label) VALUES (10, NULL, '4', NULL)"));
  EXPECT_EQ(readKeyed(10), (Keyed{.ids = {}, .level = 40, .label = std::nullopt}))
      << "a coded column reads the value as stored, NULL as nothing";
}

}  // namespace
