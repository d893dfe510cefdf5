#include <gtest/gtest.h>

#include "app/toolbox/CategoryHelper.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"

namespace app {
namespace {

using velmo::VLCategory;

class CategoryHelperTest : public MasterDataTest {};

TEST_F(CategoryHelperTest, PathFromTheRootDownToTheCategory) {
  auto flats = VLCategory::getById(4101);  // Immobilien > Mieten > Wohnungen
  ASSERT_TRUE(flats);
  const struct {
    std::int32_t language, level;
    std::optional<std::string> path;
  } cases[] = {
      {1, 0, "Immobilien > Mieten > Wohnungen"}, {1, -2, "Immobilien > Mieten > Wohnungen"},
      {1, 1, "Wohnungen"},                       {1, 2, "Mieten > Wohnungen"},
      {1, 3, "Immobilien > Mieten > Wohnungen"}, {1, 9, "Immobilien > Mieten > Wohnungen"},
      {3, 0, "Immobilier > Louer > Appartements"}, {3, 2, "Louer > Appartements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.language << "/" << c.level);
    setLanguage(c.language);
    EXPECT_EQ(CategoryHelper::getPathOfCategory(flats, c.level), c.path);
  }
  setLanguage(1);
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(16), 0), "Immobilien");
  EXPECT_EQ(CategoryHelper::getPathOfCategory(nullptr, 0), std::nullopt);
}

TEST_F(CategoryHelperTest, CycleInTheDataEndsTheWalk) {
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameDe, parentId) VALUES (960, 'A', 962);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (961, 'B', 960);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (962, 'C', 961);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (963, 'Self', 963);"));
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(961), 0), "C > A > B");
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(963), 0), "Self");
  // A category made in memory that names a stored one as parent, which leads back to an equal id.
  auto copy = std::make_shared<VLCategory>();
  copy->setId(960);
  copy->setNameDe("A*");
  copy->setParentId(962);
  EXPECT_EQ(CategoryHelper::getPathOfCategory(copy, 0), "B > C > A*");
}

TEST_F(CategoryHelperTest, MissingNameReadsAsEmptyText) {
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameFr, parentId) VALUES (970, 'Vélos', 4)"));
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(970), 0), "Autos > ");
}

}  // namespace
}  // namespace app
