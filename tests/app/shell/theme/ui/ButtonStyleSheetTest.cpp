// A sheet of every themed button style for a person to look at, on the phone and on the tablet
// (<build>/snapshots/theme-buttons-phone.png and theme-buttons-pad.png). Only sanity is asserted here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/shell/theme/ButtonStyles.h"
#include "app/shell/theme/KivButtonImageCount.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "platform/ui/Label.h"
#include "tests/app/shell/theme/ui/ThemeUiTest.h"

namespace {

using themetest::ThemeUiTest;

class ButtonStyleSheetTest : public ThemeUiTest {
 protected:
  static constexpr double kCellHeight = 62;

  // Lays out cells in columns across the sheet's width; each cell has a caption and one control.
  struct Grid {
    std::shared_ptr<ui::View> sheet;
    int columns;
    double cellWidth;
    int index = 0;
    double top = 8;

    // A cell `span` columns wide (never past the row's end).
    ui::Rect next(const std::string& caption, app::KivanoTheme& theme, int span = 1) {
      span = std::min(span, columns);
      if (index % columns + span > columns) index += columns - index % columns;
      const int col = index % columns;
      const double y = top + (index / columns) * kCellHeight;
      index += span;
      const double width = span * cellWidth;
      auto label = std::make_shared<ui::Label>(ui::Rect{col * cellWidth + 8, y, width - 16, 14});
      label->setText(caption);
      label->setFont(theme.lightFont12());
      label->setTextColor(theme.secondaryTextColor());
      sheet->addSubview(label);
      return {col * cellWidth + 8, y + 16, width - 16, 36};
    }
    void newSection() {
      if (index % columns) index += columns - index % columns;
      top += 10;
    }
    double height() const { return top + ((index + columns - 1) / columns) * kCellHeight + 8; }
  };

  std::shared_ptr<ui::View> buildSheet(double width) {
    auto& t = theme();
    auto sheet = std::make_shared<ui::View>(ui::Rect{0, 0, width, 100});
    sheet->setBackgroundColor(t.backgroundColor());
    const int columns = static_cast<int>(width / 160);
    Grid grid{sheet, columns, width / columns};

    // Every button type through the plain set-up (the caller's own title where the type has none).
    for (std::int32_t type = 0; type <= app::kButtonTypeCount; ++type) {
      const auto& style = app::ButtonStyles::style(type);
      ui::Rect frame = grid.next(std::to_string(type) + " " + (*style.family ? style.family : "(none)"), t);
      auto button = std::make_shared<ui::Button>(frame);
      t.setupButton(button.get(), type, 0);
      const bool stretches = style.caps != app::ThemeInsets{};
      if (!stretches && button->backgroundImage(0) && *style.family) {
        // Fixed-size artwork is shown at its own size.
        frame.size = button->backgroundImage(0)->size();
        button->setFrame(frame);
      }
      // A sample title where callers give their own, on the styles meant for text.
      if (!style.titleKey && style.content != app::ButtonStyles::ContentInsets::Zero) button->setTitle("Button");
      sheet->addSubview(button);
    }

    grid.newSection();
    for (std::int32_t type : {36, 37, 38, 44, 45}) {
      auto button = std::make_shared<ui::Button>(grid.next("image + text " + std::to_string(type), t, 2));
      t.setupImageTextButton(button.get(), type, 0);
      sheet->addSubview(button);
    }

    grid.newSection();
    for (std::int32_t type : {2, 3, 4, 5, 7, 8}) {
      const ui::Rect cell = grid.next("function " + std::to_string(type), t, 2);
      auto button = std::make_shared<app::KivFunctionButton>(ui::Rect{cell.x(), cell.y(), 0, 0});
      button->funtionButtonSetupWithType(type, app::ButtonFitLeft);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("function 7 selected", t, 2);
      auto button = std::make_shared<app::KivFunctionButton>(ui::Rect{cell.x(), cell.y(), 0, 0});
      button->funtionButtonSetupWithType(app::ButtonTypeFavorite, app::ButtonFitLeft);
      button->setSelected(true);
      button->fitButton(app::ButtonFitLeft);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("function 6 (clear)", t);
      auto button = std::make_shared<app::KivFunctionButton>(ui::Rect{cell.x(), cell.y() + 7, 22, 22});
      button->funtionButtonWithoutTextSetupWithType(app::ButtonTypeClearField);
      sheet->addSubview(button);
    }

    grid.newSection();
    const struct {
      std::int32_t imageType;
      std::int32_t alignment;
      const char* caption;
    } links[] = {{4, app::LinkIconAfterTitle, "link, icon after"},
                 {8, app::LinkIconBeforeTitle, "link, icon before"},
                 {7, app::LinkIconBeforeTitleDimmed, "link, dimmed"}};
    for (const auto& l : links) {
      const ui::Rect cell = grid.next(l.caption, t);
      auto button = std::make_shared<ui::Button>(ui::Rect{cell.x(), cell.y() + 7, 140, 21});
      t.setupLinkButton(button.get(), "Inserat melden", l.imageType, l.alignment, 0);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("text button", t);
      auto button = std::make_shared<ui::Button>(ui::Rect{cell.x(), cell.y() + 7, 140, 21});
      t.setupTextButton(button.get(), "Mehr anzeigen", 32, ui::ContentHorizontalAlignment::Left, 0);
      sheet->addSubview(button);
    }
    {
      const ui::Rect cell = grid.next("text link, external", t);
      auto link = std::make_shared<app::KivClearTextButton>(ui::Rect{cell.x(), cell.y() + 3, 140, 30});
      link->setHasExternalIcon(true);
      link->setTitle("Webseite");
      link->fitButton(app::ButtonFitLeft);
      sheet->addSubview(link);
    }
    {
      const ui::Rect cell = grid.next("picture counter", t);
      auto counter = std::make_shared<app::KivButtonImageCount>(ui::Rect{cell.x(), cell.y() + 4, 60, 28});
      counter->setTotalNumber(12);
      counter->setNumber(3);
      sheet->addSubview(counter);
    }
    for (std::int32_t state : {1, 2, 5, 6, 10, 3}) {
      const ui::Rect cell = grid.next("advert state " + std::to_string(state), t);
      auto badge = std::make_shared<ui::Button>(ui::Rect{cell.x(), cell.y() + 8, 110, 20});
      badge->setTitleFont(t.boldFont12());
      badge->setTitleColor(ui::Color::white());
      t.setupButtonState(badge.get(), state);
      sheet->addSubview(badge);
    }
    sheet->setSize({width, grid.height()});
    return sheet;
  }

  void snapshotOn(const ui::Device& device, const std::string& name) {
    useDevice(device);
    auto sheet = buildSheet(device.screenSize.width);
    window().contentLayer().addSubview(sheet);
    const auto path = driver->snapshot(*sheet, name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    sheet->removeFromSuperview();
  }
};

TEST_F(ButtonStyleSheetTest, EveryButtonStyleOnThePhone) { snapshotOn(ui::Device::phone(), "theme-buttons-phone"); }

TEST_F(ButtonStyleSheetTest, EveryButtonStyleOnTheTablet) { snapshotOn(ui::Device::pad(), "theme-buttons-pad"); }

}  // namespace
