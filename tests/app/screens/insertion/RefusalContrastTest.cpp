// The red of a refused value stays legible where it is drawn: the line under a number's and a date's
// input and the row that keeps the refused text on the form, on the phone and the tablet, in German,
// French and Italian. The colours are read from the snapshot a person looks at: the ground is the colour
// most of the text's box shows, the ink the pixel of the box that stands out most from it (the middle of
// a stroke), and their contrast is held to the 4.5:1 that text of this size needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "app/screens/common/SelectionCell.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "tests/app/screens/insertion/ScriptedSteps.h"

namespace {

constexpr int kFlatsToRent = 410;  // its rows hold the price and the day the flat is free

struct Ink {
  ui::Color ground;
  ui::Color ink;
  double contrast = 0;
};

std::string describe(const ui::Color& c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
  return text;
}

// The ink and the ground of a text drawn in `box` (window points), read from the PNG at `path`.
Ink measure(const std::filesystem::path& path, const ui::Rect& box, double windowWidth) {
  const auto image = ui::Image::fromFile(path.string());
  if (!image) return {};
  const double s = image->pixelWidth() / windowWidth;
  const int x0 = static_cast<int>(box.minX() * s), x1 = static_cast<int>(box.maxX() * s);
  const int y0 = static_cast<int>(box.minY() * s), y1 = static_cast<int>(box.maxY() * s);
  std::map<std::tuple<int, int, int>, int> counts;
  auto key = [](const ui::Color& c) {
    return std::make_tuple(static_cast<int>(c.red * 255 + 0.5), static_cast<int>(c.green * 255 + 0.5),
                           static_cast<int>(c.blue * 255 + 0.5));
  };
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[key(image->pixelAt(x, y).withAlpha(1))];
  if (counts.empty()) return {};
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto [r, g, b] = most->first;
  Ink out;
  out.ground = ui::Color::rgb(r, g, b);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto pixel = image->pixelAt(x, y).withAlpha(1);
      const double contrast = ui::contrastRatio(pixel, out.ground);
      if (contrast > out.contrast) {
        out.contrast = contrast;
        out.ink = pixel;
      }
    }
  return out;
}

class RefusalContrast : public insertiontest::InsertionScreenTest,
                        public ::testing::WithParamInterface<std::tuple<bool, kit::Language>> {
 protected:
  void SetUp() override {
    InsertionScreenTest::SetUp();
    if (pad()) useDevice(ui::Device::pad());
    context()->localization().setCurrentLanguage(std::get<1>(GetParam()));
    logIn("max", "max-secret");
    form = make<app::NewAdViewController>();
    bar = tabs(form);
    settleAll();
    fillPassingFlat(*form, kFlatsToRent);
  }
  void TearDown() override {
    context()->localization().setCurrentLanguage(kit::Language::German);
    InsertionScreenTest::TearDown();
  }
  bool pad() const { return std::get<0>(GetParam()); }
  std::string suffix() {
    return std::string(pad() ? "pad" : "phone") + "-" +
           context()->localization().appLanguageIsoString().value_or("?");
  }
  void run(const std::string& script) {
    insertiontest::runSteps(window(), *env(), script, [this] { settleAll(); });
  }
  // The red text of a label: reddish ink, legible on its ground.
  void expectLegible(const ui::Label& label, const std::string& what) {
    ASSERT_FALSE(label.text().empty()) << what;
    ASSERT_TRUE(ui::testing::Driver::isShowing(label)) << what;
    const auto path = driver().snapshot("refusal-contrast-" + what + "-" + suffix());
    const auto box = label.convertRect(label.bounds(), nullptr);
    const auto ink = measure(path, box, window().bounds().width());
    EXPECT_GT(ink.ink.red, ink.ink.green + 0.3) << what << ": the ink is the red, " << describe(ink.ink);
    EXPECT_GE(ink.contrast, 4.5) << what << ": " << describe(ink.ink) << " on " << describe(ink.ground);
  }

  std::shared_ptr<app::NewAdViewController> form;
  std::shared_ptr<ui::TabBarController> bar;
};

TEST_P(RefusalContrast, TheRedOfARefusedValueIsLegibleOnItsGround) {
  // The price: a text that is no amount, its line under the input as the input closes.
  ASSERT_NO_FATAL_FAILURE(run("scroll-to price\ntap price\nwait\n"));
  auto* number = dynamic_cast<app::NewAdFreeTextViewCtronller*>(form->navigationController()->topViewController());
  ASSERT_NE(number, nullptr);
  driver().pressBackspace(number->txtValue(), static_cast<int>(number->txtValue().text().size()));
  driver().type(number->txtValue(), "ca. 500");
  driver().pressReturn(number->txtValue());
  settle();
  ASSERT_NO_FATAL_FAILURE(expectLegible(number->lblRefused(), "price-line"));
  ASSERT_NO_FATAL_FAILURE(run("back\nwait\n"));

  // The form's row keeps the refused text, in red.
  ASSERT_NO_FATAL_FAILURE(run("scroll-to price\n"));
  app::SelectionCell* priceRow = nullptr;
  for (int s = 0; s < static_cast<int>(form->layout().size()) && !priceRow; ++s)
    for (int r = 0; r < static_cast<int>(form->layout()[static_cast<size_t>(s)].size()); ++r)
      if (form->titleForAutomation(form->pairAtIndexPath({s, r})->type(), {s, r}) == "price")
        priceRow = dynamic_cast<app::SelectionCell*>(form->tableView().cellForRow({s, r}));
  ASSERT_NE(priceRow, nullptr);
  ASSERT_NE(priceRow->detailTextLabel(), nullptr);
  EXPECT_EQ(priceRow->detailTextLabel()->text(), "ca. 500");
  ASSERT_NO_FATAL_FAILURE(expectLegible(*priceRow->detailTextLabel(), "price-row"));

  // The day the flat is free: a text that names no day, its line under the input at "OK".
  ASSERT_NO_FATAL_FAILURE(run("scroll-to 36\ntap 36\nwait\ntype 31.02.2027\ntap @apps.action.ok\nwait\n"));
  auto* day = dynamic_cast<app::AttributeInputViewController*>(form->navigationController()->topViewController());
  ASSERT_NE(day, nullptr);
  ASSERT_NO_FATAL_FAILURE(expectLegible(day->lblRefused(), "date-line"));
}

INSTANTIATE_TEST_SUITE_P(DevicesAndLanguages, RefusalContrast,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(kit::Language::German, kit::Language::French,
                                                              kit::Language::Italian)),
                         [](const auto& info) {
                           const auto language = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param) ? "Pad" : "Phone") +
                                  (language == kit::Language::German   ? "German"
                                   : language == kit::Language::French ? "French"
                                                                       : "Italian");
                         });

}  // namespace
