#include <gtest/gtest.h>

#include "app/shell/theme/ThemeImageNames.h"
#include "platform/ui/ImageStore.h"
#include "tests/app/shell/theme/ui/ThemeUiTest.h"

namespace {

using ThemeImageScalesTest = themetest::ThemeUiTest;

// The theme folder holds each drawn image at 1x and @2x; the store takes the one of the preferred scale, and
// both describe the same size in points.
TEST_F(ThemeImageScalesTest, EveryThemeImageLoadsAtBothScalesWithTheSameSizeInPoints) {
  theme();  // makes the theme folder searchable
  auto& store = ui::ImageStore::shared();
  int checked = 0;
  for (const auto& name : app::ThemeImageNames::allNames()) {
    store.setPreferredScale(1);
    const auto one = store.named(name);
    store.setPreferredScale(2);
    const auto two = store.named(name);
    ASSERT_TRUE(one) << name;
    ASSERT_TRUE(two) << name;
    EXPECT_EQ(one->scale(), 1) << name;
    EXPECT_EQ(two->scale(), 2) << name;
    EXPECT_EQ(two->pixelWidth(), 2 * one->pixelWidth()) << name;
    EXPECT_EQ(one->size(), two->size()) << name;
    ++checked;
  }
  store.setPreferredScale(1);
  EXPECT_GT(checked, 0);
}

}  // namespace
