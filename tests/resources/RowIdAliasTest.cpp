#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "tests/resources/SqliteReader.h"
#include "tests/support/TestSupport.h"

namespace {

using resourcetests::SqliteReader;

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A record inserted through the base entity takes the connection's last row id as its id. That is its
// key only when the key column is an alias of the row id: a lone "INTEGER PRIMARY KEY" column of a
// table with row ids. Every table of the shipped databases keeps that shape, except the two whose
// keys are texts and whose records are written by their own statements.
TEST(RowIdAliasTest, EveryRecordTableKeysOnTheRowId) {
  const std::set<std::string> textKeyed = {"VLSettings", "VLTextResources"};
  int checked = 0;
  for (const char* name : {"velmo.sqlite", "userdata.sqlite", "textresources.sqlite"}) {
    SCOPED_TRACE(name);
    SqliteReader db(testsupport::builtResourcesDir() / name);
    ASSERT_TRUE(db.isOpen()) << db.error();
    for (const auto& table : db.query("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
      const std::string tableName = table[0].value_or("");
      if (textKeyed.count(tableName)) continue;
      SCOPED_TRACE(tableName);
      EXPECT_EQ(upper(table[1].value_or("")).find("WITHOUT ROWID"), std::string::npos);
      const auto keys = db.query("SELECT name, type FROM pragma_table_info(?) WHERE pk > 0", {tableName});
      ASSERT_EQ(keys.size(), 1u) << "one key column";
      EXPECT_EQ(upper(keys[0][1].value_or("")), "INTEGER");
      // Stored rows agree: the key is the row id.
      const auto differing =
          db.query("SELECT count(*) FROM \"" + tableName + "\" WHERE rowid IS NOT \"" + keys[0][0].value_or("") + "\"");
      ASSERT_EQ(differing.size(), 1u);
      EXPECT_EQ(differing[0][0], "0");
      ++checked;
    }
  }
  EXPECT_GE(checked, 17);
}

}  // namespace
