/*
 * Tests Pair's lookup by type and its holding of the value object, AttributeOption's default
 * numeric value, and the free type predicates, checked against a table with one row per type code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/Pair.h"
#include "velmo/models/masterdata/VLAttributeType.h"

namespace velmo {
namespace {

using Pairs = std::vector<std::shared_ptr<Pair>>;

// Builds a pair with an empty std::any value, then sets the type, because pairWithTitle itself
// leaves the type at 0.
std::shared_ptr<Pair> pairOfType(const char* title, std::int32_t type) {
  auto pair = Pair::pairWithTitle(std::string(title), std::any{});
  pair->setType(type);
  return pair;
}

TEST(PairTest, IndexOfTypeFindsTheFirstMatchAndMinusOneOtherwise) {
  // An empty list has no match and gives -1.
  EXPECT_EQ(Pair::indexOfType(3, Pairs{}), -1);

  // The trailing null entry is reached only when no earlier pair matches. The lookup for 7 scans
  // past it and still returns -1, so null entries are passed over.
  const Pairs rows{pairOfType("a", 1), pairOfType("b", 3), pairOfType("c", 3), nullptr};
  // Two pairs have type 3, at indexes 1 and 2. The first match wins, so the result is 1.
  EXPECT_EQ(Pair::indexOfType(3, rows), 1);
  EXPECT_EQ(Pair::indexOfType(1, rows), 0);
  EXPECT_EQ(Pair::indexOfType(7, rows), -1);
  // A pair that never had its type set is of type 0.
  EXPECT_EQ(Pair::indexOfType(0, Pairs{Pair::pairWithTitle(std::nullopt, {})}), 0);
}

TEST(PairTest, HoldsTheGivenValueObjectItselfAndStartsWithTypeZero) {
  auto record = std::make_shared<std::string>("record");
  auto pair = Pair::pairWithTitle(std::string("Title"), record);
  EXPECT_EQ(pair->type(), 0);
  EXPECT_EQ(pair->title(), "Title");
  // The any_cast result compares as a shared_ptr, so the pair holds the very object passed in.
  EXPECT_EQ(std::any_cast<std::shared_ptr<std::string>>(pair->value()), record);

  pair->setType(12);
  pair->setTitle(std::nullopt);
  pair->setValue({});
  EXPECT_EQ(pair->type(), 12);
  EXPECT_FALSE(pair->title().has_value());
  EXPECT_FALSE(pair->value().has_value());
}

TEST(AttributeOptionTest, NumericValueDefaultsToZero) {
  AttributeOption plain(std::string("15"), std::string("15 km"));
  EXPECT_EQ(plain.numericValue(), 0);
  EXPECT_EQ(plain.optionId(), "15");
  EXPECT_EQ(plain.name(), "15 km");

  // The optional third argument sets numericValue; without it the value stays 0, as the first
  // option shows.
  AttributeOption numeric(std::string("0.5"), std::string("½"), 0.5);
  EXPECT_EQ(numeric.numericValue(), 0.5);
}

// One row per type code with the expected answer of each predicate.
struct TypeRow {
  std::int32_t type;
  bool input, select, numeric, single, multi;
};

TEST(VLAttributeTypeTest, PredicateTableForEveryType) {
  // In every row select is the opposite of input. Only 6 and 7 are numeric input, 1, 3 and 10 are
  // single selection and 2 and 11 are multi selection. The codes 12 and -1 behave like a plain
  // select type.
  const TypeRow rows[] = {
      // type  input  select numeric single multi
      {0, false, true, false, false, false},   {1, false, true, false, true, false},
      {2, false, true, false, false, true},    {3, false, true, false, true, false},
      {4, true, false, false, false, false},   {5, false, true, false, false, false},
      {6, true, false, true, false, false},    {7, true, false, true, false, false},
      {8, true, false, false, false, false},   {9, false, true, false, false, false},
      {10, false, true, false, true, false},   {11, false, true, false, false, true},
      {12, false, true, false, false, false},  {-1, false, true, false, false, false},
  };
  for (const TypeRow& row : rows) {
    // Adds the type code to any failure reported inside this loop pass.
    SCOPED_TRACE(row.type);
    EXPECT_EQ(isInputType(row.type), row.input);
    EXPECT_EQ(isSelectType(row.type), row.select);
    EXPECT_EQ(isNumericInputType(row.type), row.numeric);
    EXPECT_EQ(isSingleSelectionForSearch(row.type), row.single);
    EXPECT_EQ(isMultiSelectionForSearch(row.type), row.multi);
  }
}

}  // namespace
}  // namespace velmo
